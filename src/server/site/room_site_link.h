#pragma once
// A room process's side of a site on several processes: takes the hall's
// admissions to its rooms into its copy of the sessions (and answers where
// it serves the room), the room economy's records the hall hands on, the
// records for every room, other processes' arrivals (a user is in one room
// at a time) and the hall's ended sessions; says every second which rooms
// it serves and how full they are, and at its end that it serves none.
//
// Its copy of the sessions holds only users admitted here, replaced by each
// newer admission of the same user, dropped when the hall ends the session,
// when the user arrives in another process's room, or when unused for
// kReplicaIdle (a member's presence uses it every few seconds); the table's
// own bounds (the hall's) hold too.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "server/bus/bus.h"
#include "server/common/room_presence.h"
#include "server/common/session_table.h"
#include "server/room/room_core.h"
#include "server/room/room_service.h"
#include "server/site/site_messages.h"

namespace orv::server::site {

inline constexpr std::chrono::seconds kReplicaIdle{120};
// How often the members' sessions are said to be in use (well within the
// hall's two minutes before an idle guest may be pushed out).
inline constexpr std::chrono::seconds kActiveInterval{30};

class RoomSiteLink {
 public:
  // The service must be started (its ports are announced).
  RoomSiteLink(bus::Bus& bus, room::RoomCore& core, room::RoomService& service, SessionTable& replicas,
               const RoomPresence& presence, std::uint32_t advertisedAddress,
               std::chrono::milliseconds heartbeat = kHeartbeatInterval);
  ~RoomSiteLink();
  RoomSiteLink(const RoomSiteLink&) = delete;
  RoomSiteLink& operator=(const RoomSiteLink&) = delete;

 private:
  std::optional<wire::Bytes> TakeAdmission(std::int32_t roomId, wire::ByteView payload);
  Heartbeat Beat(bool stopping) const;
  void Run();

  bus::Bus& bus_;
  room::RoomCore& core_;
  room::RoomService& service_;
  SessionTable& replicas_;
  const RoomPresence& presence_;
  std::uint32_t address_;
  std::chrono::milliseconds heartbeat_;
  std::uint64_t instance_;
  std::vector<std::int32_t> rooms_;
  std::set<std::uint64_t> contenders_;  // processes already warned of (bounded)
  std::vector<std::unique_ptr<bus::Subscription>> subscriptions_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  std::thread beat_;
};

// RoomConfig::toSite and RoomConfig::entered of a room process.
void PublishSiteNotice(bus::Bus& bus, const wire::Bytes& record, bool stampEach);
void PublishEntered(bus::Bus& bus, std::int32_t userId, std::int32_t key, std::int32_t roomId);
// RoomConfig::claimBroadcast and RoomConfig::releasedBroadcast: the hall decides.
bool ClaimBroadcast(bus::Bus& bus, std::int32_t userId, std::int32_t roomId);
void PublishBroadcastReleased(bus::Bus& bus, std::int32_t userId);

}  // namespace orv::server::site
