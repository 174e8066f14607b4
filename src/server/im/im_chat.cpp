// Chat texts between friends: relayed to a friend on line, kept for one off
// line and sent, in their order and once, after his next login's friend
// list. A relayed text its receiver never acknowledges is kept as well.
#include "server/im/im_handler.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server::im {

wire::Bytes ImHandler::TextRecord(const OfflineMessage& m) {
  // The text's bytes as they came, in a record without the sender's key.
  wire::Writer w(wire::TIMChatText::kSize + m.textGbk.size());
  w.i32(0, wire::TIMChatText::kCmd);
  w.i32(8, m.senderId);
  w.i32(16, m.receiverId);
  w.f64(24, m.sentAt);
  w.u16(32, static_cast<std::uint16_t>(m.textGbk.size()));
  w.raw(wire::TIMChatText::kTextOffset, wire::view(m.textGbk.data(), m.textGbk.size()));
  return w.take();
}

std::uint64_t ImHandler::Track(Tracked t) {
  std::lock_guard lock(mutex_);
  const std::uint64_t id = nextTrack_++;
  if (t.messageId != 0) keptInFlight_[t.messageId] = id;
  tracked_.emplace(id, std::move(t));
  return id;
}

std::int64_t ImHandler::Keep(const OfflineMessage& m) {
  const std::int64_t id = storage_.Im().StoreMessage(m, config_.store);
  std::lock_guard lock(mutex_);
  ++(id != 0 ? counters_.stored : counters_.refused);
  return id;
}

void ImHandler::Deliver(const OfflineMessage& m, std::vector<ImReply>& out) {
  std::lock_guard delivery(deliveryMutex_);
  const std::optional<ImUser> r = sessions_.Find(m.receiverId);
  // A receiver whose client has no friend list yet would drop the text: it
  // waits with the kept ones, which follow his list.
  if (!r || !r->backlogSent) {
    Keep(m);
    return;
  }
  ImReply reply = To(*r, TextRecord(m));
  reply.track = Track(Tracked{0, m});
  out.push_back(std::move(reply));
  std::lock_guard lock(mutex_);
  ++counters_.relayed;
}

std::vector<ImReply> ImHandler::Text(const ImRequest& q, const ImUser& u) {
  wire::Reader r(q.data);
  OfflineMessage m;
  m.senderId = u.userId;
  m.receiverId = r.i32(16);
  m.sentAt = r.f64(24);
  const std::size_t n = r.u16(32);
  m.textGbk.assign(reinterpret_cast<const char*>(q.data.data()) + wire::TIMChatText::kTextOffset, n);
  // Only friends talk: a text to anyone else (a forged client, or a friend
  // deleted a moment ago) is neither relayed nor kept.
  if (m.receiverId == u.userId || !storage_.Im().AreFriends(u.userId, m.receiverId)) {
    std::lock_guard lock(mutex_);
    ++counters_.refused;
    return {};
  }
  std::vector<ImReply> out;
  Deliver(m, out);
  return out;
}

}  // namespace orv::server::im
