#pragma once
// Helpers for the tests that run real sockets on 127.0.0.1: an inbox that
// records what a packet client delivers and lets the test wait for it, a raw
// UDP socket, and a relay that loses datagrams on purpose.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "transport/pack_udp_client.h"

namespace orv::transport::testing {

using namespace std::chrono_literals;

// Generous: these only bound a test that has already failed.
inline constexpr auto kPatience = 30s;

inline std::uint32_t Loopback() { return htonl(INADDR_LOOPBACK); }

// Retransmission ten times faster than in the program, so lossy tests finish
// quickly; gap skipping keeps its 3 s.
inline PacketClientOptions FastOptions() {
  PacketClientOptions o;
  o.bindAddress = "127.0.0.1";
  o.reliability.firstResend = 20ms;
  o.reliability.maxResend = 200ms;
  return o;
}

// Polls a condition that has no event of its own (counters of the I/O thread).
inline bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds patience = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(1ms);
  }
  return true;
}

struct Received {
  std::string record;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};

// What a packet client delivered, in order; refuses the first `refuse` offers.
class Inbox {
 public:
  IPacketClient::ReceiveHandler Handler() {
    return [this](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
      std::lock_guard lock(mutex_);
      ++offers_;
      if (refuse_ > 0) {
        --refuse_;
        return false;
      }
      items_.push_back(
          Received{std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(length)), address, port});
      changed_.notify_all();
      return true;
    };
  }
  void Refuse(int offers) {
    std::lock_guard lock(mutex_);
    refuse_ = offers;
  }
  bool WaitForCount(std::size_t n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return items_.size() >= n; });
  }
  bool WaitFor(const std::function<bool(const std::vector<Received>&)>& condition) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, kPatience, [&] { return condition(items_); });
  }
  std::vector<Received> Items() const {
    std::lock_guard lock(mutex_);
    return items_;
  }
  int Offers() const {
    std::lock_guard lock(mutex_);
    return offers_;
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Received> items_;
  int refuse_ = 0;
  int offers_ = 0;
};

// A plain UDP socket on 127.0.0.1 for sending hand-made datagrams.
class RawSocket {
 public:
  RawSocket() {
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = Loopback();
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~RawSocket() { ::close(fd_); }
  RawSocket(const RawSocket&) = delete;
  RawSocket& operator=(const RawSocket&) = delete;

  std::uint16_t Port() const { return port_; }
  int Fd() const { return fd_; }

  void SendTo(std::uint16_t port, const std::vector<std::uint8_t>& bytes) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = Loopback();
    to.sin_port = htons(port);
    ::sendto(fd_, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  }
  // The next datagram, or nothing within the patience.
  std::optional<std::vector<std::uint8_t>> Receive() const {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(std::chrono::milliseconds(kPatience).count())) != 1) return std::nullopt;
    std::vector<std::uint8_t> buf(65536);
    const ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<std::size_t>(n));
    return buf;
  }

 private:
  int fd_ = -1;
  std::uint16_t port_ = 0;
};

// Sits between a client (which sends to FrontPort) and a peer at `backPort`:
// datagrams from the client leave by the back socket towards the peer,
// answers come back through the front socket to the client's last address.
// Each direction drops a share of datagrams with its own seeded generator.
class LossyRelay {
 public:
  LossyRelay(std::uint16_t backPort, double dropShare, std::uint32_t seed)
      : backPort_(backPort), forward_(seed), backward_(seed + 1), drop_(dropShare) {
    for (RawSocket* s : {&front_, &back_}) {
      int bytes = 8 << 20;
      if (::setsockopt(s->Fd(), SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(s->Fd(), SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
    }
    if (::pipe(stop_) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~LossyRelay() {
    const char c = 0;
    if (::write(stop_[1], &c, 1) != 1) { /* the thread then ends with the process */
    }
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  LossyRelay(const LossyRelay&) = delete;
  LossyRelay& operator=(const LossyRelay&) = delete;

  std::uint16_t FrontPort() const { return front_.Port(); }
  std::uint64_t Dropped() const { return dropped_.load(); }
  std::uint64_t Forwarded() const { return forwarded_.load(); }

 private:
  void Run() {
    std::vector<std::uint8_t> buf(65536);
    sockaddr_in client{};
    bool haveClient = false;
    for (;;) {
      pollfd p[3] = {{front_.Fd(), POLLIN, 0}, {back_.Fd(), POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(p, 3, -1) < 0) continue;
      if (p[2].revents) return;
      if (p[0].revents & POLLIN) {
        sockaddr_in from{};
        socklen_t len = sizeof from;
        const ssize_t n = ::recvfrom(front_.Fd(), buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &len);
        if (n >= 0) {
          client = from;
          haveClient = true;
          if (drop_(forward_)) {
            ++dropped_;
          } else {
            back_.SendTo(backPort_, std::vector<std::uint8_t>(buf.begin(), buf.begin() + n));
            ++forwarded_;
          }
        }
      }
      if (p[1].revents & POLLIN) {
        const ssize_t n = ::recv(back_.Fd(), buf.data(), buf.size(), 0);
        if (n >= 0 && haveClient) {
          if (drop_(backward_)) {
            ++dropped_;
          } else {
            ::sendto(front_.Fd(), buf.data(), static_cast<std::size_t>(n), 0, reinterpret_cast<sockaddr*>(&client),
                     sizeof client);
            ++forwarded_;
          }
        }
      }
    }
  }

  RawSocket front_, back_;
  std::uint16_t backPort_;
  std::mt19937 forward_, backward_;
  std::bernoulli_distribution drop_;
  int stop_[2] = {-1, -1};
  std::atomic<std::uint64_t> dropped_{0}, forwarded_{0};
  std::thread thread_;
};

}  // namespace orv::transport::testing
