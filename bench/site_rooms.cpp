// A site on several processes beside one process: room logins per second
// (the hall's admission, then the room login 1001 → 1002) and chat fan-out
// (relayed chat records delivered per second) in two rooms of simulated
// users, three ways in one run:
//   one process   no bus: the hall marks the admission in its own table
//   1 room proc.  a hall and one room process serving both rooms, on NATS
//   2 room proc.  a hall and two room processes, one room each, on NATS
// The "processes" are ServerApps with roles in this program, each with its
// own connection to a nats-server this program starts; what they share is
// the database file and the bus, as separate processes would.
//
//   build/bench/orv_bench_site [users=400] [speakers-per-room=10] [chats-per-speaker=10]
//
// On two cores shared with everything else the figures show what the bus
// costs (an admission's round trip, the arrival notices, the heartbeats),
// not a speed-up: two room processes compete for the same two cores. On
// several machines each room process has its own cores and sockets, so the
// fan-out adds up per room host while the hall's cost per login stays one
// bus round trip.
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tests/server/nats_server_process.h"
#include "bench_server_options.h"
#include "server/app/server_app.h"
#include "server/bus/nats_bus.h"
#include "server/site/site_messages.h"
#include "simulated_users.h"
#include "temp_folder.h"

namespace {

using orv::bench::Envelope;
using orv::bench::OpenSocket;
using orv::bench::PortOf;
using orv::bench::SendTo;
using Clock = std::chrono::steady_clock;
using orv::server::ServerApp;
using orv::server::ServerOptions;

constexpr std::int32_t kRooms[2] = {901, 902};

struct Sim {
  int fd = -1;
  std::int32_t userId = 0;
  std::int32_t key = 0;
  std::int32_t roomId = 0;
  std::uint16_t roomPort = 0;
  std::atomic<bool> loggedIn{false};
};

std::vector<std::uint8_t> Record(std::size_t size, std::int32_t cmd, const Sim& s) {
  return orv::bench::RoomRecord(size, cmd, s.roomId, s.userId, s.key);
}

std::vector<std::uint8_t> Chat(const Sim& s, const std::string& text) {
  return orv::bench::PublicChat(s.roomId, s.userId, s.key, text);
}

struct Figures {
  double loginsPerSecond = 0;
  double fanout = 0;
  std::uint64_t delivered = 0, expected = 0;
};

// One way of running the two rooms: the hall, who serves which room, and how
// an admission reaches the room's process.
struct Layout {
  std::vector<std::unique_ptr<ServerApp>> apps;
  ServerApp* hall = nullptr;
  std::map<std::int32_t, ServerApp*> roomApp;
  std::unique_ptr<orv::server::bus::Bus> bus;  // the hall's side of the admissions; null: one process
};

// `roomProcesses`: 0 one process without a bus; 1 or 2 room processes on NATS.
bool Build(Layout& l, int roomProcesses, const orv::bench::TempFolder& folder, const std::string& nats, int users) {
  const std::string db = folder.File(("site-" + std::to_string(roomProcesses) + ".db").c_str());
  ServerOptions hallOptions = orv::bench::BenchServerOptions(db);
  if (roomProcesses > 0) {
    hallOptions.roles = static_cast<unsigned>(orv::server::Role::Hall);
    hallOptions.nats = nats;
  }
  l.apps.push_back(std::make_unique<ServerApp>(hallOptions));
  l.hall = l.apps.back().get();
  for (std::int32_t id : kRooms) {
    orv::server::Room room;
    room.roomId = id;
    room.groupId = 11;
    room.name = "site " + std::to_string(id);
    room.maxUsers = users + 10;
    if (!l.hall->Data().Rooms().CreateRoom(room, 7001)) return false;
  }
  if (roomProcesses == 0) {
    for (std::int32_t id : kRooms) l.roomApp[id] = l.hall;
  } else {
    for (int p = 0; p < roomProcesses; ++p) {
      ServerOptions r = orv::bench::BenchServerOptions(db);
      r.roles = static_cast<unsigned>(orv::server::Role::Rooms);
      r.nats = nats;
      r.rooms =
          roomProcesses == 1 ? std::vector<std::int32_t>{kRooms[0], kRooms[1]} : std::vector<std::int32_t>{kRooms[p]};
      l.apps.push_back(std::make_unique<ServerApp>(r));
      for (std::int32_t id : r.rooms) l.roomApp[id] = l.apps.back().get();
    }
    std::string error;
    l.bus = orv::server::bus::NatsBus::Connect(nats, "bench-hall", &error);
    if (!l.bus) return false;
  }
  for (auto& app : l.apps) {
    std::string error;
    if (!app->Start(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
  }
  return true;
}

// The hall's admission of a session to its room: marked in its own table,
// or carried to the room's process and answered with the room's port.
std::uint16_t Admit(Layout& l, Sim& s) {
  auto session = l.hall->Sessions().Find(s.userId);
  l.hall->Sessions().MarkAdmitted(s.userId, s.key, s.roomId);
  if (!l.bus) return l.roomApp[s.roomId]->RoomPort(s.roomId);
  session->admittedRoom = s.roomId;
  const auto request = orv::server::site::EncodeAdmission(*session);
  const auto reply =
      l.bus->Request(orv::server::site::subjects::Admit(s.roomId), orv::wire::view(request), std::chrono::seconds(2));
  const auto a = reply ? orv::server::site::DecodeAdmissionAnswer(orv::wire::view(*reply)) : std::nullopt;
  return a && a->taken ? a->port : 0;
}

Figures Run(int roomProcesses, const orv::bench::TempFolder& folder, const std::string& nats, int users, int speakers,
            int perSpeaker) {
  Figures f;
  Layout l;
  if (!Build(l, roomProcesses, folder, nats, users)) return f;
  const std::uint32_t loopback = inet_addr("127.0.0.1");
  std::vector<Sim> sims(static_cast<std::size_t>(users));
  for (std::size_t i = 0; i < sims.size(); ++i) {
    Sim& s = sims[i];
    const auto session = l.hall->Sessions().OpenGuest(loopback);
    if (!session) return f;
    s.userId = session->userId;
    s.key = session->key;
    s.roomId = kRooms[i % 2];
    s.fd = OpenSocket(1 << 20);
  }
  std::atomic<std::uint64_t> logins{0}, chats{0};
  std::vector<int> fds;
  for (const Sim& s : sims) fds.push_back(s.fd);
  auto receiver = std::make_unique<orv::bench::AckingReceiver>(fds, [&](std::size_t user, std::int32_t cmd) {
    if (cmd == 1042) {
      ++chats;
    } else if (cmd == 1002 && !sims[user].loggedIn) {
      sims[user].loggedIn = true;
      ++logins;
    }
  });
  std::mt19937 random(7);
  auto nonce = [&] { return static_cast<std::uint32_t>(random() | 1u); };
  auto lastPresence = Clock::now();
  auto wait = [&](std::chrono::milliseconds ms) {
    if (Clock::now() - lastPresence > std::chrono::seconds(5)) {
      lastPresence = Clock::now();
      for (const Sim& s : sims)
        if (s.loggedIn) SendTo(s.fd, s.roomPort, Envelope(nonce(), Record(20, 1004, s)));
    }
    std::this_thread::sleep_for(ms);
  };

  const auto loginStart = Clock::now();
  for (std::size_t i = 0; i < sims.size(); ++i) {
    Sim& s = sims[i];
    s.roomPort = Admit(l, s);
    SendTo(s.fd, s.roomPort, Envelope(nonce(), Record(20, 1001, s)));
    while (logins + 20 < i + 1 && Clock::now() - loginStart < std::chrono::seconds(60))
      wait(std::chrono::milliseconds(1));
  }
  while (logins < sims.size() && Clock::now() - loginStart < std::chrono::seconds(60))
    wait(std::chrono::milliseconds(2));
  f.loginsPerSecond = static_cast<double>(logins) / std::chrono::duration<double>(Clock::now() - loginStart).count();
  for (int i = 0; i < 20; ++i) wait(std::chrono::milliseconds(50));  // the arrival notices settle

  const std::string text = "hello everybody!";
  const std::uint64_t perRoom = static_cast<std::uint64_t>(users / 2);
  f.expected = 2ull * static_cast<std::uint64_t>(speakers) * perSpeaker * (perRoom - 1);
  const std::uint64_t before = chats;
  const auto start = Clock::now();
  for (int c = 0; c < perSpeaker; ++c)
    for (int k = 0; k < 2 * speakers; ++k) {
      const Sim& s = sims[static_cast<std::size_t>(k)];
      SendTo(s.fd, s.roomPort, Envelope(nonce(), Chat(s, text)));
    }
  auto last = Clock::now();
  std::uint64_t lastCount = before;
  while (chats - before < f.expected) {
    wait(std::chrono::milliseconds(2));
    if (chats != lastCount) {
      lastCount = chats;
      last = Clock::now();
    } else if (Clock::now() - last > std::chrono::seconds(5)) {
      break;
    }
  }
  f.delivered = chats - before;
  f.fanout = static_cast<double>(f.delivered) / std::chrono::duration<double>(last - start).count();
  receiver.reset();
  for (Sim& s : sims) ::close(s.fd);
  for (auto it = l.apps.rbegin(); it != l.apps.rend(); ++it) (*it)->Stop();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  const int users = argc > 1 ? std::atoi(argv[1]) : 400;
  const int speakers = argc > 2 ? std::atoi(argv[2]) : 10;
  const int perSpeaker = argc > 3 ? std::atoi(argv[3]) : 10;
  if (users < 4 || speakers < 1 || 2 * speakers > users || perSpeaker < 1 || perSpeaker > 10) {
    std::fprintf(stderr, "usage: %s [users>=4] [speakers-per-room] [chats-per-speaker 1..10]\n", argv[0]);
    return 2;
  }
  orv::bench::RaiseOpenFileLimit();
  orv::server::testing::NatsServerProcess nats;
  if (!nats.Running()) {
    std::fprintf(stderr, "cannot start /usr/sbin/nats-server\n");
    return 1;
  }
  const orv::bench::TempFolder folder;

  std::printf("two rooms, %d users (%d each), %d speakers per room x %d chats\n", users, users / 2, speakers,
              perSpeaker);
  std::printf("%-26s %16s %22s %s\n", "", "room logins/s", "chat fan-out rec/s", "delivered");
  int code = 0;
  const char* names[] = {"one process (no bus)", "site, 1 room process", "site, 2 room processes"};
  for (int p = 0; p <= 2; ++p) {
    const Figures f = Run(p, folder, nats.Url(), users, speakers, perSpeaker);
    std::printf("%-26s %16.0f %22.0f %llu of %llu\n", names[p], f.loginsPerSecond, f.fanout,
                static_cast<unsigned long long>(f.delivered), static_cast<unsigned long long>(f.expected));
    if (f.delivered < f.expected || f.expected == 0) code = 1;
  }
  return code;
}
