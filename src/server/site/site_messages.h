#pragma once
// What the processes of one site tell each other on the bus: the subjects
// and the messages, each with its encoder and a decoder that refuses a
// message of the wrong length. Numbers are little-endian, addresses in
// network order as in the records.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "server/common/session_table.h"
#include "wire/bytes.h"

namespace orv::server::site {

// A room process says every second which rooms it serves; a process not
// heard for the liveness time is taken for dead: its rooms leave the counts
// and the hall admits nobody to them until one serves them again.
inline constexpr std::chrono::milliseconds kHeartbeatInterval{1000};
inline constexpr std::chrono::milliseconds kLiveness{3000};
// How long the hall waits for the room's process to take an admission.
inline constexpr std::chrono::milliseconds kAdmitTimeout{2000};

namespace subjects {
// Request: the hall's admission of a session to the room (answered by the
// process serving it).
std::string Admit(std::int32_t roomId);
// The room economy's records that reached the hall's ports, for the process
// of the sender's room.
std::string HallRecord(std::int32_t roomId);
inline constexpr const char* kSiteNotice = "orv.site.notice";      // a record for every room
inline constexpr const char* kEntered = "orv.site.entered";        // a user arrived in a room
inline constexpr const char* kSessionEnded = "orv.session.ended";  // the hall ended a session
inline constexpr const char* kHeartbeat = "orv.rooms.heartbeat";   // which rooms a process serves
// Request: a room process asks the hall for the site's broadcast mic (an
// Entered message without key); the hall answers one byte, 1 granted.
inline constexpr const char* kClaimBroadcast = "orv.broadcast.claim";
inline constexpr const char* kBroadcastReleased = "orv.broadcast.released";  // a SessionEnded without key
inline constexpr const char* kBroadcastSubjects = "orv.broadcast.*";         // both of the above
// A room process's members, every half minute: their hall sessions are in use.
inline constexpr const char* kSessionsActive = "orv.session.active";
}  // namespace subjects

// The session as the hall admitted it (what the room's checks need).
wire::Bytes EncodeAdmission(const Session& s);
std::optional<Session> DecodeAdmission(wire::ByteView b);

// Where the room's process serves it; `taken` false: it could not take the
// session (its table is full).
struct AdmissionAnswer {
  bool taken = false;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
};
wire::Bytes EncodeAdmissionAnswer(const AdmissionAnswer& a);
std::optional<AdmissionAnswer> DecodeAdmissionAnswer(wire::ByteView b);

// A record of the room economy as it reached the hall or auxiliary port.
struct HallRecordMessage {
  bool aux = false;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::uint64_t recordId = 0;
  wire::Bytes record;
};
wire::Bytes EncodeHallRecord(const HallRecordMessage& m);
std::optional<HallRecordMessage> DecodeHallRecord(wire::ByteView b);

struct SiteNotice {
  bool stampEach = false;
  wire::Bytes record;
};
wire::Bytes EncodeSiteNotice(const SiteNotice& n);
std::optional<SiteNotice> DecodeSiteNotice(wire::ByteView b);

struct Entered {
  std::int32_t userId = 0;
  std::int32_t key = 0;
  std::int32_t roomId = 0;
};
wire::Bytes EncodeEntered(const Entered& e);
std::optional<Entered> DecodeEntered(wire::ByteView b);

struct SessionEnded {
  std::int32_t userId = 0;
  std::int32_t key = 0;
};
wire::Bytes EncodeSessionEnded(const SessionEnded& e);
std::optional<SessionEnded> DecodeSessionEnded(wire::ByteView b);

// Users and their session keys, at most kMaxActivePerMessage per message.
inline constexpr std::size_t kMaxActivePerMessage = 8192;
wire::Bytes EncodeActive(const std::vector<std::pair<std::int32_t, std::int32_t>>& sessions);
std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> DecodeActive(wire::ByteView b);

struct ServedRoom {
  std::int32_t roomId = 0;
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  std::int32_t online = 0;
  friend bool operator==(const ServedRoom&, const ServedRoom&) = default;
};
// One room process's rooms; none: it stops.
struct Heartbeat {
  std::uint64_t instance = 0;  // random per process start
  std::vector<ServedRoom> rooms;
};
inline constexpr std::size_t kMaxRoomsPerProcess = 65535;
wire::Bytes EncodeHeartbeat(const Heartbeat& h);
std::optional<Heartbeat> DecodeHeartbeat(wire::ByteView b);

}  // namespace orv::server::site
