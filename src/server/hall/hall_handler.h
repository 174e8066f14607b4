#pragma once
// The hall service's answers: one request in, at most one answer out, to be
// sent back to the request's source. Requests of a wrong length, of an
// unknown command, on the wrong socket or outside a session get nothing and
// change nothing. The room economy's records that reach the hall and
// auxiliary ports are the room service's (the hall service hands them over
// before they are queued here).
//
// The probe, the login and the registration come from sources nobody has
// verified yet: they are answered once, without acknowledgement or
// retransmission (a lost answer is asked for again by the client).
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <utility>

#include "server/common/login_guard.h"
#include "server/common/room_presence.h"
#include "server/common/session_table.h"
#include "server/storage/storage.h"
#include "wire/bytes.h"
#include "wire/records/common.h"

namespace orv::server {

enum class HallSocket { Probe, Hall, Aux };

struct HallRequest {
  HallSocket socket = HallSocket::Hall;
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;
  wire::ByteView data;
};

struct HallReply {
  wire::Bytes record;
  std::int32_t resendCount = 0;
};

struct HallConfig {
  std::int32_t serverId = 1;
  // The room service's address in the room records, network order.
  std::uint32_t roomServerAddress = 0;
  // Answers change what the user sees: they ask for acknowledgement.
  std::int32_t answerResendCount = 60;
  // New accounts per source address and minute.
  int registrationsPerMinute = 30;
  // The current local time as a day count; empty: the system clock.
  std::function<double()> localTime;
  // The port a room is served on when it is not the stored one (0: stored).
  std::function<std::uint16_t(std::int32_t roomId)> servedRoomPort;
  LoginLimits logins;
  LoginGuard::Now clock;  // empty: the steady clock (login back-off)
  // A site on several processes: carries an admission (the session as
  // admitted to `roomId`) to the process serving the room before 912 goes
  // out, and says where that process serves it (address in network order,
  // port); nullopt: nobody serves the room now (refused as not open).
  std::function<std::optional<std::pair<std::uint32_t, std::uint16_t>>(const Session& admitted, std::int32_t roomId)>
      admit;
  // A site on several processes: the address a room is served at (0: `roomServerAddress`).
  std::function<std::uint32_t(std::int32_t roomId)> servedRoomAddress;
};

class HallHandler {
 public:
  HallHandler(Storage& storage, SessionTable& sessions, const RoomPresence& presence, HallConfig config);

  // The hall and auxiliary ports the probe answer announces (known once the
  // sockets are bound).
  void SetAnnouncedPorts(std::uint16_t hallPort, std::uint16_t auxPort);

  // Whether a login (903) from this address may be queued now; the service
  // asks before a login reaches the workers.
  bool AdmitLogin(std::uint32_t address) { return logins_.TakeAttempt(address); }

  // May throw on a failing database; the caller drops the request then.
  std::optional<HallReply> Handle(const HallRequest& request);

 private:
  std::optional<HallReply> Probe(const HallRequest& q);
  std::optional<HallReply> Login(const HallRequest& q);
  std::optional<HallReply> Register(const HallRequest& q);
  std::optional<HallReply> ChangePassword(const HallRequest& q, const Session& s);
  std::optional<HallReply> SaveUserInfo(const HallRequest& q, const Session& s);
  std::optional<HallReply> LookUpRoom(const HallRequest& q, const Session& s);
  std::optional<HallReply> EnterRoom(const HallRequest& q, const Session& s);
  std::optional<HallReply> MngRights();
  std::optional<HallReply> RoomRights();
  std::optional<HallReply> GiftList();

  HallReply Answer(wire::Bytes record, std::int32_t roomId = 0) const;
  // An answer to a source nobody has verified: sent once.
  static HallReply Unverified(HallReply reply);
  bool RegistrationAllowed(std::uint32_t address);
  bool SeesRoomPassword(const Room& room, const Session& s, std::uint8_t userType);
  double Now() const;
  wire::TRoomInfo ServedRecord(const Room& room, bool showPassword) const;

  Storage& storage_;
  SessionTable& sessions_;
  const RoomPresence& presence_;
  HallConfig config_;
  std::atomic<std::uint16_t> hallPort_{0};
  std::atomic<std::uint16_t> auxPort_{0};
  LoginGuard logins_;

  struct Window {
    std::int64_t minute = 0;
    int count = 0;
  };
  std::mutex registrationMutex_;
  std::unordered_map<std::uint32_t, Window> registrations_;
};

}  // namespace orv::server
