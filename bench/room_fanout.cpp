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

#include "bench_server_options.h"
#include "server/app/server_app.h"
#include "simulated_users.h"
#include "temp_folder.h"

namespace {

using orv::bench::Envelope;
using orv::bench::OpenSocket;
using orv::bench::PortOf;
using orv::bench::RawLoopbackRate;
using orv::bench::SendTo;

using Clock = std::chrono::steady_clock;
constexpr std::int32_t kRoomId = 901;

struct Sim {
  int fd = -1;
  std::int32_t userId = 0;
  std::int32_t key = 0;
  std::uint16_t port = 0;
  std::uint64_t chats = 0;
  std::atomic<bool> loggedIn{false};  // written by the receiver, read by the main thread
};

std::vector<std::uint8_t> Record(std::size_t size, std::int32_t cmd, std::int32_t userId, std::int32_t key) {
  return orv::bench::RoomRecord(size, cmd, kRoomId, userId, key);
}

std::vector<std::uint8_t> Chat(const Sim& s, const std::string& text) {
  return orv::bench::PublicChat(kRoomId, s.userId, s.key, text);
}

// Counts the room logins and chat lines each user receives.
class Receiver {
 public:
  explicit Receiver(std::vector<Sim>& sims)
      : sims_(sims), inner_(orv::bench::SocketsOf(sims), [this](std::size_t user, std::int32_t cmd) {
          Sim& s = sims_[user];
          if (cmd == 1042) {
            ++s.chats;
            ++chats_;
          } else if (cmd == 1002 && !s.loggedIn) {
            s.loggedIn = true;
            ++logins_;
          }
        }) {}
  std::uint64_t Chats() const { return chats_.load(); }
  std::uint64_t Logins() const { return logins_.load(); }
  std::uint64_t Duplicates() const { return inner_.Duplicates(); }

 private:
  std::vector<Sim>& sims_;
  std::atomic<std::uint64_t> chats_{0}, logins_{0};
  orv::bench::AckingReceiver inner_;  // last: its thread uses the members above
};

}  // namespace

int main(int argc, char** argv) {
  const int users = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int speakers = argc > 2 ? std::atoi(argv[2]) : 50;
  const int perSpeaker = argc > 3 ? std::atoi(argv[3]) : 10;
  if (users < 2 || speakers < 1 || speakers > users || perSpeaker < 1 || perSpeaker > 10) {
    std::fprintf(stderr, "usage: %s [users>=2] [speakers<=users] [chats-per-speaker 1..10]\n", argv[0]);
    return 2;
  }
  orv::bench::RaiseOpenFileLimit();

  const orv::bench::TempFolder folder;
  const orv::server::ServerOptions o = orv::bench::BenchServerOptions(folder.File("server.db"));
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
  return code;
}
