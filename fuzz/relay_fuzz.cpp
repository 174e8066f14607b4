// The media relay's decisions for one port, fed a sequence of datagrams from a
// handful of endpoints: every byte sequence must be handled, and a datagram is
// never sent back to where it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "server/media/relay_port.h"

namespace {

using orv::server::media::Endpoint;
using orv::server::media::RelayOutput;
using orv::server::media::RelayPort;

// Users 1 … 4 in rooms 1 and 2 on loopback; odd users hold the microphone.
class Grants : public orv::server::MediaGrants {
 public:
  std::optional<std::int32_t> RoomOfUser(std::int32_t u) const override {
    if (u < 1 || u > 4) return std::nullopt;
    return u % 2 + 1;
  }
  bool MayPublish(std::int32_t u, std::uint16_t) const override { return u % 2 == 1; }
  // User 4 may not watch user 2's stream: a private mic he was not let into.
  bool MayReceive(std::int32_t u, std::uint16_t, std::int32_t publisher) const override {
    return !(u == 4 && publisher == 2);
  }
  bool HoldsRoomSession(std::int32_t u, std::int32_t key, std::uint32_t ip) const override {
    return u >= 1 && u <= 4 && key == u && ip == 0x7F000001;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const Grants grants;
  RelayPort port(20003, false, grants);
  RelayOutput out;
  auto now = RelayPort::Clock::time_point{} + std::chrono::hours(1);
  // Records: [endpoint byte][length byte][datagram of that length] …
  std::size_t i = 0;
  while (i + 2 <= size) {
    const Endpoint from{data[i] & 0x80 ? 0x0A000001u : 0x7F000001u, static_cast<std::uint16_t>(1000 + (data[i] & 7))};
    const std::size_t n = std::min<std::size_t>(data[i + 1], size - i - 2);
    port.OnDatagram(from, std::span<const std::uint8_t>(data + i + 2, n), now, out);
    for (const Endpoint& to : out.forwardTo) {
      if (to == from) std::abort();
    }
    if (data[i] & 0x40) {
      now += std::chrono::milliseconds(700);
      port.Expire(now);
    }
    i += 2 + n;
  }
  return 0;
}
