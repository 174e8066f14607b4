// Login times of ordinary users while the hall is flooded, beside the same
// without the flood, in one run on 127.0.0.1. The server runs in this
// process with the interactive password hash (the program's default). Ten
// users, each on his own loopback address (127.0.1.1 …), log in, enter a
// room through the hall, log in to the room, leave it and log out, a round
// every second or as soon as the last one ended. In the flooded phase one source (127.0.0.2) sends 2,000 logins a
// second with guessed passwords and another (127.0.0.3) 2,000 guest logins a
// second.
//
//   build/bench/orv_bench_login_flood [seconds-per-phase=10] [min]
//
// "min" uses libsodium's minimal hash level instead. Prints the p50 and p99
// of the 903 → 904 time per phase, the users' refused logins and entries,
// and the hall's refused records.
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "server/app/server_app.h"
#include "temp_folder.h"
#include "transport/net_functions.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/room_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using orv::server::HashCost;
using orv::server::ServerApp;
using orv::server::ServerOptions;

constexpr int kUsers = 10;
constexpr int kFloodPerSecond = 2000;
constexpr std::int32_t kRoom = 301;
// A user starts a round (login, entry, leave, logout) at most this often:
// people do not log in several times a second.
constexpr auto kRound = 1000ms;

using orv::bench::TempFolder;

std::uint32_t Loopback() { return orv::transport::TextToAddress("127.0.0.1"); }

// A packet client on its own address that hands over the records it gets.
class Endpoint {
 public:
  explicit Endpoint(const std::string& address) {
    orv::transport::PacketClientOptions o;
    o.bindAddress = address;
    client_ = std::make_shared<orv::transport::PackUdpClient>(o);
    client_->SetReceiveHandler([this](std::uint32_t, std::uint16_t, const std::uint8_t* data, std::int32_t length) {
      std::lock_guard lock(mutex_);
      if (records_.size() < 4096) records_.emplace_back(data, data + length);
      changed_.notify_all();
      return true;
    });
    client_->SetActive(1);
    if (!client_->IsActive()) throw std::runtime_error("cannot bind " + address);
  }
  ~Endpoint() { client_->SetActive(0); }

  void Send(std::uint16_t port, const orv::wire::Bytes& record, std::int32_t resendCount) {
    client_->Send(Loopback(), port, resendCount, record.data(), static_cast<std::int32_t>(record.size()));
  }
  // The first record of the command that arrives within `patience`.
  std::optional<orv::wire::Bytes> Take(std::int32_t cmd, Clock::duration patience = 30s) {
    std::unique_lock lock(mutex_);
    std::optional<orv::wire::Bytes> found;
    changed_.wait_for(lock, patience, [&] {
      for (auto it = records_.begin(); it != records_.end(); ++it) {
        if (orv::wire::peekCmd(orv::wire::view(*it)) != cmd) continue;
        found = std::move(*it);
        records_.erase(it);
        return true;
      }
      return false;
    });
    return found;
  }
  void Drop() {
    std::lock_guard lock(mutex_);
    records_.clear();
  }

 private:
  std::shared_ptr<orv::transport::PackUdpClient> client_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<orv::wire::Bytes> records_;
};

struct Tally {
  std::vector<double> loginMs;
  int refused = 0;  // logins or entries that failed
};

// One ordinary user's rounds until `until`.
void RunUser(Endpoint& me, ServerApp& app, std::int32_t userId, Clock::time_point until, Tally& t) {
  for (auto round = Clock::now(); round < until; round = std::max(round + kRound, Clock::now())) {
    std::this_thread::sleep_until(round);
    orv::wire::HallLoginRequest login;
    login.userId = userId;
    login.password = "123456";
    const auto sent = Clock::now();
    me.Send(app.HallPort(), orv::wire::encode(login), 60);
    const auto answer = me.Take(orv::wire::LoginAnswer::kCmd);
    if (!answer) {
      ++t.refused;
      continue;
    }
    t.loginMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
    const auto decoded = orv::wire::decodeExact<orv::wire::LoginAnswer>(orv::wire::view(*answer));
    if (!decoded || decoded->result != 0) {
      ++t.refused;
      continue;
    }
    const orv::wire::SenderBlock sender{userId, decoded->sessionKey};
    orv::wire::RoomEntryRequest entry;
    entry.roomId = kRoom;
    entry.userId = userId;
    entry.sessionKey = decoded->sessionKey;
    me.Send(app.HallPort(), orv::wire::encode(entry), 60);
    const auto admitted = me.Take(orv::wire::RoomEntryAnswer::kCmd);
    const auto room =
        admitted ? orv::wire::decodeExact<orv::wire::RoomEntryAnswer>(orv::wire::view(*admitted)) : std::nullopt;
    if (!room || room->result != 0) {
      ++t.refused;
      continue;
    }
    orv::wire::RoomLoginRequest enter;
    enter.roomId = kRoom;
    enter.sender = sender;
    me.Send(room->room.roomPort, orv::wire::encode(enter), 60);
    const auto inRoom = me.Take(orv::wire::RoomLoginAnswer::kCmd);
    if (!inRoom || orv::wire::view(*inRoom)[1359] != 0) ++t.refused;
    orv::wire::RoomLeaveRequest leave;
    leave.roomId = kRoom;
    leave.sender = sender;
    me.Send(room->room.roomPort, orv::wire::encode(leave), 60);
    orv::wire::HallLogoutRequest logout;
    logout.userId = userId;
    logout.sessionKey = decoded->sessionKey;
    me.Send(app.HallPort(), orv::wire::encode(logout), 1);
    me.Drop();  // user lists and notices of the room
  }
}

// One source sending logins at a steady rate until `stop`.
void RunFlood(const std::string& address, ServerApp& app, bool guests, const std::atomic<bool>& stop,
              std::atomic<long>& sent) {
  Endpoint source(address);
  long n = 0;
  const auto start = Clock::now();
  while (!stop.load()) {
    const auto due = static_cast<long>(std::chrono::duration<double>(Clock::now() - start).count() * kFloodPerSecond);
    for (; n < due; ++n) {
      orv::wire::HallLoginRequest login;
      login.userId = guests ? 0 : 10001 + static_cast<std::int32_t>(n % 7);  // the ordinary users' accounts
      login.password = guests ? "" : "guess" + std::to_string(n);
      source.Send(app.HallPort(), orv::wire::encode(login), 1);
    }
    source.Drop();
    std::this_thread::sleep_for(1ms);
  }
  sent += n;
}

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

Tally RunPhase(ServerApp& app, std::vector<std::unique_ptr<Endpoint>>& users, const std::vector<std::int32_t>& ids,
               Clock::duration length) {
  std::vector<Tally> tallies(users.size());
  std::vector<std::thread> threads;
  const auto until = Clock::now() + length;
  for (std::size_t i = 0; i < users.size(); ++i)
    threads.emplace_back([&, i] { RunUser(*users[i], app, ids[i], until, tallies[i]); });
  for (auto& t : threads) t.join();
  Tally all;
  for (const Tally& t : tallies) {
    all.loginMs.insert(all.loginMs.end(), t.loginMs.begin(), t.loginMs.end());
    all.refused += t.refused;
  }
  return all;
}

void Print(const char* phase, const Tally& t) {
  std::printf("%-8s logins %4zu  p50 %7.1f ms  p99 %7.1f ms  refused %d\n", phase, t.loginMs.size(),
              Percentile(t.loginMs, 0.5), Percentile(t.loginMs, 0.99), t.refused);
}

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  const bool minimal = argc > 2 && std::string(argv[2]) == "min";
  TempFolder folder;
  ServerOptions o;
  o.dbPath = folder.File("flood.db");
  o.probePort = o.hallPort = o.auxPort = o.gamePort = o.imPort = o.presencePort = 0;
  o.anyRoomPorts = true;
  o.media = false;
  o.web = false;
  o.hashCost = minimal ? HashCost::Minimal : HashCost::Interactive;
  ServerApp app(o);
  std::string error;
  if (!app.Start(&error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  // The demo members 10001 … 10007 and three more accounts, password "123456".
  std::vector<std::int32_t> ids = {10001, 10002, 10003, 10004, 10005, 10006, 10007};
  for (int i = 0; static_cast<int>(ids.size()) < kUsers; ++i) {
    orv::server::NewAccount n;
    n.nick = "bench" + std::to_string(i);
    n.passwordGbk = "123456";
    ids.push_back(*app.Data().Accounts().Register(n));
  }
  std::vector<std::unique_ptr<Endpoint>> users;
  for (int i = 0; i < kUsers; ++i) users.push_back(std::make_unique<Endpoint>("127.0.1." + std::to_string(i + 1)));

  const Tally quiet = RunPhase(app, users, ids, std::chrono::seconds(seconds));

  std::atomic<bool> stop{false};
  std::atomic<long> floodSent{0};
  const auto refusedBefore = app.HallStats().refused;
  std::thread guesses(RunFlood, "127.0.0.2", std::ref(app), false, std::cref(stop), std::ref(floodSent));
  std::thread guests(RunFlood, "127.0.0.3", std::ref(app), true, std::cref(stop), std::ref(floodSent));
  std::this_thread::sleep_for(1s);  // the flood is under way
  const Tally flooded = RunPhase(app, users, ids, std::chrono::seconds(seconds));
  stop = true;
  guesses.join();
  guests.join();

  std::printf("orv_bench_login_flood: %d users, %d s per phase, %s password hash\n", kUsers, seconds,
              minimal ? "minimal" : "interactive");
  Print("quiet", quiet);
  Print("flooded", flooded);
  std::printf("flood: %ld logins sent, %llu refused before the workers, sessions now %zu\n", floodSent.load(),
              static_cast<unsigned long long>(app.HallStats().refused - refusedBefore), app.Sessions().Count());
  const double ratio = Percentile(flooded.loginMs, 0.99) / std::max(0.001, Percentile(quiet.loginMs, 0.99));
  std::printf("p99 flooded / quiet: %.2f (goal < 3), users refused under the flood: %d (goal 0)\n", ratio,
              flooded.refused);
  app.Stop();
  return 0;
}
