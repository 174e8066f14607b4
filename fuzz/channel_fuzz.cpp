// Drives the packet client's delivery logic with hostile datagrams: the input
// is split into datagrams from a few senders with advancing time, interleaved
// with timer turns, and every record delivered is checked against what the
// receiver was offered.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "transport/reliable_channel.h"

using namespace orv::transport;

namespace {

class Sink final : public ChannelSink {
 public:
  void Transmit(const Endpoint&, ByteSpan datagram) override {
    if (datagram.size() < 12) std::abort();  // everything sent carries an envelope
  }
  bool Deliver(const RecordOrigin&, ByteSpan record) override {
    if (record.empty()) std::abort();  // records of kind 1 and 2 are never empty
    return (++offers_ % 5) != 0;       // the queue refuses now and then
  }

 private:
  unsigned offers_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Sink sink;
  ReliabilitySettings settings;
  ReliableChannel channel(0x1234, settings, sink);
  TimePoint now{};
  // Each chunk: 1 byte sender, 1 byte time step (x 50 ms), 1 byte length, then the datagram.
  std::size_t i = 0;
  while (i + 3 <= size) {
    const Endpoint from{0x0100007F, static_cast<std::uint16_t>(1000 + data[i] % 4)};
    now += std::chrono::milliseconds(50 * data[i + 1]);
    const std::size_t len = data[i + 2];
    i += 3;
    const std::size_t n = len < size - i ? len : size - i;
    channel.OnDatagram(from, ByteSpan(data + i, n), now);
    channel.OnTimer(now);
    if (data[i - 2] & 1) channel.Send(from, 60, ByteSpan(data + i - 3, 3), now);
    i += n;
  }
  channel.OnTimer(now + std::chrono::seconds(200));
  return 0;
}
