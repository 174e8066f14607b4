#pragma once
// What the media relay asks the room service: who may publish on a microphone
// port, and which room a user is in. The room service implements it; the relay
// only reads it, from its own thread, so implementations are thread-safe.
#include <cstdint>
#include <optional>

namespace orv::server {

// The media ports every room shares; rooms are kept apart by their users.
struct MediaPorts {
  static constexpr std::uint16_t kPrivateBase = 20000;  // private microphone n: kPrivateBase + n
  static constexpr int kPrivateCount = 50;
  static constexpr std::uint16_t kPublic[3] = {20101, 20102, 20103};
  static constexpr std::uint16_t kBroadcast = 20200;  // the site-wide broadcast microphone
  // One-to-one IM video: the IM service gives each accepted call two of these
  // (one per user and direction) and takes them back when the call ends.
  static constexpr std::uint16_t kImCallBase = 20300;
  static constexpr int kImCallCount = 100;
};

class MediaGrants {
 public:
  virtual ~MediaGrants() = default;
  // The room the user is in now, if any.
  virtual std::optional<std::int32_t> RoomOfUser(std::int32_t userId) const = 0;
  // Whether the user holds the microphone behind `mediaPort` in the room he is in
  // (a public or private microphone port), or the site-wide broadcast grant
  // (the broadcast port).
  virtual bool MayPublish(std::int32_t userId, std::uint16_t mediaPort) const = 0;
  // Whether the user may receive the stream `publisherId` sends on `mediaPort`:
  // always on public and broadcast ports; on a private microphone of the VIP
  // kind a VIP member, of the confirm kind a user the owner let in (his
  // answer or his video key). The publisher himself may always.
  virtual bool MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const = 0;
  // Whether `sessionKey` is the key of the user's session and that session is
  // bound to `ipv4` (host order): the proof that a media client acts for him.
  virtual bool HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const = 0;
  // Whether `imSessionKey` is the key of the user's IM session and that
  // session is bound to `ipv4` (host order): the proof of an IM call's media
  // client. Only the IM service's grants know IM sessions.
  virtual bool HoldsImCall(std::int32_t /*userId*/, std::int32_t /*imSessionKey*/, std::uint32_t /*ipv4*/) const {
    return false;
  }
};

}  // namespace orv::server
