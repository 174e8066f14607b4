// Feeds every input to the room service's logic as a record of one of three
// users in a room (their ids, keys and room written into it, so that the
// input reaches the handlers behind the session checks), then checks that
// no delivery carries a session key where relayed records hold the sender's.
#include <arpa/inet.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "record_fields.h"
#include "server/room/room_core.h"
#include "wire/bytes.h"

namespace {

using namespace orv::server;
using room::Endpoint;

constexpr std::int32_t kRoom = 301;
constexpr std::int32_t kUsers[] = {10000, 10001, 10004};

struct World {
  World() {
    StorageOptions o;
    o.path = ":memory:";
    o.hashCost = HashCost::Minimal;
    storage = std::make_unique<Storage>(o);
    room::RoomConfig c;
    c.clock = [this] { return now; };
    core = std::make_unique<room::RoomCore>(*storage, sessions, presence, c);
    core->AddRoom(*storage->Rooms().Find(kRoom));
    for (std::size_t i = 0; i < 3; ++i) {
      const auto s = sessions.OpenAccount(kUsers[i], inet_addr("127.0.0.1"));
      keys[i] = s->key;
      sessions.MarkAdmitted(kUsers[i], s->key, kRoom);
    }
  }
  Endpoint At(std::size_t i) const { return Endpoint{inet_addr("127.0.0.1"), static_cast<std::uint16_t>(5000 + i)}; }
  // Back in the room (a kick's refusal is waited out on the injected clock).
  void Rejoin(std::size_t i) {
    if (core->MemberOf(kRoom, kUsers[i])) return;
    now += std::chrono::minutes(11);
    orv::wire::Bytes login(20, 0);
    const std::int32_t head[5] = {1001, 1, kRoom, kUsers[i], keys[i]};
    std::memcpy(login.data(), head, 20);
    core->HandleRoomRecord(kRoom, At(i), orv::wire::view(login));
  }

  std::unique_ptr<Storage> storage;
  SessionTable sessions;
  RoomPresence presence;
  room::Clock::time_point now = room::Clock::now();
  std::unique_ptr<room::RoomCore> core;
  std::int32_t keys[3] = {};
};

using orv::fuzzing::Get;
using orv::fuzzing::Put;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static World world;
  if (size < 12) return 0;
  const std::size_t who = size % 3;
  world.Rejoin(who);
  orv::wire::Bytes record(data, data + size);
  const std::int32_t cmd = Get(record, 0);
  Put(record, 8, kRoom);
  // The sender block where each record keeps it.
  const std::size_t userAt = cmd == 1051 ? 13 : cmd == 5010 ? 16 : 12;
  Put(record, userAt, kUsers[who]);
  Put(record, userAt + 4, world.keys[who]);
  room::Outbox out;
  if (room::RoomCore::IsRoomEconomyCommand(room::HallPort::Hall, cmd))
    out = world.core->HandleHallRecord(room::HallPort::Hall, world.At(who), orv::wire::view(record));
  else if (room::RoomCore::IsRoomEconomyCommand(room::HallPort::Aux, cmd))
    out = world.core->HandleHallRecord(room::HallPort::Aux, world.At(who), orv::wire::view(record));
  else
    out = world.core->HandleRoomRecord(kRoom, world.At(who), orv::wire::view(record));
  for (const room::Delivery& d : out) {
    const orv::wire::Bytes& r = *d.record;
    const std::int32_t c = Get(r, 0);
    const std::size_t keyAt = c == 1051 ? 17 : c == 5010 ? 20 : 16;
    const bool relayed = c == 1042 || c == 1047 || c == 1051 || c == 2133 || c == 5010 || c == 951;
    if (relayed && Get(r, keyAt) != 0) std::abort();
  }
  if (size % 7 == 0) {
    world.now += std::chrono::seconds(31);
    world.core->Sweep();
  }
  return 0;
}
