// Hall logins per second that the reference server sustains on 127.0.0.1:
// the server runs in this process (its own sockets and workers, a database
// file in a temporary folder); four clients on their own packet clients keep
// a batch of logins in flight and wait for every answer.
//
//   build/bench/orv_bench_server
//
// Arguments: the password hash cost of the accounts (0 = libsodium's minimal
// level, 1 = interactive, the program's default), or guests (no password).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "server/app/server_app.h"
#include "temp_folder.h"
#include "transport/net_functions.h"
#include "transport/pack_udp_client.h"
#include "wire/bytes.h"
#include "wire/gbk.h"

namespace {

using orv::server::HashCost;
using orv::server::ServerApp;
using orv::server::ServerOptions;

constexpr int kClients = 4;
constexpr int kPerClient = 16;  // logins in flight per client and iteration

using orv::bench::TempFolder;

struct Server {
  explicit Server(HashCost cost) : app(Options(cost)) {
    std::string error;
    if (!app.Start(&error)) throw std::runtime_error(error);
  }
  ServerOptions Options(HashCost cost) {
    ServerOptions o;
    o.dbPath = folder.File("bench.db");
    o.probePort = o.hallPort = o.auxPort = o.gamePort = o.imPort = o.presencePort = 0;
    o.anyRoomPorts = true;
    o.media = false;
    o.web = false;
    o.hashCost = cost;
    o.maxSessions = 100000000;  // guests pile up: none logs out here
    // Throughput, not the per-address bounds: the clients all share 127.0.0.1.
    o.loginsPerSecond = 1e6;
    o.maxGuests = o.guestsPerAddress = o.maxSessions;
    return o;
  }
  TempFolder folder;
  ServerApp app;
};

Server& ServerFor(HashCost cost) {
  static std::map<HashCost, std::unique_ptr<Server>> servers;
  auto& s = servers[cost];
  if (!s) s = std::make_unique<Server>(cost);
  return *s;
}

// A client that counts login answers.
class Client {
 public:
  Client() {
    orv::transport::PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    client_ = std::make_shared<orv::transport::PackUdpClient>(o);
    client_->SetReceiveHandler([this](std::uint32_t, std::uint16_t, const std::uint8_t* data, std::int32_t length) {
      std::int32_t cmd = 0, result = -1;
      if (length >= 16) {
        std::memcpy(&cmd, data, 4);
        std::memcpy(&result, data + 12, 4);
      }
      if (cmd == 904 && length == 76) {
        std::lock_guard lock(mutex_);
        ++answers_;
        if (result != 0) ++failures_;
        changed_.notify_all();
      }
      return true;
    });
    client_->SetActive(1);
  }
  ~Client() { client_->SetActive(0); }

  void SendLogin(std::uint16_t port, std::int32_t userId, const std::string& password) {
    orv::wire::Writer w(52);
    w.i32(0, 903);
    w.i32(4, 1);
    w.i32(12, userId);
    w.shortText(16, 32, password);
    w.u8(49, 1);
    const auto& b = w.bytes();
    client_->Send(orv::transport::TextToAddress("127.0.0.1"), port, 60, b.data(), static_cast<std::int32_t>(b.size()));
  }
  // Waits until `total` answers have come since the start.
  bool WaitFor(std::int64_t total) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return answers_ >= total; });
  }
  std::int64_t Failures() {
    std::lock_guard lock(mutex_);
    return failures_;
  }

 private:
  std::shared_ptr<orv::transport::PackUdpClient> client_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::int64_t answers_ = 0;
  std::int64_t failures_ = 0;
};

void RunLogins(benchmark::State& state, HashCost cost, bool guests) {
  Server& server = ServerFor(cost);
  const std::uint16_t port = server.app.HallPort();
  std::vector<std::unique_ptr<Client>> clients;
  for (int i = 0; i < kClients; ++i) clients.push_back(std::make_unique<Client>());
  std::int64_t sent = 0;
  for (auto _ : state) {
    for (int c = 0; c < kClients; ++c)
      for (int i = 0; i < kPerClient; ++i) {
        // The demo members 10001 … 10007 share the password "123456".
        const std::int32_t user = guests ? 0 : 10001 + (c * kPerClient + i) % 7;
        clients[static_cast<std::size_t>(c)]->SendLogin(port, user, guests ? "" : "123456");
      }
    sent += kPerClient;
    for (auto& c : clients)
      if (!c->WaitFor(sent)) state.SkipWithError("answers missing");
  }
  std::int64_t failures = 0;
  for (auto& c : clients) failures += c->Failures();
  if (failures) state.SkipWithError("logins failed");
  state.SetItemsProcessed(state.iterations() * kClients * kPerClient);
  state.counters["sessions"] = static_cast<double>(server.app.Sessions().Count());
}

void BM_AccountLogins(benchmark::State& state) {
  RunLogins(state, state.range(0) == 0 ? HashCost::Minimal : HashCost::Interactive, false);
}
BENCHMARK(BM_AccountLogins)->ArgName("interactiveHash")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_GuestLogins(benchmark::State& state) { RunLogins(state, HashCost::Minimal, true); }
BENCHMARK(BM_GuestLogins)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
