#pragma once
// Microphones: the mic list and queue, mic requests and their answers, the
// private video handshake and the site-wide broadcast notices.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "wire/record.h"
#include "wire/records/header.h"
#include "wire/records/room_blocks.h"

namespace orv::wire {

// 1023 mic list: the users on the three public mics and the mic queue
struct MicList {
  static constexpr std::int32_t kCmd = 1023;
  static constexpr std::size_t kSize = 225;  // up to the first queue entry
  static constexpr Length kLength = Length::Variable;
  static constexpr std::size_t kQueueAt = 225;
  static constexpr std::size_t kMaxQueue = 255;  // the count is one byte

  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::array<std::int32_t, 3> publicMicUsers{};  // 0: free
  std::vector<std::int32_t> queue;               // user ids in queue order

  std::size_t queueCount() const { return std::min(queue.size(), kMaxQueue); }
  std::size_t wireSize() const { return kQueueAt + 4 * queueCount(); }

  void write(Writer& w) const {
    Encoder e(w);
    e.i32(4, serverId);
    e.i32(8, roomId);
    e.i32s(12, publicMicUsers);
    const std::size_t n = queueCount();
    w.u8(224, static_cast<std::uint8_t>(n));
    for (std::size_t i = 0; i < n; ++i) w.i32(kQueueAt + 4 * i, queue[i]);
  }

  void read(Reader& r) {
    Decoder d(r);
    d.i32(4, serverId);
    d.i32(8, roomId);
    d.i32s(12, publicMicUsers);
    const std::size_t n = r.u8(224);
    queue.clear();
    // The count is believed only as far as the datagram holds its entries.
    if (r.raw(kQueueAt, 4 * n).size() != 4 * n) return;
    queue.resize(n);
    for (std::size_t i = 0; i < n; ++i) queue[i] = r.i32(kQueueAt + 4 * i);
  }
};

// 2032 mic grab answer
struct MicGrabAnswer {
  static constexpr std::int32_t kCmd = 2032;
  static constexpr std::size_t kSize = 13;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::uint8_t result = 0;  // 0 accepted
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.u8(12, result);
  }
};

// 2131 mic request: take or release a mic
struct MicRequest {
  static constexpr std::int32_t kCmd = 2131;
  static constexpr std::size_t kSize = 25;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;
  MicState kind = MicState::None;  // None releases the own mic
  std::int32_t key = 0;            // the private mic key for PrivateConfirm, else 0
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.enumU8(20, kind);
    f.i32(21, key);
  }
};

// 2132 mic request answer (exactly 20 bytes)
struct MicRequestAnswer {
  static constexpr std::int32_t kCmd = 2132;
  static constexpr std::size_t kSize = 20;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::uint8_t result = 0;  // 0 done
  MicState kind = MicState::None;
  std::uint16_t privateMicPort = 0;  // port of the assigned private mic
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.u8(12, result);
    f.enumU8(13, kind);
    f.u16(18, privateMicPort);
  }
};

// 2133 private video request: sent to a private mic owner, relayed to him
// as it stands (exactly 28 bytes; the relay clears the session key)
struct PrivateVideoRequest {
  static constexpr std::int32_t kCmd = 2133;
  static constexpr std::size_t kSize = 28;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  SenderBlock sender;             // the requesting user
  std::int32_t targetUserId = 0;  // the mic owner asked
  std::int32_t key = 0;           // the owner's video key for a confirm-kind mic, else 0
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.block(0, sender);
    f.i32(20, targetUserId);
    f.i32(24, key);
  }
};

// Result of a private video request.
enum class PrivateVideoResult : std::uint8_t {
  Accepted = 0,
  NoRight = 1,
  Pending = 2,
  Refused = 3,
};

// 2134 private video answer: from the mic owner (Accepted or Refused), and
// the server's answer to the requester, with the owner's private mic
// (exactly 25 bytes; no sender block)
struct PrivateVideoAnswer {
  static constexpr std::int32_t kCmd = 2134;
  static constexpr std::size_t kSize = 25;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t requesterId = 0;
  std::int32_t ownerId = 0;
  PrivateVideoResult result = PrivateVideoResult::Accepted;
  std::int32_t privateMicIndex = 0;  // set by the server only
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, requesterId);
    f.i32(16, ownerId);
    f.enumU8(20, result);
    f.i32(21, privateMicIndex);
  }
};

// 4041 video permission granted by a private mic owner
struct VideoPermissionNotice {
  static constexpr std::int32_t kCmd = 4041;
  static constexpr std::size_t kSize = 24;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t ownerId = 0;
  std::int32_t videoKey = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, ownerId);
    f.i32(20, videoKey);
  }
};

// 6002 site-wide broadcast answer
struct BroadcastMicAnswer {
  static constexpr std::int32_t kCmd = 6002;
  static constexpr std::size_t kSize = 17;
  static constexpr Length kLength = Length::AtLeast;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;  // the user the answer is for
  std::uint8_t result = 0;  // 0 granted
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.u8(16, result);
  }
};

// 6004 site-wide broadcast stopped (exactly 17 bytes)
struct BroadcastStoppedNotice {
  static constexpr std::int32_t kCmd = 6004;
  static constexpr std::size_t kSize = 17;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
  }
};

// 6005 site-wide broadcast state (exactly 37 bytes)
struct BroadcastStateNotice {
  static constexpr std::int32_t kCmd = 6005;
  static constexpr std::size_t kSize = 37;
  static constexpr Length kLength = Length::Exact;
  std::int32_t serverId = 0;
  std::int32_t roomId = 0;
  std::int32_t userId = 0;  // the broadcasting user, 0 none
  std::string nickName;     // at most 20 GBK bytes
  template <class IO>
  void io(IO& f) {
    f.i32(4, serverId);
    f.i32(8, roomId);
    f.i32(12, userId);
    f.shortText(16, 20, nickName);
  }
};

}  // namespace orv::wire
