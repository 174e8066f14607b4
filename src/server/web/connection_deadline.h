#pragma once
// A whole-connection deadline for the web server. The HTTP library times out
// each read, not a request: a client that trickles a byte every few seconds
// holds a worker thread for ever, and a few such clients stall every page.
// This watchdog looks at the process's open sockets every tenth of the
// deadline (at least once a second) and shuts down the connections to the web
// port that have been open longer than the deadline (the worker's read then
// ends and the library closes them).
// Linux only: it reads /proc/self/fd.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <thread>

namespace orv::server::web {

class ConnectionDeadline {
 public:
  ConnectionDeadline(std::uint16_t port, std::chrono::milliseconds deadline);
  ~ConnectionDeadline();  // stops the watchdog
  ConnectionDeadline(const ConnectionDeadline&) = delete;
  ConnectionDeadline& operator=(const ConnectionDeadline&) = delete;

 private:
  void Run();
  void Sweep(std::chrono::steady_clock::time_point now);

  std::uint16_t port_;
  std::chrono::milliseconds deadline_;
  std::map<std::uint64_t, std::chrono::steady_clock::time_point> firstSeen_;  // socket inode -> when
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace orv::server::web
