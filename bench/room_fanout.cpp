// Chat fan-out of the room service: one room of 1,000 simulated users on
// 127.0.0.1, the server in this process. Speakers send public chat; every
// message goes to the 999 others. The figure is relayed chat records
// delivered to the users per second, beside the raw rate of loopback UDP
// datagrams of the same size, measured in the same run.
//
//   build/bench/orv_bench_room_fanout [users=1000] [speakers=50] [chats-per-speaker=10]
//
// The simulated users are plain UDP sockets on one thread: they acknowledge
// what asks for it (the datagram envelope's kind 3) and count what arrives.
// Each speaker stays within the room's chat allowance (a burst of ten).
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <unordered_set>
#include <vector>

#include "server/app/server_app.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kRoomId = 901;

struct Sim {
  int fd = -1;
  std::int32_t userId = 0;
  std::int32_t key = 0;
  std::uint16_t port = 0;
  std::uint64_t chats = 0;
  std::atomic<bool> loggedIn{false};       // written by the receiver, read by the main thread
  std::unordered_set<std::uint32_t> seen;  // sequence numbers of records wanting acknowledgement
};

int OpenSocket(int receiveBuffer) {
  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (fd < 0) throw std::runtime_error("socket failed (raise the open-file limit)");
  ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("bind failed");
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return fd;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
  return ntohs(a.sin_port);
}

void SendTo(int fd, std::uint16_t port, const std::vector<std::uint8_t>& d) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = inet_addr("127.0.0.1");
  a.sin_port = htons(port);
  ::sendto(fd, d.data(), d.size(), 0, reinterpret_cast<sockaddr*>(&a), sizeof a);
}

// A record in the datagram envelope, kind 1 (no acknowledgement wanted).
std::vector<std::uint8_t> Envelope(std::uint32_t nonce, const std::vector<std::uint8_t>& record) {
  std::vector<std::uint8_t> d(12 + record.size(), 0);
  d[0] = 0x4F;
  d[1] = 0x56;
  d[2] = 1;
  std::memcpy(d.data() + 4, &nonce, 4);
  std::memcpy(d.data() + 12, record.data(), record.size());
  return d;
}

std::vector<std::uint8_t> Record(std::size_t size, std::int32_t cmd, std::int32_t userId, std::int32_t key) {
  std::vector<std::uint8_t> r(size, 0);
  std::int32_t v[5] = {cmd, 1, kRoomId, userId, key};
  std::memcpy(r.data(), v, 20);
  return r;
}

std::vector<std::uint8_t> Chat(const Sim& s, const std::string& text) {
  auto r = Record(31 + text.size(), 1042, s.userId, s.key);
  r[24] = 1;  // public
  const auto n = static_cast<std::uint16_t>(text.size());
  std::memcpy(r.data() + 28, &n, 2);
  std::memcpy(r.data() + 30, text.data(), text.size());
  return r;
}

// Reads every socket that has something; acknowledges and counts.
class Receiver {
 public:
  explicit Receiver(std::vector<Sim>& sims) : sims_(sims), epoll_(::epoll_create1(0)) {
    for (std::size_t i = 0; i < sims_.size(); ++i) {
      epoll_event e{};
      e.events = EPOLLIN;
      e.data.u64 = i;
      ::epoll_ctl(epoll_, EPOLL_CTL_ADD, sims_[i].fd, &e);
    }
    thread_ = std::thread([this] { Run(); });
  }
  ~Receiver() {
    stop_ = true;
    thread_.join();
    ::close(epoll_);
  }
  std::uint64_t Chats() const { return chats_.load(); }
  std::uint64_t Logins() const { return logins_.load(); }
  std::uint64_t Duplicates() const { return duplicates_.load(); }

 private:
  // Reads in batches and acknowledges each batch with one call, so that the
  // simulated users cost the machine as little as possible.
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
        Sim& s = sims_[events[static_cast<std::size_t>(i)].data.u64];
        for (;;) {
          for (unsigned k = 0; k < kBatch; ++k) {
            iov[k] = {buffers[k].data(), buffers[k].size()};
            in[k] = {};
            in[k].msg_hdr.msg_iov = &iov[k];
            in[k].msg_hdr.msg_iovlen = 1;
            in[k].msg_hdr.msg_name = &from[k];
            in[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
          }
          const int got = ::recvmmsg(s.fd, in.data(), kBatch, MSG_DONTWAIT, nullptr);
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
              if (!s.seen.insert(seq).second) {
                ++duplicates_;
                continue;
              }
            }
            std::int32_t cmd = 0;
            std::memcpy(&cmd, d + 12, 4);
            if (cmd == 1042) {
              ++s.chats;
              ++chats_;
            } else if (cmd == 1002 && !s.loggedIn) {
              s.loggedIn = true;
              ++logins_;
            }
          }
          if (ackCount > 0) ::sendmmsg(s.fd, out.data(), ackCount, 0);
          if (static_cast<unsigned>(got) < kBatch) break;
        }
      }
    }
  }

  std::vector<Sim>& sims_;
  int epoll_;
  std::atomic<bool> stop_{false};
  std::atomic<std::uint64_t> chats_{0}, logins_{0}, duplicates_{0};
  std::thread thread_;
};

// Datagrams per second one socket delivers to another over loopback.
double RawLoopbackRate(std::size_t size, std::chrono::milliseconds span) {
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
  const auto start = Clock::now();
  while (Clock::now() - start < span)
    for (int i = 0; i < 64; ++i) SendTo(tx, port, d);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));  // what is in flight still counts
  stop = true;
  reader.join();
  ::close(rx);
  ::close(tx);
  return static_cast<double>(received.load()) / seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int users = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int speakers = argc > 2 ? std::atoi(argv[2]) : 50;
  const int perSpeaker = argc > 3 ? std::atoi(argv[3]) : 10;
  if (users < 2 || speakers < 1 || speakers > users || perSpeaker < 1 || perSpeaker > 10) {
    std::fprintf(stderr, "usage: %s [users>=2] [speakers<=users] [chats-per-speaker 1..10]\n", argv[0]);
    return 2;
  }
  rlimit files{};
  ::getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  ::setrlimit(RLIMIT_NOFILE, &files);

  std::string folder = (std::filesystem::temp_directory_path() / "orv-fanout-XXXXXX").string();
  if (!::mkdtemp(folder.data())) return 1;
  orv::server::ServerOptions o;
  o.dbPath = folder + "/server.db";
  o.probePort = o.hallPort = o.auxPort = o.gamePort = o.imPort = 0;
  o.media = false;
  o.presencePort = 0;
  o.anyRoomPorts = true;
  o.web = false;
  o.hashCost = orv::server::HashCost::Minimal;
  o.maxGuests = o.guestsPerAddress = 100000;  // every simulated user is a guest of 127.0.0.1
  int code = 0;
  {
    orv::server::ServerApp app(o);
    orv::server::Room room;
    room.roomId = kRoomId;
    room.groupId = 11;
    room.name = "fan-out";
    room.maxUsers = users + 10;
    if (!app.Data().Rooms().CreateRoom(room, 7001)) return 1;
    std::string error;
    if (!app.Start(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const std::uint16_t roomPort = app.RoomPort(kRoomId);
    const std::uint32_t loopback = inet_addr("127.0.0.1");

    std::vector<Sim> sims(static_cast<std::size_t>(users));
    for (Sim& s : sims) {
      const auto session = app.Sessions().OpenGuest(loopback);
      if (!session) return 1;
      s.userId = session->userId;
      s.key = session->key;
      app.Sessions().MarkAdmitted(s.userId, s.key, kRoomId);
      s.fd = OpenSocket(1 << 20);
      s.port = PortOf(s.fd);
    }
    Receiver receiver(sims);
    std::mt19937 random(7);
    auto nonce = [&] { return static_cast<std::uint32_t>(random() | 1u); };

    // The presence signal every few seconds keeps the users in the room.
    auto lastPresence = Clock::now();
    auto keepAlive = [&] {
      if (Clock::now() - lastPresence < std::chrono::seconds(5)) return;
      lastPresence = Clock::now();
      for (const Sim& s : sims)
        if (s.loggedIn) SendTo(s.fd, roomPort, Envelope(nonce(), Record(20, 1004, s.userId, s.key)));
    };
    // A login lost on the way (a full socket buffer) is sent again.
    std::size_t loginsSent = 0;
    auto lastRetry = Clock::now();
    auto retryLogins = [&] {
      if (Clock::now() - lastRetry < std::chrono::seconds(2)) return;
      lastRetry = Clock::now();
      for (std::size_t i = 0; i < loginsSent; ++i)
        if (!sims[i].loggedIn)
          SendTo(sims[i].fd, roomPort, Envelope(nonce(), Record(20, 1001, sims[i].userId, sims[i].key)));
    };
    auto wait = [&](std::chrono::milliseconds ms) {
      keepAlive();
      retryLogins();
      std::this_thread::sleep_for(ms);
    };

    const auto loginStart = Clock::now();
    for (Sim& s : sims) {
      SendTo(s.fd, roomPort, Envelope(nonce(), Record(20, 1001, s.userId, s.key)));
      ++loginsSent;
      // Logins at a pace the arrival notices keep up with.
      while (receiver.Logins() + 20 < static_cast<std::uint64_t>(&s - sims.data() + 1) &&
             Clock::now() - loginStart < std::chrono::seconds(120))
        wait(std::chrono::milliseconds(1));
    }
    while (receiver.Logins() < sims.size() && Clock::now() - loginStart < std::chrono::seconds(120))
      wait(std::chrono::milliseconds(5));
    const double loginSeconds = std::chrono::duration<double>(Clock::now() - loginStart).count();
    if (receiver.Logins() < sims.size()) {
      std::fprintf(stderr, "only %llu of %d users logged in\n", static_cast<unsigned long long>(receiver.Logins()),
                   users);
      code = 1;
    }
    // Let the arrivals' notices settle before measuring.
    for (int i = 0; i < 40; ++i) wait(std::chrono::milliseconds(50));

    const std::uint64_t expected = static_cast<std::uint64_t>(speakers) * perSpeaker * (users - 1);
    const std::uint64_t before = receiver.Chats();
    const std::string text = "hello everybody!";
    const auto start = Clock::now();
    for (int c = 0; c < perSpeaker; ++c)
      for (int k = 0; k < speakers; ++k) {
        const Sim& s = sims[static_cast<std::size_t>(k)];
        SendTo(s.fd, roomPort, Envelope(nonce(), Chat(s, text)));
      }
    auto last = Clock::now();
    std::uint64_t lastCount = before;
    while (receiver.Chats() - before < expected) {
      wait(std::chrono::milliseconds(5));
      const std::uint64_t now = receiver.Chats();
      if (now != lastCount) {
        lastCount = now;
        last = Clock::now();
      } else if (Clock::now() - last > std::chrono::seconds(10)) {
        break;  // nothing more is coming
      }
    }
    const double seconds = std::chrono::duration<double>(last - start).count();
    const std::uint64_t delivered = receiver.Chats() - before;
    const double fanout = static_cast<double>(delivered) / seconds;
    const double raw = RawLoopbackRate(12 + 31 + text.size(), std::chrono::milliseconds(1000));

    std::printf("users in the room            %d (logged in %llu in %.2f s)\n", users,
                static_cast<unsigned long long>(receiver.Logins()), loginSeconds);
    std::printf("chat records sent            %d (%d speakers x %d)\n", speakers * perSpeaker, speakers, perSpeaker);
    std::printf("relayed records delivered    %llu of %llu in %.3f s (%llu repeated copies)\n",
                static_cast<unsigned long long>(delivered), static_cast<unsigned long long>(expected), seconds,
                static_cast<unsigned long long>(receiver.Duplicates()));
    std::printf("chat fan-out                 %.0f records/s\n", fanout);
    std::printf("raw loopback UDP             %.0f datagrams/s (%zu bytes, one socket to one socket)\n", raw,
                12 + 31 + text.size());
    std::printf("fan-out / raw                %.2f\n", fanout / raw);
    if (delivered < expected) code = 1;
    for (Sim& s : sims) ::close(s.fd);
    app.Stop();
  }
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  return code;
}
