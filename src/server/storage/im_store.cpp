/*
 * Keeps friendships, pending friend requests and offline texts in the database behind ImStore.
 * Every public method locks the database mutex, and most changes run in a WriteTransaction whose
 * Commit comes only after every check has passed, so an early return commits nothing. A friendship
 * is stored as two rows, one per direction, which lets lookups read one direction only.
 * ImStoreLimits bounds are enforced by counting rows inside the same transaction before an insert.
 */
#include "server/storage/im_store.h"

#include <mutex>

namespace orv::server {
namespace {

bool AccountExists(Database& db, std::int32_t userId) {
  Statement s = db.Prepare("SELECT 1 FROM accounts WHERE user_id = ?");
  s.Bind(1, userId);
  return s.Step();
}

// Returns the first column of the first row, or 0 when there is none, so it serves both COUNT(*)
// and existence queries. The second parameter is bound only when b is non-zero, so a query with
// two placeholders needs a non-zero b.
std::int64_t Count(Database& db, const char* sql, std::int64_t a, std::int64_t b = 0) {
  Statement s = db.Prepare(sql);
  s.Bind(1, a);
  if (b != 0) s.Bind(2, b);
  return s.Step() ? s.Int(0) : 0;
}

bool FriendRow(Database& db, std::int32_t a, std::int32_t b) {
  Statement s = db.Prepare("SELECT 1 FROM im_friends WHERE user_id = ? AND friend_id = ?");
  s.Bind(1, a).Bind(2, b);
  return s.Step();
}

// ON CONFLICT DO NOTHING makes rows that already exist no error, so adding an existing friendship
// still succeeds.
bool InsertBothWays(Database& db, std::int32_t a, std::int32_t b) {
  Statement s = db.Prepare("INSERT INTO im_friends (user_id, friend_id) VALUES (?, ?), (?, ?) ON CONFLICT DO NOTHING");
  s.Bind(1, a).Bind(2, b).Bind(3, b).Bind(4, a);
  return s.Run();
}

}  // namespace

bool ImStore::AreFriends(std::int32_t a, std::int32_t b) {
  std::lock_guard lock(db_.Mutex());
  return FriendRow(db_, a, b);
}

std::vector<std::int32_t> ImStore::Friends(std::int32_t userId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT friend_id FROM im_friends WHERE user_id = ? ORDER BY friend_id");
  s.Bind(1, userId);
  std::vector<std::int32_t> out;
  while (s.Step()) out.push_back(static_cast<std::int32_t>(s.Int(0)));
  return out;
}

bool ImStore::AddFriendship(std::int32_t a, std::int32_t b) {
  if (a == b) return false;
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  if (!AccountExists(db_, a) || !AccountExists(db_, b) || !InsertBothWays(db_, a, b)) return false;
  t.Commit();
  return true;
}

bool ImStore::RemoveFriendship(std::int32_t a, std::int32_t b) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  Statement s =
      db_.Prepare("DELETE FROM im_friends WHERE (user_id = ? AND friend_id = ?) OR (user_id = ? AND friend_id = ?)");
  s.Bind(1, a).Bind(2, b).Bind(3, b).Bind(4, a);
  s.Run();
  // Read before Commit so that it counts this DELETE's rows: 2 for a friendship, 0 when there was
  // none.
  const bool removed = db_.Changes() > 0;
  t.Commit();
  return removed;
}

FriendRequestOutcome ImStore::AddRequest(std::int32_t requesterId, std::int32_t targetId, const ImStoreLimits& limits) {
  if (requesterId == targetId) return FriendRequestOutcome::UnknownUser;
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  if (!AccountExists(db_, requesterId) || !AccountExists(db_, targetId)) return FriendRequestOutcome::UnknownUser;
  if (FriendRow(db_, requesterId, targetId)) return FriendRequestOutcome::AlreadyFriends;
  if (Count(db_, "SELECT 1 FROM im_friend_requests WHERE requester_id = ? AND target_id = ?", requesterId, targetId) >
      0)
    return FriendRequestOutcome::Stored;  // asked again: still one request
  // Bounds apply only to new requests, so a repeated request stays Stored even at the bound.
  // Example: with requestsPerTarget 50 and 50 already pending for the target, a new request is
  // TooMany.
  if (Count(db_, "SELECT COUNT(*) FROM im_friend_requests WHERE target_id = ?", targetId) >=
          static_cast<std::int64_t>(limits.requestsPerTarget) ||
      Count(db_, "SELECT COUNT(*) FROM im_friend_requests WHERE requester_id = ?", requesterId) >=
          static_cast<std::int64_t>(limits.requestsPerRequester))
    return FriendRequestOutcome::TooMany;
  Statement s = db_.Prepare("INSERT INTO im_friend_requests (requester_id, target_id) VALUES (?, ?)");
  s.Bind(1, requesterId).Bind(2, targetId);
  // A failed insert reports UnknownUser and skips Commit.
  if (!s.Run()) return FriendRequestOutcome::UnknownUser;
  t.Commit();
  return FriendRequestOutcome::Stored;
}

FriendAcceptOutcome ImStore::AcceptRequest(std::int32_t requesterId, std::int32_t targetId,
                                           const ImStoreLimits& limits) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  // Deleting first both tests that the request exists and consumes it; when no row is removed,
  // nothing is committed.
  Statement take = db_.Prepare("DELETE FROM im_friend_requests WHERE requester_id = ? AND target_id = ?");
  take.Bind(1, requesterId).Bind(2, targetId);
  take.Run();
  if (db_.Changes() == 0) return FriendAcceptOutcome::NoRequest;
  const char* friendCount = "SELECT COUNT(*) FROM im_friends WHERE user_id = ?";
  // The limit applies only when the pair is not yet friends. Example: maxFriends 1000 and either
  // side already at 1000 gives TooManyFriends, with the request still removed.
  if (!FriendRow(db_, requesterId, targetId) &&
      (Count(db_, friendCount, requesterId) >= static_cast<std::int64_t>(limits.maxFriends) ||
       Count(db_, friendCount, targetId) >= static_cast<std::int64_t>(limits.maxFriends))) {
    t.Commit();  // the request is answered all the same
    return FriendAcceptOutcome::TooManyFriends;
  }
  // A pending request the other way is settled by the same friendship, so it is deleted too.
  Statement reverse = db_.Prepare("DELETE FROM im_friend_requests WHERE requester_id = ? AND target_id = ?");
  reverse.Bind(1, targetId).Bind(2, requesterId);
  reverse.Run();
  if (!InsertBothWays(db_, requesterId, targetId)) return FriendAcceptOutcome::NoRequest;
  t.Commit();
  return FriendAcceptOutcome::Accepted;
}

bool ImStore::DropRequest(std::int32_t requesterId, std::int32_t targetId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("DELETE FROM im_friend_requests WHERE requester_id = ? AND target_id = ?");
  s.Bind(1, requesterId).Bind(2, targetId);
  s.Run();
  return db_.Changes() > 0;
}

// Ties in asked_at are ordered by requester_id, keeping the order stable.
std::vector<std::int32_t> ImStore::RequestsFor(std::int32_t targetId) {
  std::lock_guard lock(db_.Mutex());
  Statement s =
      db_.Prepare("SELECT requester_id FROM im_friend_requests WHERE target_id = ? ORDER BY asked_at, requester_id");
  s.Bind(1, targetId);
  std::vector<std::int32_t> out;
  while (s.Step()) out.push_back(static_cast<std::int32_t>(s.Int(0)));
  return out;
}

std::int64_t ImStore::StoreMessage(const OfflineMessage& m, const ImStoreLimits& limits) {
  // An over-long text returns the same 0 as a bound refusal, before any lock is taken.
  if (m.textGbk.size() > 800) return 0;
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  // Example with the defaults: a 101st text from one sender, or a 501st for one receiver, returns
  // 0.
  if (Count(db_, "SELECT COUNT(*) FROM im_offline_messages WHERE receiver_id = ?", m.receiverId) >=
          static_cast<std::int64_t>(limits.messagesPerReceiver) ||
      Count(db_, "SELECT COUNT(*) FROM im_offline_messages WHERE receiver_id = ? AND sender_id = ?", m.receiverId,
            m.senderId) >= static_cast<std::int64_t>(limits.messagesPerPair))
    return 0;
  Statement s = db_.Prepare(
      "INSERT INTO im_offline_messages (receiver_id, sender_id, sent_at, text) VALUES (?, ?, ?, ?) "
      "RETURNING message_id");
  // The text is bound as a blob so its GBK bytes are stored and read back unchanged.
  s.Bind(1, m.receiverId).Bind(2, m.senderId).BindReal(3, m.sentAt).BindBlob(4, m.textGbk.data(), m.textGbk.size());
  const std::optional<std::int64_t> id = s.RunReturningInt();
  if (!id) return 0;
  t.Commit();
  return *id;
}

std::vector<OfflineMessage> ImStore::MessagesFor(std::int32_t receiverId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "SELECT message_id, receiver_id, sender_id, sent_at, text FROM im_offline_messages WHERE receiver_id = ? "
      "ORDER BY message_id");
  s.Bind(1, receiverId);
  std::vector<OfflineMessage> out;
  while (s.Step()) {
    OfflineMessage m;
    m.messageId = s.Int(0);
    m.receiverId = static_cast<std::int32_t>(s.Int(1));
    m.senderId = static_cast<std::int32_t>(s.Int(2));
    m.sentAt = s.Real(3);
    m.textGbk = s.Blob(4);
    out.push_back(std::move(m));
  }
  return out;
}

// An unknown id deletes nothing and is not reported.
void ImStore::DeleteMessage(std::int64_t messageId) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("DELETE FROM im_offline_messages WHERE message_id = ?");
  s.Bind(1, messageId);
  s.Run();
}

std::size_t ImStore::MessageCount(std::int32_t receiverId) {
  std::lock_guard lock(db_.Mutex());
  return static_cast<std::size_t>(
      Count(db_, "SELECT COUNT(*) FROM im_offline_messages WHERE receiver_id = ?", receiverId));
}

}  // namespace orv::server
