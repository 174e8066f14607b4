#pragma once
// The media relay's questions (MediaGrants) across a site's processes.
//
// ServeGrants answers the questions on one subject from a MediaGrants of its
// process: each room process for each of its rooms
// (`orv.grants.room.<room>`, from RoomCore), the hall for the sessions
// (`orv.grants.hall`, from HallSessionGrants) and for the IM calls
// (`orv.grants.im`, from the IM's calls).
//
// BusMediaGrants asks them from the media role's process: who holds a room
// session and in which room the hall last admitted him come from the hall;
// whether he is in that room, holds its microphone or may watch a private
// one from the room's process. Every question waits for its answer (the
// relay asks at a hello, a subscription and every half second per stream);
// a question nobody answers within the timeout is answered no.
#include <chrono>
#include <memory>
#include <string>

#include "server/bus/bus.h"
#include "server/common/media_grants.h"
#include "server/common/session_table.h"

namespace orv::server::site {

namespace subjects {
inline constexpr const char* kHallGrants = "orv.grants.hall";
inline constexpr const char* kImGrants = "orv.grants.im";
std::string RoomGrants(std::int32_t roomId);
}  // namespace subjects

std::unique_ptr<bus::Subscription> ServeGrants(bus::Bus& bus, const std::string& subject, const MediaGrants& grants);

// The hall's sessions as grants: the room a session was last admitted to,
// and whether a key is the session's (at its address). Nothing is published.
class HallSessionGrants final : public MediaGrants {
 public:
  explicit HallSessionGrants(const SessionTable& sessions) : sessions_(sessions) {}
  std::optional<std::int32_t> RoomOfUser(std::int32_t userId) const override;
  bool MayPublish(std::int32_t, std::uint16_t) const override { return false; }
  bool MayReceive(std::int32_t, std::uint16_t, std::int32_t) const override { return false; }
  bool HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const override;

 private:
  const SessionTable& sessions_;
};

class BusMediaGrants final : public MediaGrants {
 public:
  enum class Of { Rooms, ImCalls };
  BusMediaGrants(bus::Bus& bus, Of of, std::chrono::milliseconds timeout = std::chrono::milliseconds(500))
      : bus_(bus), of_(of), timeout_(timeout) {}

  std::optional<std::int32_t> RoomOfUser(std::int32_t userId) const override;
  bool MayPublish(std::int32_t userId, std::uint16_t mediaPort) const override;
  bool MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const override;
  bool HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const override;
  bool HoldsImCall(std::int32_t userId, std::int32_t imSessionKey, std::uint32_t ipv4) const override;

 private:
  enum class Question : std::uint8_t { RoomOf = 1, Publish, Receive, RoomSession, ImCall };
  // The answer of whoever serves `subject`; 0 without one.
  std::int32_t Ask(const std::string& subject, Question q, std::int32_t userId, std::int32_t a, std::uint32_t b) const;
  // The room the hall last admitted the user to (0: none).
  std::int32_t AdmittedRoom(std::int32_t userId) const;

  friend std::unique_ptr<bus::Subscription> ServeGrants(bus::Bus&, const std::string&, const MediaGrants&);

  bus::Bus& bus_;
  Of of_;
  std::chrono::milliseconds timeout_;
};

}  // namespace orv::server::site
