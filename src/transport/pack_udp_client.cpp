#include "transport/pack_udp_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdint>
#include <deque>
#include <future>
#include <optional>
#include <random>
#include <thread>
#include <vector>

// Asio's scheduler trips GCC's -Wnull-dereference once inlined at -O2 and above.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnull-dereference"
#include <asio.hpp>
#pragma GCC diagnostic pop

#include "transport/envelope.h"

namespace orv::transport {
namespace {

// Sends taken, and datagrams read, per turn of the I/O thread: neither a
// stream of sends nor a stream of arrivals (acknowledgements among them) can
// hold the other up.
constexpr std::size_t kBatch = 256;

std::uint32_t DrawNonce() {
  std::random_device device;
  std::uint32_t nonce = 0;
  while (nonce == 0) nonce = device();
  return nonce;
}

asio::ip::udp::endpoint ToAsio(const Endpoint& e) {
  return asio::ip::udp::endpoint(asio::ip::address_v4(ntohl(e.address)), e.port);
}

// As large a receive buffer as the system grants: the forced variant works
// for a privileged process, the plain one up to the system's maximum.
void EnlargeReceiveBuffer(int fd, int bytes) {
  if (bytes <= 0) return;
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) == 0) return;
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

}  // namespace

struct PackUdpClient::Running {
  struct Outgoing {
    Endpoint to;
    std::int32_t resendCount = 0;
    std::vector<std::uint8_t> record;
    DeliveryOutcome outcome;
  };

  asio::io_context io{1};
  asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
  asio::ip::udp::socket socket{io};
  asio::steady_timer timer{io};
  std::optional<TimePoint> armed;
  bool stopped = false;  // I/O thread only
  // Larger than any UDP payload over IPv4.
  std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(65536);
  std::thread thread;

  // Records handed to Send, in order, waiting for the I/O thread.
  std::mutex outboxMutex;
  std::deque<Outgoing> outbox;
  bool flushPosted = false;
};

class PackUdpClient::SocketSink final : public ChannelSink {
 public:
  explicit SocketSink(PackUdpClient& owner) : owner_(owner) {}
  void Attach(Running* running) { running_ = running; }

  void Transmit(const Endpoint& to, ByteSpan datagram) override {
    if (running_ == nullptr || to.address == 0) return;
    // Errors (unreachable network, no route) are not reported: the record is
    // lost like any datagram, and retransmission covers it when asked for.
    asio::error_code ec;
    running_->socket.send_to(asio::buffer(datagram.data(), datagram.size()), ToAsio(to), 0, ec);
  }
  bool Deliver(const RecordOrigin& origin, ByteSpan record) override { return owner_.Deliver(origin, record); }

 private:
  PackUdpClient& owner_;
  Running* running_ = nullptr;
};

std::shared_ptr<IPacketClient> CreatePackUdpClient() { return std::make_shared<PackUdpClient>(); }

PackUdpClient::PackUdpClient(PacketClientOptions options)
    : options_(std::move(options)),
      sink_(std::make_unique<SocketSink>(*this)),
      channel_(DrawNonce(), options_.reliability, *sink_) {}

PackUdpClient::~PackUdpClient() { SetActive(0); }

void PackUdpClient::SetActive(int flag) {
  std::lock_guard lifecycle(lifecycle_);
  if (flag != 0) {
    if (running_) return;
    auto r = std::make_unique<Running>();
    asio::error_code ec;
    const asio::ip::address_v4 bindAddress = asio::ip::make_address_v4(options_.bindAddress, ec);
    if (!ec) r->socket.open(asio::ip::udp::v4(), ec);
    if (!ec) r->socket.bind(asio::ip::udp::endpoint(bindAddress, options_.bindPort), ec);
    if (ec) return;
    EnlargeReceiveBuffer(r->socket.native_handle(), options_.receiveBufferBytes);
    localPort_ = r->socket.local_endpoint(ec).port();
    sink_->Attach(r.get());
    StartReceive(*r);
    Running* raw = r.get();
    r->thread = std::thread([raw] { raw->io.run(); });
    ioThread_ = r->thread.get_id();
    std::lock_guard state(state_);
    running_ = std::move(r);
    active_ = true;
    return;
  }

  std::unique_ptr<Running> r;
  {
    std::lock_guard state(state_);
    if (!running_) return;
    active_ = false;
    r = std::move(running_);
  }
  // No Send reaches the outbox any more: everything in it goes out once,
  // then the socket closes and the thread runs out of work.
  Running* raw = r.get();
  asio::post(raw->io, [this, raw] {
    FlushOutbox(*raw, SIZE_MAX);
    raw->stopped = true;
    asio::error_code ignored;
    raw->timer.cancel();
    raw->socket.close(ignored);
    raw->work.reset();
  });
  r->thread.join();  // also waits for a receive handler that is running
  ioThread_ = std::thread::id();
  sink_->Attach(nullptr);
  channel_.Reset();
}

void PackUdpClient::SetReceiveHandler(ReceiveHandler handler) {
  if (!handler) return SetRecordHandler(nullptr);
  SetRecordHandler(
      [handler = std::move(handler)](const RecordOrigin& origin, const std::uint8_t* data, std::int32_t length) {
        return handler(origin.from.address, origin.from.port, data, length);
      });
}

void PackUdpClient::SetRecordHandler(RecordHandler handler) {
  auto shared = handler ? std::make_shared<const RecordHandler>(std::move(handler)) : nullptr;
  std::lock_guard lock(handlerMutex_);
  handler_ = std::move(shared);
}

std::int32_t PackUdpClient::Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                                 std::int32_t length) {
  return SendTracked(address, port, resendCount, data, length, {});
}

std::int32_t PackUdpClient::SendTracked(std::uint32_t address, std::uint16_t port, std::int32_t resendCount,
                                        const void* data, std::int32_t length, DeliveryOutcome outcome) {
  // Address 0 would reach the local host on Linux: an unresolved server.
  if (address == 0 || port == 0 || data == nullptr || length <= 0 ||
      static_cast<std::size_t>(length) > kMaxRecordSize) {
    if (outcome) outcome(false);
    return -1;
  }
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  Running::Outgoing outgoing{Endpoint{address, port}, resendCount, std::vector<std::uint8_t>(bytes, bytes + length),
                             std::move(outcome)};
  std::unique_lock state(state_);
  if (!running_) {
    state.unlock();
    if (outgoing.outcome) outgoing.outcome(false);
    return -1;
  }
  Running* r = running_.get();
  {
    std::lock_guard outbox(r->outboxMutex);
    r->outbox.push_back(std::move(outgoing));
    if (r->flushPosted) return length;
    r->flushPosted = true;
  }
  asio::post(r->io, [this, r] { FlushOutbox(*r, kBatch); });
  return length;
}

void PackUdpClient::FlushOutbox(Running& r, std::size_t limit) {
  if (r.stopped) return;
  std::vector<Running::Outgoing> batch;
  bool more = false;
  {
    std::lock_guard outbox(r.outboxMutex);
    while (!r.outbox.empty() && batch.size() < limit) {
      batch.push_back(std::move(r.outbox.front()));
      r.outbox.pop_front();
    }
    more = !r.outbox.empty();
    r.flushPosted = more;
  }
  const TimePoint now = Clock::now();
  for (Running::Outgoing& o : batch) channel_.Send(o.to, o.resendCount, o.record, now, std::move(o.outcome));
  // The rest waits behind what arrived meanwhile.
  if (more) asio::post(r.io, [this, &r] { FlushOutbox(r, kBatch); });
  Rearm(r);
}

void PackUdpClient::StartReceive(Running& r) {
  r.socket.async_wait(asio::socket_base::wait_read, [this, &r](const asio::error_code& ec) {
    if (ec == asio::error::operation_aborted || r.stopped) return;
    ReceiveWaiting(r);
    StartReceive(r);
  });
}

void PackUdpClient::ReceiveWaiting(Running& r) {
  const int fd = r.socket.native_handle();
  for (std::size_t i = 0; i < kBatch; ++i) {
    sockaddr_in source{};
    socklen_t sourceSize = sizeof source;
    // MSG_TRUNC makes the result the datagram's real length.
    const ssize_t n = ::recvfrom(fd, r.buffer.data(), r.buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&source), &sourceSize);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;  // nothing more waiting (or a transient error: wait again)
    }
    if (static_cast<std::size_t>(n) > r.buffer.size()) {
      truncated_.fetch_add(1, std::memory_order_relaxed);
      continue;
    }
    if (source.sin_family != AF_INET) continue;
    const Endpoint from{source.sin_addr.s_addr, ntohs(source.sin_port)};
    const ByteSpan datagram(r.buffer.data(), static_cast<std::size_t>(n));
    channel_.OnDatagram(from, datagram, Clock::now());
    const std::optional<Envelope> envelope = ReadEnvelope(datagram);
    if (envelope && envelope->kind == DatagramKind::Ack) {
      if (const std::optional<TimePoint> acked = channel_.LastAcknowledged(from)) {
        std::lock_guard lock(ackMutex_);
        lastAck_[from] = *acked;
      }
    }
  }
  Rearm(r);
}

void PackUdpClient::Rearm(Running& r) {
  if (r.stopped) return;
  const std::optional<TimePoint> due = channel_.NextDeadline();
  if (due == r.armed) return;
  r.armed = due;
  if (!due) {
    r.timer.cancel();
    return;
  }
  r.timer.expires_at(*due);
  r.timer.async_wait([this, &r](const asio::error_code& ec) {
    if (ec || r.stopped) return;  // replaced by a newer deadline, or stopping
    r.armed.reset();
    channel_.OnTimer(Clock::now());
    Rearm(r);
  });
}

bool PackUdpClient::Deliver(const RecordOrigin& origin, ByteSpan record) {
  std::shared_ptr<const RecordHandler> handler;
  {
    std::lock_guard lock(handlerMutex_);
    handler = handler_;
  }
  if (!handler) return false;
  try {
    return (*handler)(origin, record.data(), static_cast<std::int32_t>(record.size()));
  } catch (...) {
    return false;  // a throwing handler refuses the record; the thread goes on
  }
}

std::optional<TimePoint> PackUdpClient::LastAcknowledged(std::uint32_t address, std::uint16_t port) const {
  std::lock_guard lock(ackMutex_);
  auto it = lastAck_.find(Endpoint{address, port});
  if (it == lastAck_.end()) return std::nullopt;
  return it->second;
}

PacketClientCounters PackUdpClient::Counters() const {
  PacketClientCounters counters;
  counters.truncated = truncated_.load();
  auto read = [&] { counters.channel = channel_.Stats(); };
  if (ioThread_.load() == std::this_thread::get_id()) {
    read();  // called from the receive handler
    return counters;
  }
  std::lock_guard lifecycle(lifecycle_);
  if (!running_) {
    read();
    return counters;
  }
  std::promise<void> done;
  asio::post(running_->io, [&] {
    read();
    done.set_value();
  });
  done.get_future().wait();
  return counters;
}

}  // namespace orv::transport
