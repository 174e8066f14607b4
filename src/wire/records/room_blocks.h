#pragma once
// Blocks and value sets of the room protocol: a user's room state, the
// 65-byte entry of the user list, the room lists and the announcements.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "wire/record.h"
#include "wire/records/common.h"

namespace orv::wire {

// The longest room record one datagram carries: an IPv4 UDP payload of
// 65,507 bytes less the 12-byte envelope. Lists and relayed payloads are
// bounded by it so that an encoded record can always be sent.
inline constexpr std::size_t kMaxRoomRecordSize = 65507 - 12;

// A user's mic state and, with the same numbers, the kind of a mic request
// (0 in a request releases the own mic; 1 is never requested).
enum class MicState : std::uint8_t {
  None = 0,            // not on a mic / release my mic
  Queued = 1,          // in the mic queue
  Public = 2,          // on a public mic / ask for one
  PrivateOpen = 3,     // private mic anybody may connect to
  PrivateVip = 4,      // private mic for VIP members
  PrivateConfirm = 5,  // private mic that needs the owner's key
};

// The room state block of a user (21 bytes), carried by the user list right
// after the user block. The user object's room part is 24 bytes; its last
// three bytes never travel. Uninterpreted bytes are kept as received.
struct TUserRoomState {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 21;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::uint8_t kTemporaryManager = 2;  // MngFlag of a temporary manager
  static constexpr std::int16_t kNoMic = -1;            // MicIndex when on no mic

  std::array<std::uint8_t, 8> reserved0{};
  MicState micState = MicState::None;
  std::uint8_t mngFlag = 0;    // nonzero: manager of the room
  std::int16_t micIndex = 0;   // public 0 … 2, private 0 … 49, -1 none
  std::uint8_t hidden = 0;     // 1: the user is hidden
  std::uint8_t videoFlag = 0;  // shown as the video icon when on no mic
  std::uint32_t userIp = 0;    // network order, as received
  std::array<std::uint8_t, 3> reserved18{};

  template <class IO>
  void io(IO& f) {
    f.bytes(0, reserved0);
    f.enumU8(8, micState);
    f.u8(9, mngFlag);
    f.i16(10, micIndex);
    f.u8(12, hidden);
    f.u8(13, videoFlag);
    f.u32(14, userIp);
    f.bytes(18, reserved18);
  }
};

// One entry of the user list: the user block and the room state block (65 bytes).
struct TRoomUserEntry {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 65;
  static constexpr Length kLength = Length::Exact;
  TChatUserInfo user;
  TUserRoomState state;
  template <class IO>
  void io(IO& f) {
    f.block(0, user);
    f.block(44, state);
  }
};

// TRoomLists: the room's managers, blacklist and ticket-free users (604 bytes).
// In each list the first 0 ends it.
struct TRoomLists {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 604;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kListSize = 50;
  using IdList = std::array<std::int32_t, kListSize>;

  std::int32_t roomId = 0;
  IdList managers{};
  IdList blacklist{};
  IdList ticketFree{};

  template <class IO>
  void io(IO& f) {
    f.i32(0, roomId);
    f.i32s(4, managers);
    f.i32s(204, blacklist);
    f.i32s(404, ticketFree);
  }

  // The ids of a list up to its first 0.
  static std::vector<std::int32_t> idsOf(const IdList& list) {
    std::vector<std::int32_t> ids;
    for (std::int32_t id : list) {
      if (id == 0) break;
      ids.push_back(id);
    }
    return ids;
  }
  // Fills a list with the first 50 ids, zero after them. An id 0 among them
  // would end the list there for the reader, so it is skipped.
  static IdList listOf(const std::vector<std::int32_t>& ids) {
    IdList list{};
    std::size_t n = 0;
    for (std::int32_t id : ids) {
      if (n == kListSize) break;
      if (id != 0) list[n++] = id;
    }
    return list;
  }
};

// One announcement of TRoomAnnouncements (216 bytes).
struct TRoomAnnouncement {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 216;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kMaxText = 200;  // GBK bytes
  std::int32_t used = 0;                        // 1: the entry holds an announcement
  std::int32_t roomId = 0;
  std::int32_t authorId = 0;
  std::string text;
  template <class IO>
  void io(IO& f) {
    f.i32(0, used);
    f.i32(4, roomId);
    f.i32(8, authorId);
    f.shortText(12, kMaxText, text);
  }
};

// TRoomAnnouncements: the room's four announcements (868 bytes). The readers
// stop at the first entry whose `used` is 0.
struct TRoomAnnouncements {
  static constexpr std::int32_t kCmd = 0;
  static constexpr std::size_t kSize = 868;
  static constexpr Length kLength = Length::Exact;
  static constexpr std::size_t kEntries = 4;
  std::int32_t reserved0 = 0;  // 0 when sent
  std::array<TRoomAnnouncement, kEntries> entries{};
  template <class IO>
  void io(IO& f) {
    f.i32(0, reserved0);
    f.blocks(4, TRoomAnnouncement::kSize, entries);
  }
};

}  // namespace orv::wire
