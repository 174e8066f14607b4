#pragma once
// What the room service knows about the rooms while they are served: who is
// in which room, at which endpoint, on which microphone, and the per-room
// state that lives only while the server runs (mic queue, kicks, pending
// private video requests). One mutex guards all of it (RoomCore).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <unordered_map>
#include <vector>

#include "server/storage/models.h"
#include "wire/records/common.h"
#include "wire/records/room_blocks.h"

namespace orv::server::room {

using Clock = std::chrono::steady_clock;

// A user's allowance of something that fans out: a burst, then a steady pace.
struct TokenBucket {
  double tokens = 0;
  Clock::time_point refilled{};

  void Fill(double burst, Clock::time_point now) {
    tokens = burst;
    refilled = now;
  }
  // Takes one token; false when the allowance is used up.
  bool Take(Clock::time_point now, double burst, double perSecond) {
    const double elapsed = std::chrono::duration<double>(now - refilled).count();
    refilled = now;
    tokens = std::min(burst, tokens + std::max(0.0, elapsed) * perSecond);
    if (tokens < 1) return false;
    tokens -= 1;
    return true;
  }
};

// Where a user's room client listens: the source of his 1001 and 1004.
struct Endpoint {
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;
  friend bool operator==(const Endpoint&, const Endpoint&) = default;
};

// User types from this one up count as VIP members for VIP-only private mics.
constexpr std::uint8_t kVipUserType = 10;

struct Member {
  std::int32_t userId = 0;
  std::int32_t key = 0;  // the session key of his room login
  bool guest = false;
  wire::TChatUserInfo info;  // as the user list shows him
  Endpoint endpoint;
  std::uint32_t boundAddress = 0;  // the session's address (network order)
  wire::MicState micState = wire::MicState::None;
  std::int16_t micIndex = wire::TUserRoomState::kNoMic;
  std::uint8_t mngFlag = 0;  // 1 owner or manager, 2 temporary manager
  bool hidden = false;
  std::int32_t privateMicKey = 0;  // the key of his confirm-kind private mic
  Clock::time_point lastPresence{};
  std::uint64_t arrival = 0;  // list order
  // His latest money requests: command and record id (see RoomCore::HandleHallRecord).
  std::deque<std::pair<std::int32_t, std::uint64_t>> moneyRequests;
  TokenBucket chat;         // chat, placards, private relays
  TokenBucket micRequests;  // taking a microphone or a place in the queue
  TokenBucket notices;      // site-wide gift notices

  std::uint8_t UserType() const { return info.userType; }
};

struct LiveRoom {
  static constexpr std::size_t kPublicMics = 3;
  static constexpr std::size_t kPrivateMics = 50;

  Room stored;  // the settings as last read or saved
  std::map<std::int32_t, Member> members;
  std::array<std::int32_t, kPublicMics> publicMics{};    // user on each, 0 free
  std::array<std::int32_t, kPrivateMics> privateMics{};  // owner of each, 0 free
  std::deque<std::int32_t> queue;                        // waiting for a public mic
  std::map<std::int32_t, Clock::time_point> kickedUntil;
  std::set<std::pair<std::int32_t, std::int32_t>> pendingVideo;  // (requester, owner)
  // Who may watch a confirm-kind private mic: (viewer, owner), until the owner
  // leaves or changes that mic, or the viewer leaves.
  std::set<std::pair<std::int32_t, std::int32_t>> videoGrants;

  Member* Find(std::int32_t userId) {
    auto it = members.find(userId);
    return it == members.end() ? nullptr : &it->second;
  }
};

// The site-wide broadcast microphone: one user at a time.
struct BroadcastHolder {
  std::int32_t userId = 0;
  std::string nick;
};

}  // namespace orv::server::room
