#pragma once
// What the server benchmarks' simulated users share: their loopback sockets,
// the raw loopback rate to set beside a service's figure, and one thread that
// reads every user's socket, acknowledges what wants acknowledgement and
// hands each record on once.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

namespace orv::bench {

// A record in the datagram envelope, kind 1 (no acknowledgement wanted).
inline std::vector<std::uint8_t> Envelope(std::uint32_t nonce, const std::vector<std::uint8_t>& record) {
  std::vector<std::uint8_t> d(12 + record.size(), 0);
  d[0] = 0x4F;
  d[1] = 0x56;
  d[2] = 1;
  std::memcpy(d.data() + 4, &nonce, 4);
  std::memcpy(d.data() + 12, record.data(), record.size());
  return d;
}

// A room record of `size` bytes with its header: command, server, room, user, key.
inline std::vector<std::uint8_t> RoomRecord(std::size_t size, std::int32_t cmd, std::int32_t roomId,
                                            std::int32_t userId, std::int32_t key) {
  std::vector<std::uint8_t> r(size, 0);
  const std::int32_t v[5] = {cmd, 1, roomId, userId, key};
  std::memcpy(r.data(), v, 20);
  return r;
}

// A public chat line (1042) to everybody in the room.
inline std::vector<std::uint8_t> PublicChat(std::int32_t roomId, std::int32_t userId, std::int32_t key,
                                            const std::string& text) {
  auto r = RoomRecord(31 + text.size(), 1042, roomId, userId, key);
  r[24] = 1;  // public
  const auto n = static_cast<std::uint16_t>(text.size());
  std::memcpy(r.data() + 28, &n, 2);
  std::memcpy(r.data() + 30, text.data(), text.size());
  return r;
}

// Every simulated user has a socket of his own: as many open files as allowed.
inline void RaiseOpenFileLimit() {
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);
}

inline int OpenSocket(int receiveBuffer, std::uint32_t address = inet_addr("127.0.0.1")) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("socket failed (raise the open-file limit)");
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = address;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return fd;
}

inline void SendTo(int fd, std::uint16_t port, const std::vector<std::uint8_t>& d) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");  // the server's address
  a.sin_port = htons(port);
  ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

inline std::uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

// Datagrams per second one socket delivers to another over loopback.
inline double RawLoopbackRate(std::size_t size, std::chrono::milliseconds span) {
  const int rx = OpenSocket(8 << 20);
  const int tx = OpenSocket(1 << 20);
  const std::uint16_t port = PortOf(rx);
  std::atomic<bool> stop{false};
  std::atomic<std::uint64_t> received{0};
  std::thread reader([&] {
    std::vector<std::uint8_t> b(65536);
    while (!stop) {
      const ssize_t n = ::recv(rx, b.data(), b.size(), 0);
      if (n > 0)
        ++received;
      else
        std::this_thread::yield();
    }
  });
  const std::vector<std::uint8_t> d(size, 0x42);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - start < span)
    for (int i = 0; i < 64; ++i) SendTo(tx, port, d);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what is in flight still counts
  stop = true;
  reader.join();
  ::close(rx);
  ::close(tx);
  return static_cast<double>(received.load()) / seconds;
}

class AckingReceiver {
 public:
  // Runs on the receiver's thread with the user's index and the record's
  // command, once per record (a copy sent again is counted, not handed on).
  using OnRecord = std::function<void(std::size_t user, std::int32_t cmd)>;

  AckingReceiver(std::vector<int> fds, OnRecord onRecord)
      : fds_(std::move(fds)), seen_(fds_.size()), onRecord_(std::move(onRecord)), epoll_(::epoll_create1(0)) {
    for (std::size_t i = 0; i < fds_.size(); ++i) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.u64 = i;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fds_[i], &e);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~AckingReceiver() {
    stop_ = true;
    thread_.join();
    ::close(epoll_);
  }
  AckingReceiver(const AckingReceiver&) = delete;
  AckingReceiver& operator=(const AckingReceiver&) = delete;
  std::uint64_t Duplicates() const { return duplicates_.load(); }

 private:
  void Run() {
    constexpr unsigned kBatch = 64;
    std::vector<epoll_event> events(256);
    std::vector<std::array<std::uint8_t, 65536>> buffers(kBatch);
    std::array<iovec, kBatch> iov{};
    std::array<mmsghdr, kBatch> in{};
    std::array<sockaddr_in, kBatch> from{};
    std::array<std::array<std::uint8_t, 12>, kBatch> acks{};
    std::array<iovec, kBatch> ackIov{};
    std::array<mmsghdr, kBatch> out{};
    while (!stop_) {
      const int n = ::epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 50);
      for (int i = 0; i < n; ++i) {
        const std::size_t user = events[static_cast<std::size_t>(i)].data.u64;
        const int fd = fds_[user];
        for (;;) {
          for (unsigned k = 0; k < kBatch; ++k) {
            iov[k] = {buffers[k].data(), buffers[k].size()};
            in[k] = {};
            in[k].msg_hdr.msg_iov = &iov[k];
            in[k].msg_hdr.msg_iovlen = 1;
            in[k].msg_hdr.msg_name = &from[k];
            in[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
          }
          const int got = ::recvmmsg(fd, in.data(), kBatch, MSG_DONTWAIT, nullptr);
          if (got <= 0) break;
          unsigned ackCount = 0;
          for (int k = 0; k < got; ++k) {
            const std::uint8_t* d = buffers[static_cast<std::size_t>(k)].data();
            if (in[static_cast<std::size_t>(k)].msg_len < 16) continue;  // an acknowledgement or a stray datagram
            if (d[2] == 2) {  // acknowledge: kind 3, same nonce and sequence number
              std::memcpy(acks[ackCount].data(), d, 12);
              acks[ackCount][2] = 3;
              ackIov[ackCount] = {acks[ackCount].data(), 12};
              out[ackCount] = {};
              out[ackCount].msg_hdr.msg_iov = &ackIov[ackCount];
              out[ackCount].msg_hdr.msg_iovlen = 1;
              out[ackCount].msg_hdr.msg_name = &from[static_cast<std::size_t>(k)];
              out[ackCount].msg_hdr.msg_namelen = sizeof(sockaddr_in);
              ++ackCount;
              std::uint32_t seq = 0;
              std::memcpy(&seq, d + 8, 4);
              if (!seen_[user].insert(seq).second) {
                ++duplicates_;
                continue;
              }
            }
            std::int32_t cmd = 0;
            std::memcpy(&cmd, d + 12, 4);
            onRecord_(user, cmd);
          }
          if (ackCount > 0) ::sendmmsg(fd, out.data(), ackCount, 0);
          if (static_cast<unsigned>(got) < kBatch) break;
        }
      }
    }
  }

  std::vector<int> fds_;
  std::vector<std::unordered_set<std::uint32_t>> seen_;  // sequence numbers of records wanting acknowledgement
  OnRecord onRecord_;
  int epoll_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> duplicates_{0};
  std::thread thread_;
};

template <class Users>
std::vector<int> SocketsOf(const Users& users) {
  std::vector<int> fds;
  for (const auto& u : users) fds.push_back(u.fd);
  return fds;
}

}  // namespace orv::bench
