#pragma once
// Types shared by the packet transport: endpoints, the clock and the tuning
// of acknowledgement, retransmission and reordering.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

namespace orv::transport {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;
using ByteSpan = std::span<const std::uint8_t>;

// An IPv4 address and port. The address is kept in network byte order (as in
// in_addr.s_addr and as the records carry it); the port in host order.
struct Endpoint {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// Which record a delivery is: its sender (address, port, nonce) and its
// sequence number (0 for a record that wanted no acknowledgement). A sender
// numbers its records per destination, so (nonce, sequence) names one
// record to one destination: a receiver that keeps them can tell a
// retransmitted record from a new one even after the transport forgot the
// sender.
struct RecordOrigin {
  Endpoint from;
  std::uint32_t nonce = 0;
  std::uint32_t sequence = 0;
};

struct EndpointHash {
  std::size_t operator()(const Endpoint& e) const noexcept {
    return std::hash<std::uint64_t>{}((std::uint64_t{e.address} << 16) | e.port);
  }
};

// Told once whether a record that wanted acknowledgement got it (true) or was
// given up (false: out of transmissions, too old, beyond the bounds, or the
// client stopped). Runs on the thread that drives the channel.
using DeliveryOutcome = std::function<void(bool acknowledged)>;

// Timing and bounds of the reliable delivery. The defaults are the ones the
// program runs with; tests and benchmarks shorten the timings.
struct ReliabilitySettings {
  // Retransmission of a record that wants an acknowledgement: first after
  // `firstResend`, the wait doubling up to `maxResend`, never after
  // `giveUpAfter` has passed since the first transmission.
  std::chrono::milliseconds firstResend{200};
  std::chrono::milliseconds maxResend{2000};
  std::chrono::milliseconds giveUpAfter{120'000};
  // A missing record that holds back later ones is skipped after this.
  std::chrono::milliseconds gapSkip{3000};
  // A record the receiver refused (its queue was full) keeps its place this
  // long, so that its retransmission usually comes in order; then the records
  // behind it go on and it is handed over late. Repeated refusals of the same
  // record do not lengthen the wait.
  std::chrono::milliseconds refusedWait{500};
  // Receive state of a sender is kept this long after its last datagram
  // (at least three minutes are needed), unless more than `maxPeers` senders
  // crowd it out earlier. A forgotten sender that goes on talking may have
  // its next record held back for one gap wait, so the state is kept for
  // half an hour: a sender takes a few hundred bytes.
  std::chrono::milliseconds peerLife{1'800'000};
  std::size_t maxPeers = 16384;
  // Senders (ports and nonces) of one address: a new one beyond this makes
  // the address forget its own least recently heard sender, never another
  // address's. Many users may share an address (a café's NAT).
  std::size_t maxPeersPerAddress = 256;
  // Sequence numbers remembered behind the next expected one, and the reach
  // of the reorder buffer ahead of it (rounded up to a power of two).
  std::uint32_t window = 1024;
  // Bytes held in all reorder buffers together.
  std::size_t maxHeldBytes = std::size_t{16} << 20;
  // Records waiting for acknowledgement; beyond either bound the oldest is
  // given up.
  std::size_t maxOutstanding = 16384;
  std::size_t maxOutstandingBytes = std::size_t{64} << 20;
};

}  // namespace orv::transport
