#pragma once
// What the IM service keeps: friendships (mutual: both directions or
// neither), friend requests waiting for an answer, and the chat texts kept
// for receivers who were not reached. Every change is one transaction.
#include <cstdint>
#include <string>
#include <vector>

#include "server/storage/database.h"

namespace orv::server {

struct OfflineMessage {
  std::int64_t messageId = 0;
  std::int32_t receiverId = 0;
  std::int32_t senderId = 0;
  double sentAt = 0;    // the sender's local time as a day count
  std::string textGbk;  // as received, at most 800 bytes
};

enum class FriendRequestOutcome {
  Stored,  // new, or asked again (kept once)
  AlreadyFriends,
  TooMany,  // the asked user's, or the asker's, pending requests are at their bound
  UnknownUser,
};

enum class FriendAcceptOutcome {
  Accepted,
  NoRequest,  // nobody asked: nothing changes
  TooManyFriends,
};

struct ImStoreLimits {
  std::size_t requestsPerTarget = 50;     // pending requests one user may be asked at once
  std::size_t requestsPerRequester = 20;  // pending requests one user may have made
  std::size_t maxFriends = 1000;          // friends of one user
  std::size_t messagesPerReceiver = 500;  // texts kept for one receiver
  std::size_t messagesPerPair = 100;      // of those, from one sender
};

class ImStore {
 public:
  explicit ImStore(Database& db) : db_(db) {}

  bool AreFriends(std::int32_t a, std::int32_t b);
  // The user's friends by id.
  std::vector<std::int32_t> Friends(std::int32_t userId);
  // Makes both users friends at once (seed data, administration); false when
  // either is unknown or they are the same.
  bool AddFriendship(std::int32_t a, std::int32_t b);
  // Ends the friendship both ways; false when there was none.
  bool RemoveFriendship(std::int32_t a, std::int32_t b);

  FriendRequestOutcome AddRequest(std::int32_t requesterId, std::int32_t targetId, const ImStoreLimits& limits);
  // Accepts `requesterId`'s request to `targetId`: the friendship and the
  // request's removal (and of one the other way) in one transaction.
  FriendAcceptOutcome AcceptRequest(std::int32_t requesterId, std::int32_t targetId, const ImStoreLimits& limits);
  // Removes a request; false when there was none.
  bool DropRequest(std::int32_t requesterId, std::int32_t targetId);
  // Who is waiting for the user's answer, oldest first.
  std::vector<std::int32_t> RequestsFor(std::int32_t targetId);

  // Keeps a text for its receiver; its id, or 0 when a bound refuses it.
  std::int64_t StoreMessage(const OfflineMessage& message, const ImStoreLimits& limits);
  // The texts kept for a receiver, oldest first.
  std::vector<OfflineMessage> MessagesFor(std::int32_t receiverId);
  void DeleteMessage(std::int64_t messageId);
  std::size_t MessageCount(std::int32_t receiverId);

 private:
  Database& db_;
};

}  // namespace orv::server
