// Feeds every input to the IM service's logic as a record of one of three
// users on line (their ids and session keys written into it, so that the
// input reaches the handlers behind the session checks), reports random
// delivery outcomes, and checks that no record for another user carries a
// session key and that nothing goes to a source outside the sessions.
#include <arpa/inet.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "record_fields.h"
#include "server/im/im_handler.h"
#include "server/media/media_relay.h"
#include "wire/bytes.h"

namespace {

using namespace orv::server;

constexpr std::int32_t kUsers[] = {10001, 10002, 10004};  // demo friends of each other

struct World {
  World() {
    StorageOptions o;
    o.path = ":memory:";
    o.hashCost = HashCost::Minimal;
    storage = std::make_unique<Storage>(o);
    handler = std::make_unique<im::ImHandler>(*storage, im::ImConfig{}, media::MediaRelay::ImCallPorts(),
                                              [this] { return now; });
    for (std::size_t i = 0; i < 3; ++i) LogIn(i);
  }
  std::uint16_t PortOf(std::size_t i) const { return static_cast<std::uint16_t>(5000 + i); }
  void LogIn(std::size_t i) {
    im::ImUser u;
    u.userId = kUsers[i];
    u.address = inet_addr("127.0.0.1");
    u.port = PortOf(i);
    const auto s = handler->Sessions().Open(u, now);
    keys[i] = s->key;
    handler->Sessions().MarkBacklogSent(kUsers[i], s->key);
  }

  std::unique_ptr<Storage> storage;
  im::Clock::time_point now = im::Clock::now();
  std::unique_ptr<im::ImHandler> handler;
  std::int32_t keys[3] = {};
};

using orv::fuzzing::Get;
using orv::fuzzing::Put;

void Check(const std::vector<im::ImReply>& out, const World& world, std::set<std::uint64_t>& tracks) {
  for (const im::ImReply& r : out) {
    const std::int32_t c = Get(r.record, 0);
    const std::size_t keyAt = c == 2031 ? 32 : 12;
    const bool relayed = c == 4010 || c == 2031 || c == 2032 || c == 4301 || c == 4302 || c == 4303;
    if (relayed && Get(r.record, keyAt) != 0) std::abort();
    if (r.port < world.PortOf(0) || r.port > world.PortOf(2)) std::abort();
    if (r.track != 0) tracks.insert(r.track);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  static std::set<std::uint64_t> tracks;
  if (size < 16) return 0;
  const std::size_t who = size % 3;
  if (!world.handler->Sessions().Find(kUsers[who])) world.LogIn(who);
  orv::wire::Bytes record(data, data + size);
  const std::int32_t cmd = Get(record, 0);
  Put(record, 8, kUsers[who]);
  Put(record, cmd == 2031 ? 32 : 12, world.keys[who]);
  const im::ImRequest q{inet_addr("127.0.0.1"), world.PortOf(who), orv::wire::view(record), size % 5 == 0 ? 0 : size};
  Check(world.handler->Handle(q), world, tracks);
  // Some deliveries end, acknowledged or not.
  if (!tracks.empty() && size % 2 == 0) {
    const std::uint64_t t = *tracks.begin();
    tracks.erase(tracks.begin());
    Check(world.handler->Delivered(t, data[0] % 2 == 0), world, tracks);
  }
  if (size % 7 == 0) {
    world.now += std::chrono::seconds(61);
    Check(world.handler->Expire(), world, tracks);
  }
  return 0;
}
