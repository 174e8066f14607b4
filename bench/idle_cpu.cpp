// Measures the processor time an idle client spends: an active packet client,
// its receive queue and a window's packet pump, with nothing arriving, for a
// number of seconds (default 10). Without a polling loop the figure stays near
// zero; prints user and system time and the number of wake-ups of the pump.
//
//   orv_bench_idle_cpu [seconds]
#include <sys/resource.h>

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "foundation/packet_pump.h"
#include "transport/pack_udp_client.h"
#include "transport/receive_queue.h"

namespace {
double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }
}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int idleSeconds = argc > 1 ? std::atoi(argv[1]) : 10;

  orv::transport::ReceiveQueue queue;
  queue.Init(25600);
  int turns = 0;
  orv::foundation::PacketPump pump([&] {
    ++turns;
    orv::transport::QueueEntry e;
    if (!queue.Peek(e)) return false;
    queue.Pop();
    return true;
  });
  queue.SetWakeUp([&] { pump.wake(); });

  auto client = orv::transport::CreatePackUdpClient();
  client->SetReceiveHandler([&](std::uint32_t a, std::uint16_t p, const std::uint8_t* d, std::int32_t n) {
    return queue.Push(1, a, d, n, p);
  });
  client->SetActive(1);

  rusage before{};
  getrusage(RUSAGE_SELF, &before);
  QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
  app.exec();
  rusage after{};
  getrusage(RUSAGE_SELF, &after);
  client->SetActive(0);

  std::printf("idle %d s: user %.3f s, system %.3f s, pump turns %d, voluntary context switches %ld\n", idleSeconds,
              seconds(after.ru_utime) - seconds(before.ru_utime), seconds(after.ru_stime) - seconds(before.ru_stime),
              turns, after.ru_nvcsw - before.ru_nvcsw);
  return 0;
}
