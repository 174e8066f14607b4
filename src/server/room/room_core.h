#pragma once
// The room service's logic: one record in, the records it causes out (to be
// sent from the socket of the room they belong to). Sockets, threads and
// timers live in RoomService; this class is driven directly by unit tests.
//
// Every request is checked against the sender's room login (session key and
// bound address); records that fail a check, have a wrong length or come to
// the wrong room change nothing and are answered by nothing.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <unordered_map>
#include <vector>

#include "server/common/media_grants.h"
#include "server/common/room_presence.h"
#include "server/common/session_table.h"
#include "server/room/room_state.h"
#include "server/storage/storage.h"
#include "wire/bytes.h"

namespace orv::server::room {

// One record to send: from the socket of `viaRoom` to `to`.
// The room right to see users' addresses (user lists, address-ban notices).
inline constexpr std::uint8_t kViewAddressRight = 17;

struct Delivery {
  std::int32_t viaRoom = 0;
  Endpoint to;
  std::shared_ptr<const wire::Bytes> record;
  std::int32_t resendCount = 0;
};
using Outbox = std::vector<Delivery>;

struct RoomConfig {
  std::int32_t serverId = 1;
  std::uint32_t mediaAddress = 0;  // network order: written into the mic tables
  // Records that change what a user sees ask for acknowledgement.
  std::int32_t resendCount = 60;
  std::chrono::seconds presenceTimeout{30};
  std::chrono::seconds kickRefusal{600};
  // How long a ban by the room's staff keeps a user or address out of the room.
  double roomBanDays = 1;
  // A user's chat: a burst of this many records, then this many per second.
  double chatBurst = 10;
  double chatPerSecond = 4;
  // Taking a microphone (each change goes to the whole room): a burst, then this pace.
  double micBurst = 5;
  double micPerSecond = 0.5;
  // A user's gifts announced to every room: a burst, then this pace (the
  // gifts beyond it are given and shown in their room only).
  double noticeBurst = 5;
  double noticePerSecond = 0.2;
  // Gifts whose value reaches this many gold coins also go to the second runway.
  std::int64_t bigGiftGold = 1000;
  // Points per gold coin in the points exchange.
  std::int32_t pointsPerGold = 10;
  std::function<Clock::time_point()> clock;  // empty: the steady clock
  std::function<double()> localTime;         // empty: the local time as a day count
  // A site on several processes. What goes to every room (the loudspeaker,
  // the gift runways, the broadcast mic's state) is handed here for every
  // room process, this one included, which gets it back through
  // RoomCore::FromSite; `stampEach`: each receiver's room goes into the
  // header. Empty: straight to this process's rooms. Called with the room
  // state locked: only cheap work.
  std::function<void(const wire::Bytes& record, bool stampEach)> toSite;
  // A user arrived in a room of this process: the other processes let him
  // go from theirs (one room at a time). Called with the room state locked.
  std::function<void(std::int32_t userId, std::int32_t key, std::int32_t roomId)> entered;
  // A site on several processes: the broadcast microphone has one holder in
  // the whole site. Asked (without the room state locked) before it is
  // granted: true when the site lets this user have it; told when he gives
  // it up (with the room state locked: only cheap work).
  std::function<bool(std::int32_t userId, std::int32_t roomId)> claimBroadcast;
  std::function<void(std::int32_t userId)> releasedBroadcast;
};

enum class HallPort { Hall, Aux };

class RoomCore final : public MediaGrants {
 public:
  RoomCore(Storage& storage, SessionTable& sessions, RoomPresence& presence, RoomConfig config);

  // Serves this room (its stored record); the rooms' ports are the service's.
  void AddRoom(const Room& room);

  // A record that arrived at the port of room `portRoom`.
  Outbox HandleRoomRecord(std::int32_t portRoom, Endpoint from, wire::ByteView data);
  // A record of the room economy that arrived at the hall or auxiliary port
  // (941, 951, 953, 5010, 6001, 6003 at the hall port; 5003 at the aux port).
  // `recordId` (the transport's sender nonce and sequence number, 0 when the
  // record wanted no acknowledgement) tells a retransmitted money request
  // from a new one: the same id is charged once.
  Outbox HandleHallRecord(HallPort port, Endpoint from, wire::ByteView data, std::uint64_t recordId = 0);
  // Whether the hall should hand this command to the room service.
  static bool IsRoomEconomyCommand(HallPort port, std::int32_t cmd);

  // Removes the users whose presence stopped; their rooms hear 1014.
  Outbox Sweep();
  // The maintenance notice 917 to every user in every room.
  Outbox MaintenanceNotice();

  // A site on several processes: a record for every room, from a room
  // process (see RoomConfig::toSite), to this process's rooms.
  Outbox FromSite(wire::ByteView record, bool stampEach);
  // A site on several processes: the user arrived in `roomId` of another
  // process; he leaves the room he was in here (its users hear 1014).
  // True when he was in one.
  bool LeaveForElsewhere(Outbox& out, std::int32_t userId, std::int32_t roomId);
  // The rooms served here.
  std::vector<std::int32_t> RoomIds() const;
  // Every member's user id and session key (a site's hall counts them active).
  std::vector<std::pair<std::int32_t, std::int32_t>> MemberSessions() const;

  // MediaGrants
  std::optional<std::int32_t> RoomOfUser(std::int32_t userId) const override;
  bool MayPublish(std::int32_t userId, std::uint16_t mediaPort) const override;
  bool MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const override;
  bool HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const override;

  // For tests and the server's summary.
  std::int32_t Online(std::int32_t roomId) const;
  std::optional<Member> MemberOf(std::int32_t roomId, std::int32_t userId) const;
  std::vector<std::int32_t> QueueOf(std::int32_t roomId) const;

 private:
  friend struct CoreAccess;
  using Lock = std::unique_lock<std::mutex>;

  // Room login and presence (room_login.cpp).
  void Login(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Leave(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Presence(std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Hide(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  // Chat, placard, private relay (room_chat.cpp).
  void Chat(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Placard(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Relay(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  // Microphones and private video (room_mics.cpp), the broadcast mic (room_broadcast.cpp).
  void MicRequest(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void VideoRequest(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void VideoAnswer(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void BroadcastRequest(Outbox& out, Endpoint from, wire::ByteView data);
  void BroadcastRelease(Outbox& out, Endpoint from, wire::ByteView data);
  // Management and settings (room_manage.cpp, room_settings.cpp).
  void Manage(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void LiftBan(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void SaveSettings(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Announcements(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void SaveAnnouncements(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void Lists(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void SaveLists(Outbox& out, std::int32_t roomId, Endpoint from, wire::ByteView data);
  void SaveRoomSettings(Outbox& out, std::int32_t roomId, std::int32_t senderId, const Room& next);
  bool MayEditLists(const Member& m, const Room& room) const;
  // The economy (room_economy.cpp).
  void GiveGift(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId);
  void Dice(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId);
  void ExchangePoints(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId);
  void ExchangeGold(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId);
  void Loudspeaker(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId);
  // False when the member's money request `recordId` was seen before (a
  // retransmission the transport no longer recognised); remembers it. The
  // gift comes to the auxiliary port, the others to the hall port, each
  // port with its own numbering: the command keeps them apart.
  static bool FirstMoneyRequest(Member& m, std::int32_t cmd, std::uint64_t recordId);

  // --- helpers, called with the lock held (room_core.cpp) ---
  LiveRoom* RoomById(std::int32_t roomId);
  // The member of `room` whose login this is: key and bound address match.
  Member* Sender(LiveRoom& room, std::int32_t userId, std::int32_t key, std::uint32_t address);
  // A user's room for a request of the hall or aux port: his session must
  // check and he must be in a room with that session.
  std::pair<LiveRoom*, Member*> Locate(std::int32_t userId, std::int32_t key, std::uint32_t address);
  wire::Bytes Stamp(wire::Bytes record, std::int32_t roomId) const;
  void Send(Outbox& out, std::int32_t roomId, const Member& to, std::shared_ptr<const wire::Bytes> record) const;
  void Send(Outbox& out, std::int32_t roomId, const Member& to, wire::Bytes record) const;
  // To every member of the room but `except` (0: nobody left out).
  void ToRoom(Outbox& out, LiveRoom& room, wire::Bytes record, std::int32_t except = 0) const;
  // To every member of the room but `except`: `withAddresses` to those with
  // the right to view addresses and to `addressOwner` (whose address it is),
  // `withoutAddresses` to the others.
  void ToRoomByAddressRight(Outbox& out, LiveRoom& room, wire::Bytes withAddresses, wire::Bytes withoutAddresses,
                            std::int32_t except, std::int32_t addressOwner) const;
  bool SeesAddresses(const Member& m) const;
  // To every member of every room of the site; the header's RoomId is each
  // receiver's room.
  void ToEveryRoom(Outbox& out, const wire::Bytes& record);
  // The same, to this process's rooms only.
  void ToEveryLocalRoom(Outbox& out, const wire::Bytes& record);
  void ToEveryLocalRoomAsIs(Outbox& out, const std::shared_ptr<const wire::Bytes>& record);
  // To every member of every room, the header as it stands.
  void ToEveryRoomAsIs(Outbox& out, std::shared_ptr<const wire::Bytes> record);
  // Sends to a user wherever he is now (nothing when he left every room).
  void ToUser(Outbox& out, std::int32_t userId, wire::Bytes record);
  void StateChanged(Outbox& out, LiveRoom& room, const Member& m) const;
  void MicListChanged(Outbox& out, LiveRoom& room) const;
  // Moves the head of the queue onto every free public mic.
  void FillPublicMics(Outbox& out, LiveRoom& room);
  // Takes the member off any mic and out of the queue; true when something changed.
  bool ReleaseMic(LiveRoom& room, Member& m);
  // Removes a member; the room hears 1014 (and the mic changes).
  void RemoveMember(Outbox& out, LiveRoom& room, std::int32_t userId);
  void ReleaseBroadcastOf(Outbox& out, std::int32_t userId);
  bool HasRoomRight(const Member& m, std::uint8_t operation) const;
  bool HasMngRight(const Member& actor, const Member& target, std::uint8_t operation) const;
  Clock::time_point Now() const;
  double LocalTime() const;

  Storage& storage_;
  SessionTable& sessions_;
  RoomPresence& presence_;
  RoomConfig config_;
  std::vector<RoomRight> roomRights_;
  std::vector<MngRight> mngRights_;
  UserTypeOrder typeOrder_{};

  mutable std::mutex mutex_;
  std::unordered_map<std::int32_t, LiveRoom> rooms_;
  std::unordered_map<std::int32_t, std::int32_t> roomOfUser_;
  BroadcastHolder broadcast_;
  std::uint64_t arrivals_ = 0;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace orv::server::room
