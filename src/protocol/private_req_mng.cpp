/*
 * Queues received private video request records in a deque, identified by the requester id at a
 * fixed offset of each 28-byte record. Add drops a record whose user is already waiting, or any
 * record once the queue is full. TakeNext pops the oldest record and makes its requester current.
 */
#include "protocol/private_req_mng.h"

#include <cstring>

namespace orv::protocol {

std::int32_t TPrivateReqMng::RequesterOf(const Record& record) {
  std::int32_t id = 0;
  std::memcpy(&id, record.data() + kRequesterAt, sizeof id);  // little-endian, like the wire
  return id;
}

void TPrivateReqMng::Add(const Record& record) {
  // The duplicate check runs before the capacity check; a rejected record is dropped without any
  // signal to the caller.
  if (IndexOf(RequesterOf(record)) >= 0) return;
  if (waiting_.size() >= kMaxWaiting) return;
  waiting_.push_back(record);
}

void TPrivateReqMng::Add(const std::uint8_t* data, std::int32_t length) {
  if (data == nullptr || length != static_cast<std::int32_t>(kRecordSize)) return;
  Record record;
  std::memcpy(record.data(), data, kRecordSize);
  Add(record);
}

bool TPrivateReqMng::TakeNext(Record& out) {
  if (waiting_.empty()) {
    // An empty queue also clears the current requester, so CurrentRequester() returns 0 after the
    // last request is taken and one more take is tried.
    currentRequester_ = 0;
    return false;
  }
  out = waiting_.front();
  waiting_.pop_front();
  currentRequester_ = RequesterOf(out);
  return true;
}

int TPrivateReqMng::IndexOf(std::int32_t requesterId) const {
  // Linear scan, bounded by kMaxWaiting; each step reads the requester id from the stored bytes
  // again.
  for (std::size_t i = 0; i < waiting_.size(); ++i) {
    if (RequesterOf(waiting_[i]) == requesterId) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace orv::protocol
