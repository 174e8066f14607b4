// The GStreamer engine on loopback through the media relay, at the room
// picture size (176 × 144):
//   latency: how long after the synthetic camera turns white (or black) the
//            receiver (SetDelay 300) delivers the changed picture, and how
//            long after the sender's own first changed picture;
//   cpu:     processor time of one sender (with the relay, in one process)
//            and of one receiver (in another process), as a share of one core.
//
//   relay:   RTP datagrams the relay forwards per second from one publisher
//            to 1, 10 and 100 subscribers in one room, beside the rate at
//            which one socket hands datagrams to the loopback in the same run
//            (the subscribers' sockets are not read: the kernel drops what
//            overflows, as with a slow receiver).
//
//   client:  processor time of one client (the engine's three receivers of
//            the public mics and its own sender, in this process) beside one
//            bare gst-launch-1.0 process decoding three such streams and
//            encoding one with the same elements and settings; alternately,
//            twice each, in one run.
//
//   build-*/bench/orv_bench_av [seconds]      (default 10 s of CPU measurement)
//   build-*/bench/orv_bench_av client [seconds] (the client figures only, default 10 s each)
//   build-*/bench/orv_bench_av relay [seconds] (the relay's figures only, default 3 s each)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "av/gst/gst_av_engine.h"
#include "av/gst/media_sender.h"
#include "av/relay_protocol.h"
#include "server/media/media_relay.h"

namespace {

using namespace std::chrono;
using orv::av::Frame;
using orv::av::MediaProof;
using orv::server::MediaPorts;

constexpr std::int32_t kSender = 1, kReceiver = 2;

// Both users in room 1 on loopback; the sender holds public microphone 1.
class BenchGrants : public orv::server::MediaGrants {
 public:
  std::optional<std::int32_t> RoomOfUser(std::int32_t) const override { return 1; }
  bool MayPublish(std::int32_t user, std::uint16_t) const override { return user == kSender; }
  bool MayReceive(std::int32_t, std::uint16_t, std::int32_t) const override { return true; }
  bool HoldsRoomSession(std::int32_t, std::int32_t, std::uint32_t) const override { return true; }
};

double Brightness(const Frame& f) {
  const auto img = f.image();
  if (img.empty()) return 0;
  std::uint64_t sum = 0;
  for (auto b : img) sum += b;
  return double(sum) / double(img.size());
}

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

std::unique_ptr<orv::av::AvEngine> Engine() {
  orv::av::GstEngineOptions o;
  o.synthetic = true;
  std::string error;
  auto e = orv::av::CreateGstAvEngine(o, &error);
  if (!e) {
    std::fprintf(stderr, "GStreamer engine unavailable: %s\n", error.c_str());
    std::exit(2);
  }
  return e;
}

// Waits up to `limit` for `condition`.
template <typename F>
bool WaitFor(F condition, milliseconds limit) {
  const auto end = steady_clock::now() + limit;
  while (steady_clock::now() < end) {
    if (condition()) return true;
    std::this_thread::sleep_for(milliseconds(2));
  }
  return false;
}

void Latency() {
  BenchGrants grants;
  orv::server::media::MediaRelayOptions options;
  options.ephemeral = true;
  orv::server::media::MediaRelay relay(grants, options);
  if (!relay.Start()) std::exit(2);
  const std::uint16_t port = relay.LocalPort(MediaPorts::kPublic[0]);
  auto engine = Engine();
  auto sender = engine->CreateOrvAvSender();
  auto receiver = engine->CreateOrvAvReceiver();

  std::atomic<int> wanted{0};  // 1 white, -1 black, 0 none
  std::mutex m;
  steady_clock::time_point localAt{}, receivedAt{};
  sender->SetFrameHandler([&](const Frame& f) {
    const int w = wanted.load();
    if (w == 0) return;
    if ((w > 0) == (Brightness(f) > 128)) {
      std::lock_guard l(m);
      if (localAt == steady_clock::time_point{}) localAt = steady_clock::now();
    }
  });
  receiver->SetFrameHandler([&](const Frame& f) {
    const int w = wanted.load();
    if (w == 0) return;
    if ((w > 0) == (Brightness(f) > 128)) {
      std::lock_guard l(m);
      if (receivedAt == steady_clock::time_point{}) receivedAt = steady_clock::now();
    }
  });
  // As a room window does it: receiving with the default delay, then told 300.
  receiver->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
  receiver->Connect(kReceiver, htonl(INADDR_LOOPBACK), port);
  sender->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
  sender->Connect(kSender, htonl(INADDR_LOOPBACK), port);
  sender->Start();
  std::this_thread::sleep_for(seconds(1));
  receiver->SetDelay(300);
  auto* core = orv::av::SenderCore(*sender);
  core->SetTestPattern("black");
  std::this_thread::sleep_for(seconds(3));  // the stream settles

  std::vector<double> fromSwitch, fromCapture;
  for (int i = 0; i < 20; ++i) {
    const bool white = i % 2 == 0;
    {
      std::lock_guard l(m);
      localAt = receivedAt = {};
    }
    const auto switched = steady_clock::now();
    wanted = white ? 1 : -1;
    core->SetTestPattern(white ? "white" : "black");
    const bool ok = WaitFor(
        [&] {
          std::lock_guard l(m);
          return receivedAt != steady_clock::time_point{};
        },
        seconds(5));
    wanted = 0;
    if (!ok) {
      std::printf("toggle %d: no changed picture within 5 s\n", i);
      continue;
    }
    std::lock_guard l(m);
    fromSwitch.push_back(duration<double, std::milli>(receivedAt - switched).count());
    if (localAt != steady_clock::time_point{}) {
      fromCapture.push_back(duration<double, std::milli>(receivedAt - localAt).count());
    }
    std::this_thread::sleep_for(milliseconds(200));
  }
  auto report = [](const char* what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("%-44s median %6.1f ms  min %6.1f  max %6.1f  (n=%zu)\n", what, v[v.size() / 2], v.front(), v.back(),
                v.size());
  };
  report("latency, camera change -> received picture", fromSwitch);
  report("latency, own picture -> received picture", fromCapture);
}

// The sender's side of the processor-time measure, in a process of its own
// (started by Cpu through the program itself): the relay and one sender.
void SenderProcess(int seconds, int portPipe) {
  BenchGrants grants;
  orv::server::media::MediaRelayOptions options;
  options.ephemeral = true;
  orv::server::media::MediaRelay relay(grants, options);
  if (!relay.Start()) std::exit(2);
  const std::uint16_t port = relay.LocalPort(MediaPorts::kPublic[0]);
  auto engine = Engine();
  auto sender = engine->CreateOrvAvSender();
  sender->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
  sender->Connect(kSender, htonl(INADDR_LOOPBACK), port);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const double cpu0 = CpuSeconds();
  const auto t0 = steady_clock::now();
  if (write(portPipe, &port, sizeof port) != sizeof port) std::exit(2);
  std::this_thread::sleep_for(std::chrono::seconds(seconds + 3));
  const double share = (CpuSeconds() - cpu0) / duration<double>(steady_clock::now() - t0).count();
  std::printf("cpu, one sender + relay (176x144, 15 fps)    %5.1f %% of one core\n", share * 100);
}

void Cpu(const char* self, int seconds) {
  int toParent[2];
  if (pipe(toParent) != 0) std::exit(2);
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {  // a fresh process: GStreamer's threads do not survive a fork
    close(toParent[0]);
    const std::string s = std::to_string(seconds), fd = std::to_string(toParent[1]);
    execl(self, self, "--sender", s.c_str(), fd.c_str(), static_cast<char*>(nullptr));
    std::_Exit(2);
  }
  close(toParent[1]);
  std::uint16_t port = 0;
  if (read(toParent[0], &port, sizeof port) != sizeof port) std::exit(2);
  auto engine = Engine();
  auto receiver = engine->CreateOrvAvReceiver();
  std::atomic<int> frames{0};
  receiver->SetFrameHandler([&](const Frame&) { ++frames; });
  receiver->SetDelay(300);
  receiver->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
  receiver->Connect(kReceiver, htonl(INADDR_LOOPBACK), port);
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const int frames0 = frames.load();
  const double cpu0 = CpuSeconds();
  const auto t0 = steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = duration<double>(steady_clock::now() - t0).count();
  const double share = (CpuSeconds() - cpu0) / wall;
  std::printf("cpu, one receiver (176x144, %4.1f fps)        %5.1f %% of one core\n", (frames - frames0) / wall,
              share * 100);
  std::fflush(stdout);
  receiver.reset();
  int status = 0;
  waitpid(child, &status, 0);
}

// --- one client against bare pipelines -------------------------------------

constexpr std::int32_t kClient = 10;

// Users 1 … 3 hold the public mics, the client a private mic; all in room 1.
class ClientGrants : public orv::server::MediaGrants {
 public:
  std::optional<std::int32_t> RoomOfUser(std::int32_t) const override { return 1; }
  bool MayPublish(std::int32_t user, std::uint16_t port) const override {
    if (user >= 1 && user <= 3) return port == MediaPorts::kPublic[user - 1];
    return user == kClient && port == MediaPorts::kPrivateBase;
  }
  bool MayReceive(std::int32_t, std::uint16_t, std::int32_t) const override { return true; }
  bool HoldsRoomSession(std::int32_t, std::int32_t, std::uint32_t) const override { return true; }
};

// The other process of the client measure: the relay and the three users on
// the public mics. Writes the relay's four local ports, then runs until killed.
void PublishersProcess(int portPipe) {
  ClientGrants grants;
  orv::server::media::MediaRelayOptions options;
  options.ephemeral = true;
  orv::server::media::MediaRelay relay(grants, options);
  if (!relay.Start()) std::exit(2);
  auto engine = Engine();
  std::vector<std::shared_ptr<orv::av::RoomAvSender>> senders;
  std::uint16_t ports[4];
  for (int i = 0; i < 3; ++i) {
    ports[i] = relay.LocalPort(MediaPorts::kPublic[i]);
    senders.push_back(engine->CreateOrvAvSender());
    senders.back()->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
    senders.back()->Connect(i + 1, htonl(INADDR_LOOPBACK), ports[i]);
  }
  ports[3] = relay.LocalPort(MediaPorts::kPrivateBase);
  if (write(portPipe, ports, sizeof ports) != sizeof ports) std::exit(2);
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}

// Processor seconds a process of this machine has used (its own and reaped children excluded).
double ProcessCpuSeconds(pid_t pid) {
  FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
  if (!f) return 0;
  char buffer[1024] = {};
  const std::size_t n = std::fread(buffer, 1, sizeof buffer - 1, f);
  std::fclose(f);
  const std::string stat(buffer, n);
  // Fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
  std::size_t at = stat.rfind(')');
  if (at == std::string::npos) return 0;
  std::vector<std::string> fields;
  std::size_t i = at + 2;
  while (i < stat.size()) {
    const std::size_t j = stat.find(' ', i);
    fields.push_back(stat.substr(i, j == std::string::npos ? std::string::npos : j - i));
    if (j == std::string::npos) break;
    i = j + 1;
  }
  if (fields.size() < 13) return 0;
  const double ticks = double(sysconf(_SC_CLK_TCK));
  return (std::stod(fields[11]) + std::stod(fields[12])) / ticks;
}

pid_t Launch(const std::string& pipeline) {
  std::vector<std::string> words = {"gst-launch-1.0", "-q"};
  std::size_t i = 0;
  while (i < pipeline.size()) {
    const std::size_t j = pipeline.find(' ', i);
    const std::string w = pipeline.substr(i, j == std::string::npos ? std::string::npos : j - i);
    if (!w.empty()) words.push_back(w);
    if (j == std::string::npos) break;
    i = j + 1;
  }
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[0], argv.data());
    std::_Exit(2);
  }
  return pid;
}

// The engine's sending elements and settings at 176 x 144, 15 fps, to `port`.
std::string BareEncoder(const std::string& pattern, int videoPort, int audioPort) {
  return "videotestsrc is-live=true pattern=" + pattern +
         " ! videoconvert ! videoscale ! videorate ! video/x-raw,format=I420,width=176,height=144,framerate=15/1 ! "
         "vp8enc deadline=1 cpu-used=8 end-usage=cbr threads=1 lag-in-frames=0 keyframe-max-dist=15 "
         "target-bitrate=200000 ! rtpvp8pay pt=96 mtu=1200 ! udpsink host=127.0.0.1 port=" +
         std::to_string(videoPort) +
         " audiotestsrc is-live=true freq=440 volume=0.5 samplesperbuffer=960 ! audioconvert ! audioresample ! "
         "audio/x-raw,format=S16LE,rate=48000,channels=1 ! level interval=50000000 ! opusenc bitrate=32000 "
         "frame-size=20 ! rtpopuspay pt=97 mtu=1200 ! udpsink host=127.0.0.1 port=" +
         std::to_string(audioPort) + " ";
}

// The engine's receiving elements and settings (delay 300 ms) from `port`.
std::string BareDecoder(int videoPort, int audioPort) {
  return "udpsrc port=" + std::to_string(videoPort) +
         " caps=application/x-rtp,media=video,clock-rate=90000,encoding-name=VP8,payload=96 ! rtpjitterbuffer "
         "latency=300 ! rtpvp8depay ! vp8dec ! videoconvert ! videoscale ! video/x-raw,format=RGB,width=176,"
         "height=144 ! fakesink sync=true udpsrc port=" +
         std::to_string(audioPort) +
         " caps=application/x-rtp,media=audio,clock-rate=48000,encoding-name=OPUS,payload=97 ! rtpjitterbuffer "
         "latency=300 ! rtpopusdepay ! opusdec plc=true ! audioconvert ! audioresample ! "
         "audio/x-raw,format=S16LE,rate=48000,channels=1 ! level interval=50000000 ! volume ! audioconvert ! "
         "fakesink sync=true ";
}

void ClientCpu(const char* self, int seconds) {
  int toParent[2];
  if (pipe(toParent) != 0) std::exit(2);
  std::fflush(stdout);
  const pid_t publishers = fork();
  if (publishers == 0) {
    close(toParent[0]);
    const std::string fd = std::to_string(toParent[1]);
    execl(self, self, "--publishers", fd.c_str(), static_cast<char*>(nullptr));
    std::_Exit(2);
  }
  close(toParent[1]);
  std::uint16_t ports[4] = {};
  if (read(toParent[0], ports, sizeof ports) != sizeof ports) std::exit(2);

  // The bare side's three streams come from a feeder process of their own (not measured).
  const int base = 47000;
  const pid_t feeder = Launch(BareEncoder("smpte", base, base + 1) + BareEncoder("ball", base + 2, base + 3) +
                              BareEncoder("pinwheel", base + 4, base + 5));
  const std::string bareClient = BareDecoder(base, base + 1) + BareDecoder(base + 2, base + 3) +
                                 BareDecoder(base + 4, base + 5) + BareEncoder("circular", base + 10, base + 11);

  auto engine = Engine();
  std::vector<double> client, bare;
  for (int round = 0; round < 2; ++round) {
    {
      // The client: three receivers of the public mics, its own sender on a private mic.
      std::vector<std::shared_ptr<orv::av::RoomAvReceiver>> receivers;
      std::atomic<int> frames{0};
      for (int i = 0; i < 3; ++i) {
        receivers.push_back(engine->CreateOrvAvReceiver());
        receivers.back()->SetFrameHandler([&frames](const Frame&) { ++frames; });
        receivers.back()->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
        receivers.back()->Connect(kClient, htonl(INADDR_LOOPBACK), ports[i]);
        receivers.back()->SetDelay(300);
      }
      auto sender = engine->CreateOrvAvSender();
      sender->SetSessionProof({MediaProof::Kind::kRoomSession, 1});
      sender->Connect(kClient, htonl(INADDR_LOOPBACK), ports[3]);
      std::this_thread::sleep_for(std::chrono::seconds(3));
      const int frames0 = frames.load();
      const double cpu0 = CpuSeconds();
      const auto t0 = steady_clock::now();
      std::this_thread::sleep_for(std::chrono::seconds(seconds));
      const double wall = duration<double>(steady_clock::now() - t0).count();
      client.push_back((CpuSeconds() - cpu0) / wall);
      std::printf("client (engine): %5.1f %% of one core, %.1f pictures/s received\n", client.back() * 100,
                  (frames - frames0) / wall);
      std::fflush(stdout);
    }
    const pid_t b = Launch(bareClient);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double cpu0 = ProcessCpuSeconds(b);
    const auto t0 = steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double wall = duration<double>(steady_clock::now() - t0).count();
    bare.push_back((ProcessCpuSeconds(b) - cpu0) / wall);
    std::printf("bare gst-launch-1.0: %5.1f %% of one core\n", bare.back() * 100);
    std::fflush(stdout);
    kill(b, SIGTERM);
    waitpid(b, nullptr, 0);
  }
  double c = 0, r = 0;
  for (double v : client) c += v;
  for (double v : bare) r += v;
  std::printf("client / bare pipelines: %.2f (goal: within 1.2)\n", c / r);
  kill(feeder, SIGTERM);
  waitpid(feeder, nullptr, 0);
  kill(publishers, SIGTERM);
  waitpid(publishers, nullptr, 0);
}

// A non-blocking UDP socket on loopback (127.0.0.1 unless `host` names
// another loopback address) with a large receive buffer.
int LoopbackSocket(std::uint32_t host = INADDR_LOOPBACK) {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
  if (fd < 0) std::exit(2);
  const int buffer = 4 << 20;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(host);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) std::exit(2);
  return fd;
}

sockaddr_in LoopbackAt(std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  return a;
}

std::uint16_t PortOf(int fd) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// Sends `datagram` from `fd` to `to` as fast as the socket takes it until
// `stop`; the number of datagrams handed over.
std::uint64_t Blast(int fd, const sockaddr_in& to, const std::vector<std::uint8_t>& datagram,
                    const std::atomic<bool>& stop) {
  std::uint64_t sent = 0;
  while (!stop.load(std::memory_order_relaxed)) {
    if (sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) > 0)
      ++sent;
    else
      std::this_thread::yield();
  }
  return sent;
}

// A voice-sized RTP packet (200 bytes).
std::vector<std::uint8_t> RtpPacket() {
  std::vector<std::uint8_t> p(200, 0x55);
  p[0] = 0x80;
  p[1] = orv::av::RelayMessage::kAudioPayloadType;
  return p;
}

// Datagrams one socket delivers to another per second, the other read by a
// thread of its own: a sender and a reader, as the relay has.
double RawLoopbackRate(int seconds) {
  const int from = LoopbackSocket(), to = LoopbackSocket();
  std::atomic<bool> stop{false};
  std::uint64_t received = 0;
  std::thread reader([&] {
    std::uint8_t buffer[2048];
    pollfd p{to, POLLIN, 0};
    while (!stop.load(std::memory_order_relaxed)) {
      if (poll(&p, 1, 50) <= 0) continue;
      while (recv(to, buffer, sizeof buffer, 0) > 0) ++received;
    }
  });
  const auto t0 = steady_clock::now();
  std::thread t([&] { Blast(from, LoopbackAt(PortOf(to)), RtpPacket(), stop); });
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const double wall = duration<double>(steady_clock::now() - t0).count();
  const std::uint64_t got = received;
  stop = true;
  t.join();
  reader.join();
  close(from);
  close(to);
  return double(got) / wall;
}

void RelayFanout(int seconds) {
  const double raw = RawLoopbackRate(seconds);
  std::printf("raw loopback: %9.0f datagrams/s (200 bytes) from one socket to another that is read\n", raw);
  for (const int subscribers : {1, 10, 100}) {
    BenchGrants grants;
    orv::server::media::MediaRelayOptions options;
    options.ephemeral = true;
    orv::server::media::MediaRelay relay(grants, options);
    if (!relay.Start()) std::exit(2);
    const sockaddr_in mic = LoopbackAt(relay.LocalPort(MediaPorts::kPublic[0]));
    const auto send = [&](int fd, orv::av::RelayMessage::Kind kind, std::int32_t user) {
      const auto m = orv::av::RelayMessage{kind, user, {MediaProof::Kind::kRoomSession, 1}}.encode();
      sendto(fd, m.data(), m.size(), 0, reinterpret_cast<const sockaddr*>(&mic), sizeof mic);
    };
    std::vector<int> listeners;
    // Subscribers at addresses of their own (127.0.1.x), as users are.
    for (int i = 0; i < subscribers; ++i) {
      listeners.push_back(LoopbackSocket(0x7F000100u + 1 + static_cast<std::uint32_t>(i)));
      send(listeners.back(), orv::av::RelayMessage::Kind::kSubscribe, 100 + i);  // one user each
    }
    const int publisher = LoopbackSocket();
    send(publisher, orv::av::RelayMessage::Kind::kHello, kSender);
    std::this_thread::sleep_for(milliseconds(200));
    const auto before = relay.Totals().forwarded;
    std::atomic<bool> stop{false};
    std::uint64_t offered = 0;
    const auto t0 = steady_clock::now();
    std::thread t([&] { offered = Blast(publisher, mic, RtpPacket(), stop); });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    t.join();
    const double wall = duration<double>(steady_clock::now() - t0).count();
    const double in = double(relay.Totals().forwarded - before) / wall;
    const double out = in * subscribers;
    std::printf(
        "relay, 1 publisher -> %3d subscribers: %8.0f RTP packets/s in, %9.0f datagrams/s out "
        "(%.2f of raw; %.0f/s offered)\n",
        subscribers, in, out, out / raw, double(offered) / wall);
    std::fflush(stdout);
    relay.Stop();
    for (int fd : listeners) close(fd);
    close(publisher);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--publishers") {
    PublishersProcess(std::atoi(argv[2]));
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "client") {
    ClientCpu("/proc/self/exe", argc > 2 ? std::max(1, std::atoi(argv[2])) : 10);
    return 0;
  }
  if (argc >= 2 && std::string(argv[1]) == "relay") {
    RelayFanout(argc > 2 ? std::max(1, std::atoi(argv[2])) : 3);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--sender") {
    SenderProcess(std::atoi(argv[2]), std::atoi(argv[3]));
    return 0;
  }
  const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
  if (!std::getenv("ORV_BENCH_SKIP_CPU")) Cpu("/proc/self/exe", seconds);
  Latency();
  RelayFanout(3);
  return 0;
}
