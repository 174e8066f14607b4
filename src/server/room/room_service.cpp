/*
 * Binds one UDP socket per stored room, or only the rooms listed in onlyRooms, and runs each
 * received record on a worker pool, keyed by source endpoint under a per-source quota. RoomCore's
 * handlers return an Outbox, and Deliver sends each entry through the socket of the room it names.
 * Records from the hall come in through FromHall and share the same pool and quota. A timer thread
 * sweeps the rooms and watches the maintenance setting every sweepInterval. Start sets everything
 * up; Stop tears it down in reverse order and also runs from the destructor.
 */
#include "server/room/room_service.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include "wire/record.h"
#include "wire/records/room.h"

namespace orv::server::room {
namespace {

bool IsPresence(const wire::Bytes& record) {
  return record.size() == wire::RoomPresence::kSize && wire::peekCmd(wire::view(record)) == wire::RoomPresence::kCmd;
}

}  // namespace

// quota_ is built from the member options_, not from the moved-from parameter.
RoomService::RoomService(RoomCore& core, Storage& storage, RoomServiceOptions options)
    : core_(core), storage_(storage), options_(std::move(options)), quota_(options_.perSource) {}

RoomService::~RoomService() { Stop(); }

bool RoomService::Start(std::string* error) {
  if (running_) return true;
  pool_ = std::make_unique<WorkerPool>(options_.workers, options_.queueCapacity);
  running_ = true;  // so that a failure below can Stop()
  std::vector<Room> served = storage_.Rooms().AllRooms();
  // Every listed id must exist in storage, otherwise Start fails. The rooms served are then
  // narrowed to the listed ones.
  if (!options_.onlyRooms.empty()) {
    for (std::int32_t id : options_.onlyRooms)
      if (std::none_of(served.begin(), served.end(), [id](const Room& r) { return r.roomId == id; })) {
        if (error) *error = "room " + std::to_string(id) + " is not in the database";
        Stop();
        return false;
      }
    std::erase_if(served, [this](const Room& r) {
      return std::find(options_.onlyRooms.begin(), options_.onlyRooms.end(), r.roomId) == options_.onlyRooms.end();
    });
  }
  // The room is copied by value so its port can be replaced with the port actually bound.
  for (Room room : served) {
    transport::PacketClientOptions o;
    o.bindAddress = options_.bindAddress;
    o.bindPort = options_.anyPorts ? 0 : room.port;
    o.reliability = options_.reliability;
    auto client = std::make_shared<transport::PackUdpClient>(o);
    const std::int32_t roomId = room.roomId;
    client->SetReceiveHandler(
        [this, roomId](std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length) {
          if (!data || length <= 0) return false;
          // The address is shifted 16 bits with the port below it. For example, 0x0A000001 with
          // port 5000 gives 0x0A0000011388.
          const std::uint64_t source = (std::uint64_t{address} << 16) | port;
          auto copy = std::make_shared<const wire::Bytes>(data, data + length);
          // A quota slot is taken per source and given back when the task ends or Submit refuses
          // it, so the quota counts only records in flight.
          bool queued = quota_.Take(source);
          if (queued) {
            queued = pool_->Submit(source, [this, roomId, address, port, source, copy] {
              Serve(roomId, Endpoint{address, port}, copy);
              quota_.Give(source);
            });
            if (!queued) quota_.Give(source);
          }
          // A presence the queues cannot take is counted here at once: it is
          // cheap, sent only once, and losing it would remove a member who
          // merely sent much.
          if (!queued && IsPresence(*copy)) {
            Serve(roomId, Endpoint{address, port}, copy);
            return true;
          }
          return queued;
        });
    client->SetActive(1);
    if (!client->IsActive()) {
      if (error)
        *error = "cannot bind UDP " + options_.bindAddress + ":" + std::to_string(o.bindPort) + " (room " +
                 std::to_string(roomId) + ")";
      // This client is not in sockets_ yet, so Stop would not clear its handler.
      client->SetReceiveHandler(nullptr);
      Stop();
      return false;
    }
    room.port = client->LocalPort();
    core_.AddRoom(room);
    sockets_[roomId] = std::move(client);
  }
  if (!presence_.Start(options_.bindAddress, options_.presencePort, error)) {
    Stop();
    return false;
  }
  // The setting is recorded now so the first tick does not announce an unchanged value.
  maintenanceSeen_ = storage_.Catalogue().Setting(kMaintenanceSetting);
  stopping_ = false;
  timer_ = std::thread([this] { Tick(); });
  return true;
}

// The timer stops first and handlers are cleared before the pool stops, so no new task arrives.
// Sockets are deactivated only after the pool has stopped.
void RoomService::Stop() {
  if (!running_) return;
  running_ = false;
  {
    std::lock_guard lock(timerMutex_);
    stopping_ = true;
  }
  timerWake_.notify_all();
  if (timer_.joinable()) timer_.join();
  presence_.Stop();
  for (auto& [id, s] : sockets_) s->SetReceiveHandler(nullptr);
  if (pool_) pool_->Stop();
  for (auto& [id, s] : sockets_) s->SetActive(0);
  sockets_.clear();
  pool_.reset();
}

std::uint16_t RoomService::RoomPort(std::int32_t roomId) const {
  auto it = sockets_.find(roomId);
  return it == sockets_.end() ? 0 : it->second->LocalPort();
}

// Zero marks low as unset. For example, ports 7001 and 7003 give {7001, 7003}, and no rooms gives
// {0, 0}.
std::pair<std::uint16_t, std::uint16_t> RoomService::PortRange() const {
  std::uint16_t low = 0, high = 0;
  for (const auto& [id, s] : sockets_) {
    const std::uint16_t p = s->LocalPort();
    low = low == 0 ? p : std::min(low, p);
    high = std::max(high, p);
  }
  return {low, high};
}

// An exception drops only this record; the worker goes on.
void RoomService::Serve(std::int32_t roomId, Endpoint from, std::shared_ptr<const wire::Bytes> data) {
  try {
    Deliver(core_.HandleRoomRecord(roomId, from, wire::ByteView(data->data(), data->size())));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvella-server: room request dropped: %s\n", e.what());
  }
}

// Returns false when not running, over quota or refused by the pool. recordId passes through to
// the core.
bool RoomService::FromHall(HallPort port, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  if (!running_) return false;
  const std::uint64_t source = (std::uint64_t{from.address} << 16) | from.port;
  if (!quota_.Take(source)) return false;
  auto copy = std::make_shared<const wire::Bytes>(data.begin(), data.end());
  const bool queued = pool_->Submit(source, [this, port, from, source, copy, recordId] {
    try {
      Deliver(core_.HandleHallRecord(port, from, wire::ByteView(copy->data(), copy->size()), recordId));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvella-server: room economy request dropped: %s\n", e.what());
    }
    quota_.Give(source);
  });
  if (!queued) quota_.Give(source);
  return queued;
}

void RoomService::Deliver(const Outbox& out) {
  for (const Delivery& d : out) {
    auto it = sockets_.find(d.viaRoom);
    // Deliveries for a room without a socket, or with no record, are skipped.
    if (it == sockets_.end() || !d.record) continue;
    it->second->Send(d.to.address, d.to.port, d.resendCount, d.record->data(),
                     static_cast<std::int32_t>(d.record->size()));
  }
}

void RoomService::SweepNow() { Deliver(core_.Sweep()); }

void RoomService::NotifyMaintenance() { Deliver(core_.MaintenanceNotice()); }

void RoomService::CheckMaintenanceRequest() {
  std::optional<std::string> now = storage_.Catalogue().Setting(kMaintenanceSetting);
  // Any change counts, including the setting appearing or disappearing.
  if (now == maintenanceSeen_) return;
  maintenanceSeen_ = std::move(now);
  NotifyMaintenance();
}

void RoomService::Tick() {
  std::unique_lock lock(timerMutex_);
  while (!stopping_) {
    timerWake_.wait_for(lock, options_.sweepInterval, [this] { return stopping_; });
    if (stopping_) break;
    // The lock is released during the work so that Stop can set stopping_ without waiting for a
    // sweep. Exceptions are logged and the loop goes on.
    lock.unlock();
    try {
      SweepNow();
      CheckMaintenanceRequest();
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvella-server: room timer: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace orv::server::room
