/*
 * Serves every media port as a non-blocking asio UDP socket, all on one io_context run by one
 * thread. Each port's receive loop hands IPv4 datagrams to that port's RelayPort, which fills a
 * RelayOutput. The socket then sends the datagram to each forward target and each control message
 * to its peer. A one-second timer expires silent peers on every port. ServeAlso must be called
 * before Start, and Start publishes impl_ only once every socket is bound.
 */
#include "server/media/media_relay.h"

#include <array>
#include <asio.hpp>
#include <mutex>

namespace orv::server::media {

std::vector<std::uint16_t> DefaultMediaPorts() {
  std::vector<std::uint16_t> ports;
  // The bound is inclusive, so there are kPrivateCount + 1 private ports; the header's range of
  // 20000 to 20050 is 51 ports.
  for (int n = 0; n <= MediaPorts::kPrivateCount; ++n) {
    ports.push_back(static_cast<std::uint16_t>(MediaPorts::kPrivateBase + n));
  }
  for (auto p : MediaPorts::kPublic) ports.push_back(p);
  ports.push_back(MediaPorts::kBroadcast);
  return ports;
}

namespace {
constexpr std::size_t kMaxDatagram = 2048;     // RTP leaves the engine in packets of at most 1200 bytes
constexpr std::size_t kReceiveBuffer = 65536;  // larger datagrams are seen whole, and dropped
constexpr int kBatch = 64;                     // datagrams read in one go after a wake-up
}  // namespace

struct MediaRelay::Impl {
  // Each Port reuses one buffer, one sender endpoint and one output for every datagram. This works
  // because a single thread runs every handler and each port has one receive outstanding at a
  // time.
  struct Port {
    Port(asio::io_context& io, std::uint16_t mediaPort, bool broadcast, const MediaGrants& grants, RelayLimits limits)
        : socket(io), logic(mediaPort, broadcast, grants, limits) {}
    asio::ip::udp::socket socket;
    RelayPort logic;
    asio::ip::udp::endpoint from;
    std::array<std::uint8_t, kReceiveBuffer> buffer{};
    RelayOutput out;
  };

  asio::io_context io;
  asio::steady_timer expiry{io};
  // The ports are held by unique_ptr, so the Port references captured in handlers stay valid as
  // the vector grows.
  std::vector<std::unique_ptr<Port>> ports;
  std::thread thread;
  mutable std::mutex countersMutex;  // guards the ports' logic: Totals() reads it from other threads

  void Receive(Port& p) {
    p.socket.async_receive_from(asio::buffer(p.buffer), p.from, [this, &p](std::error_code ec, std::size_t n) {
      // A cancelled receive ends this port's loop without re-arming it. Any other error falls
      // through to the drain and the re-arm.
      if (ec == asio::error::operation_aborted) return;
      // Because the buffer is larger than kMaxDatagram, n shows a datagram's full size; a
      // 3000-byte datagram gives n = 3000 > 2048 and is skipped rather than relayed cut short.
      if (!ec && n <= kMaxDatagram && p.from.address().is_v4()) Handle(p, n);
      // What else is waiting is read at once, without a round through the
      // reactor for each datagram; a bounded batch keeps the ports fair.
      for (int i = 0; i < kBatch; ++i) {
        // This synchronous read returns at once because the socket is non-blocking; ec is set when
        // nothing is waiting.
        n = p.socket.receive_from(asio::buffer(p.buffer), p.from, 0, ec);
        if (ec) break;  // would block: nothing more waits
        if (n <= kMaxDatagram && p.from.address().is_v4()) Handle(p, n);
      }
      // The loop is re-armed once per wake-up, after at most 1 + kBatch = 65 datagrams, so the
      // other ports' handlers get their turn.
      Receive(p);
    });
  }

  void Handle(Port& p, std::size_t n) {
    // Only IPv4 senders get this far, so to_v4 is not called on another address family.
    const Endpoint from{p.from.address().to_v4().to_uint(), p.from.port()};
    const std::span<const std::uint8_t> d(p.buffer.data(), n);
    {
      // The lock covers only the logic. The sends below read p.buffer and p.out, which nothing
      // else writes until this handler returns.
      std::lock_guard lock(countersMutex);
      p.logic.OnDatagram(from, d, RelayPort::Clock::now(), p.out);
    }
    std::error_code ec;
    for (const Endpoint& to : p.out.forwardTo) {
      p.socket.send_to(asio::buffer(d.data(), d.size()), Peer(to), 0, ec);  // a full send buffer drops, as UDP does
    }
    for (const auto& [to, message] : p.out.messages) {
      p.socket.send_to(asio::buffer(message), Peer(to), 0, ec);
    }
  }

  static asio::ip::udp::endpoint Peer(Endpoint e) { return {asio::ip::address_v4(e.ip), e.port}; }

  void ArmExpiry() {
    // The timer re-arms itself after each tick; an error ends the chain.
    expiry.expires_after(std::chrono::seconds(1));
    expiry.async_wait([this](std::error_code ec) {
      if (ec) return;
      {
        std::lock_guard lock(countersMutex);
        for (auto& p : ports) p->logic.Expire(RelayPort::Clock::now());
      }
      ArmExpiry();
    });
  }
};

// grants is held by reference and the ServeAlso grants by pointer, so each of them must outlive
// the relay.
MediaRelay::MediaRelay(const MediaGrants& grants, MediaRelayOptions options, std::vector<std::uint16_t> mediaPorts)
    : grants_(grants), options_(std::move(options)), mediaPorts_(std::move(mediaPorts)) {}

MediaRelay::~MediaRelay() { Stop(); }

void MediaRelay::ServeAlso(const MediaGrants& grants, std::vector<std::uint16_t> mediaPorts) {
  // Start reads this list once, so ports added after it are not served.
  moreGrants_.emplace_back(&grants, std::move(mediaPorts));
}

std::vector<std::uint16_t> MediaRelay::ImCallPorts() {
  std::vector<std::uint16_t> ports;
  for (int n = 0; n < MediaPorts::kImCallCount; ++n)
    ports.push_back(static_cast<std::uint16_t>(MediaPorts::kImCallBase + n));
  return ports;
}

bool MediaRelay::Start(std::string* error) {
  if (impl_) return true;
  // The Impl is built locally and moved into impl_ only once every port is bound. On any failure
  // it is destroyed together with its sockets, and Stop, LocalPort and Totals still see no relay.
  auto impl = std::make_unique<Impl>();
  std::error_code ec;
  const auto address = asio::ip::make_address_v4(options_.bindAddress, ec);
  if (ec) {
    if (error) *error = "bad media relay address " + options_.bindAddress;
    return false;
  }
  std::vector<std::pair<const MediaGrants*, std::uint16_t>> served;
  for (std::uint16_t p : mediaPorts_) served.emplace_back(&grants_, p);
  for (const auto& [grants, ports] : moreGrants_)
    for (std::uint16_t p : ports) served.emplace_back(grants, p);
  for (const auto& [grants, mediaPort] : served) {
    // Only the broadcast port's RelayPort places its listeners in every room at once.
    auto port = std::make_unique<Impl::Port>(impl->io, mediaPort, mediaPort == MediaPorts::kBroadcast, *grants,
                                             options_.limits);
    // With ephemeral, every socket binds port 0. Its logic still keeps the media number, which
    // LocalPort looks up.
    const std::uint16_t bindPort = options_.ephemeral ? 0 : mediaPort;
    port->socket.open(asio::ip::udp::v4(), ec);
    if (!ec) port->socket.bind({address, bindPort}, ec);
    if (ec) {
      if (error) *error = "cannot bind media UDP " + options_.bindAddress + ":" + std::to_string(bindPort);
      return false;
    }
    // Bursts of video packets to many receivers need room on both sides.
    port->socket.set_option(asio::socket_base::receive_buffer_size(1 << 21), ec);
    port->socket.set_option(asio::socket_base::send_buffer_size(1 << 21), ec);
    port->socket.non_blocking(true, ec);
    impl->ports.push_back(std::move(port));
  }
  // The receives and the timer are armed before the thread starts, so io.run has work waiting and
  // does not return at once.
  for (auto& p : impl->ports) impl->Receive(*p);
  impl->ArmExpiry();
  impl->thread = std::thread([io = &impl->io] { io->run(); });
  impl_ = std::move(impl);
  return true;
}

void MediaRelay::Stop() {
  if (!impl_) return;
  // stop makes run return. Joining before the reset ensures no handler touches the Impl after it
  // is freed.
  impl_->io.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
  impl_.reset();
}

// Looks a port up by the media number its logic serves, not by the number it is bound to; the
// first match wins.
std::uint16_t MediaRelay::LocalPort(std::uint16_t mediaPort) const {
  if (!impl_) return 0;
  for (const auto& p : impl_->ports) {
    if (p->logic.MediaPort() == mediaPort) {
      std::error_code ec;
      auto ep = p->socket.local_endpoint(ec);
      return ec ? 0 : ep.port();
    }
  }
  return 0;
}

// The sums are taken under the same mutex the relay thread holds around each datagram and each
// sweep, so every read falls between updates.
MediaRelay::Counters MediaRelay::Totals() const {
  Counters c;
  if (!impl_) return c;
  std::lock_guard lock(impl_->countersMutex);
  for (const auto& p : impl_->ports) {
    c.forwarded += p->logic.Forwarded();
    c.refused += p->logic.Refused();
  }
  return c;
}

}  // namespace orv::server::media
