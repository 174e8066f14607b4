#pragma once
// TPrivateReqMng: the private video requests (2133) other users sent to the
// current user, kept until the user answers them one at a time in the room
// window's request panel. First in, first out; one waiting request per user.
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>

namespace orv::protocol {

class TPrivateReqMng {
 public:
  static constexpr std::size_t kRecordSize = 28;
  static constexpr std::size_t kRequesterAt = 12;  // the requesting user's id (int32)
  // Far more than a room has users asking at once; keeps a flood of forged
  // requesters from growing the list (and each look-up) without end.
  static constexpr std::size_t kMaxWaiting = 1000;

  using Record = std::array<std::uint8_t, kRecordSize>;

  // Appends a copy of the whole record unless the same user is already
  // waiting (the waiting record keeps its place and contents).
  void Add(const Record& record);
  // The same from a received datagram; anything but 28 bytes is ignored.
  void Add(const std::uint8_t* data, std::int32_t length);
  // Takes the oldest record out: CurrentRequester becomes its user. When none
  // is waiting, CurrentRequester becomes 0 and the result is false.
  bool TakeNext(Record& out);
  // Position of the first waiting record of that user, -1 when none.
  int IndexOf(std::int32_t requesterId) const;

  std::int32_t CurrentRequester() const { return currentRequester_; }
  std::size_t Count() const { return waiting_.size(); }

  static std::int32_t RequesterOf(const Record& record);

 private:
  std::deque<Record> waiting_;
  std::int32_t currentRequester_ = 0;
};

}  // namespace orv::protocol
