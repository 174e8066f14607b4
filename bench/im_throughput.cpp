// The IM service's chat throughput: 1,000 simulated users on line on
// 127.0.0.1 (each on his own loopback address, as on his own machine), in
// pairs of friends, the server in this process. Every user sends texts to
// his friend; the service relays each to the friend's endpoint, asking for
// acknowledgement. The figure is texts delivered to their receivers per
// second, beside the raw rate of loopback UDP datagrams of the same size,
// measured in the same run.
//
//   build/bench/orv_bench_im_throughput [users=1000] [texts-per-user=10]
//
// The simulated users are plain UDP sockets on one thread: they acknowledge
// what asks for it and count what arrives. Each user stays within the IM
// service's allowance of relayed records (a burst of ten).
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

struct Sim {
  int fd = -1;
  std::int32_t userId = 0;
  std::int32_t friendId = 0;
  std::int32_t key = 0;
  std::uint32_t address = 0;  // network order: each user on his own loopback address
  std::uint16_t port = 0;
  std::uint32_t nonce = 0;
  std::uint32_t sequence = 0;  // of the records he sent wanting acknowledgement
  std::uint64_t texts = 0;
};

// A record in the envelope with kind 2 (acknowledgement wanted), as the IM client sends texts.
std::vector<std::uint8_t> Reliable(Sim& s, const std::vector<std::uint8_t>& record) {
  auto d = Envelope(s.nonce, record);
  d[2] = 2;
  const std::uint32_t sequence = ++s.sequence;
  std::memcpy(d.data() + 8, &sequence, 4);
  return d;
}

// 4010 to the user's friend, as TIMNetMng::SendText builds it.
std::vector<std::uint8_t> Text(const Sim& s, const std::string& text) {
  std::vector<std::uint8_t> r(39 + text.size(), 0);
  const std::int32_t head[5] = {4010, 0, s.userId, s.key, s.friendId};
  std::memcpy(r.data(), head, sizeof head);
  const double sentAt = 46000.5;
  std::memcpy(r.data() + 24, &sentAt, 8);
  const auto n = static_cast<std::uint16_t>(text.size());
  std::memcpy(r.data() + 32, &n, 2);
  std::memcpy(r.data() + 34, text.data(), text.size());
  return r;
}

// Counts the texts each user receives.
class Receiver {
 public:
  explicit Receiver(std::vector<Sim>& sims)
      : sims_(sims), inner_(orv::bench::SocketsOf(sims), [this](std::size_t user, std::int32_t cmd) {
          if (cmd == 4010) {
            ++sims_[user].texts;
            ++texts_;
          }
        }) {}
  std::uint64_t Texts() const { return texts_.load(); }
  std::uint64_t Duplicates() const { return inner_.Duplicates(); }

 private:
  std::vector<Sim>& sims_;
  std::atomic<std::uint64_t> texts_{0};
  orv::bench::AckingReceiver inner_;  // last: its thread uses the members above
};

}  // namespace

int main(int argc, char** argv) {
  const int users = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int perUser = argc > 2 ? std::atoi(argv[2]) : 10;
  if (users < 2 || users % 2 != 0 || users > 60000 || perUser < 1 || perUser > 10) {
    std::fprintf(stderr, "usage: %s [users: even, >= 2] [texts-per-user 1..10]\n", argv[0]);
    return 2;
  }
  orv::bench::RaiseOpenFileLimit();

  const orv::bench::TempFolder folder;
  const orv::server::ServerOptions o = orv::bench::BenchServerOptions(folder.File("server.db"));
  int code = 0;
  {
    orv::server::ServerApp app(o);
    std::vector<Sim> sims(static_cast<std::size_t>(users));
    std::mt19937 random(7);
    // Accounts 200000 … in pairs of friends, each on line from his own
    // address: the sessions a login would open (logins are measured by
    // orv_bench_server), with their friend lists already sent.
    for (std::size_t i = 0; i < sims.size(); ++i) {
      Sim& s = sims[i];
      s.userId = static_cast<std::int32_t>(200000 + i);
      s.friendId = static_cast<std::int32_t>(200000 + (i ^ 1));
      orv::server::NewAccount a;
      a.nick = "user" + std::to_string(i);
      a.passwordGbk = "123456";
      if (!app.Data().Accounts().CreateWithId(s.userId, a)) return 1;
      if (i % 2 == 1 && !app.Data().Im().AddFriendship(s.userId - 1, s.userId)) return 1;
      const std::string dotted = "127.1." + std::to_string(i / 250) + "." + std::to_string(i % 250 + 1);
      s.address = inet_addr(dotted.c_str());
      s.fd = OpenSocket(1 << 20, s.address);
      s.port = PortOf(s.fd);
      s.nonce = static_cast<std::uint32_t>(random() | 1u);
      orv::server::im::ImUser u;
      u.userId = s.userId;
      u.address = s.address;
      u.port = s.port;
      u.nick = a.nick;
      const auto session = app.Im().Sessions().Open(u, orv::server::im::Clock::now());
      if (!session) return 1;
      s.key = session->key;
      app.Im().Sessions().MarkBacklogSent(s.userId, s.key);
    }
    std::string error;
    if (!app.Start(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const std::uint16_t imPort = app.ImPort();
    Receiver receiver(sims);

    const std::uint64_t expected = static_cast<std::uint64_t>(users) * static_cast<std::uint64_t>(perUser);
    const std::string text = "<font color=#000000>hello, friend!</font>";
    const auto start = Clock::now();
    std::uint64_t sent = 0;
    for (int c = 0; c < perUser; ++c)
      for (Sim& s : sims) {
        SendTo(s.fd, imPort, Reliable(s, Text(s, text)));
        ++sent;
        // No more than a few thousand texts under way at once: a flood
        // beyond the socket buffers would measure their size, not the service.
        while (sent - receiver.Texts() > 2000 && Clock::now() - start < std::chrono::seconds(60))
          std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
    auto last = Clock::now();
    std::uint64_t lastCount = 0;
    while (receiver.Texts() < expected) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      const std::uint64_t now = receiver.Texts();
      if (now != lastCount) {
        lastCount = now;
        last = Clock::now();
      } else if (Clock::now() - last > std::chrono::seconds(10)) {
        break;  // nothing more is coming
      }
    }
    if (receiver.Texts() >= expected) last = Clock::now();
    const double seconds = std::chrono::duration<double>(last - start).count();
    const std::uint64_t delivered = receiver.Texts();
    const double rate = static_cast<double>(delivered) / seconds;
    const std::size_t size = 12 + 39 + text.size();
    const double raw = RawLoopbackRate(size, std::chrono::milliseconds(1000));
    const auto counters = app.Im().Counters();

    std::printf("users on line                %d (%d pairs of friends, each on his own loopback address)\n", users,
                users / 2);
    std::printf("texts sent                   %llu (%d per user)\n", static_cast<unsigned long long>(sent), perUser);
    std::printf("texts delivered              %llu of %llu in %.3f s (%llu repeated copies; relayed %llu, kept %llu)\n",
                static_cast<unsigned long long>(delivered), static_cast<unsigned long long>(expected), seconds,
                static_cast<unsigned long long>(receiver.Duplicates()),
                static_cast<unsigned long long>(counters.relayed), static_cast<unsigned long long>(counters.stored));
    std::printf("IM texts                     %.0f messages/s\n", rate);
    std::printf("raw loopback UDP             %.0f datagrams/s (%zu bytes, one socket to one socket)\n", raw, size);
    std::printf("IM / raw                     %.2f\n", rate / raw);
    if (delivered < expected) code = 1;
    for (Sim& s : sims) ::close(s.fd);
    app.Stop();
  }
  return code;
}
