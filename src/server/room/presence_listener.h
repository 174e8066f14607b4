#pragma once
// The TCP side of the room presence: clients connect to "tcpShakPort" and
// write "A" every 10 seconds. Liveness is counted on the UDP presence 1004;
// this listener only accepts the connections and reads what they send, so
// that clients find the port open. Connections are bounded in total (never
// more than the process may open, with room left for the other services)
// and per address, and closed when silent for a while; when accepting fails
// (no descriptors left) the listener waits before it tries again instead of
// spinning.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace orv::server::room {

struct PresenceLimits {
  std::size_t maxConnections = 20000;  // lowered to what the process may open
  std::size_t perAddress = 16;
};

class PresenceListener {
 public:
  explicit PresenceListener(PresenceLimits limits = {});
  ~PresenceListener();  // Stop()
  PresenceListener(const PresenceListener&) = delete;
  PresenceListener& operator=(const PresenceListener&) = delete;

  // Binds and starts accepting; false with a reason when the port is taken.
  bool Start(const std::string& address, std::uint16_t port, std::string* error);
  void Stop();
  std::uint16_t Port() const;
  std::size_t Connections() const;

 private:
  struct Running;
  PresenceLimits limits_;
  std::unique_ptr<Running> running_;
};

}  // namespace orv::server::room
