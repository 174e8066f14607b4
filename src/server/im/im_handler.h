#pragma once
// The IM service's logic, free of sockets: one record in, the datagrams to
// send out. Login against the chat accounts, the friend list and on-line
// states, friend requests and deletion, chat texts relayed to friends on
// line and kept for the others, gifts paid through the gold ledger, and the
// video calls' signalling with their relay ports.
//
// Every record but the login must carry the key of its user's session and
// come from the session's address and port; records of a wrong length, of
// an unknown command or outside a session change nothing and get nothing.
// Relayed records never carry the sender's key. Thread-safe.
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

#include "server/common/login_guard.h"
#include "server/im/im_calls.h"
#include "server/im/im_sessions.h"
#include "server/storage/storage.h"
#include "wire/bytes.h"

namespace orv::server::im {

struct ImConfig {
  // A session with no record for this long goes off line (the client asks
  // for its friends' states every 10 s).
  std::chrono::seconds timeout{60};
  std::chrono::seconds inviteLife{60};  // an unanswered video invitation
  ImStoreLimits store;
  std::size_t maxStateIds = 1024;     // ids of one state query looked at
  std::size_t statesPerAnswer = 253;  // entries of one 1022
  std::size_t friendsPerAnswer = 50;  // entries of one 2002 (1,309 bytes)
  std::int32_t maxGiftCount = 9999;
  LoginLimits logins;
  std::size_t maxSessions = 100000;
  // Records that reach another user (texts, requests, answers, calls,
  // gifts): per session a burst, then a pace; the others likewise.
  double relayBurst = 10, relayPerSecond = 4;
  double requestBurst = 20, requestPerSecond = 5;
};

struct ImRequest {
  std::uint32_t address = 0;  // network order
  std::uint16_t port = 0;
  wire::ByteView data;
  std::uint64_t recordId = 0;  // the transport's nonce and sequence; 0 when sent without acknowledgement
};

struct ImReply {
  std::uint32_t address = 0;
  std::uint16_t port = 0;
  wire::Bytes record;
  bool once = false;        // kind 1: periodic, or to a source nobody verified
  std::uint64_t track = 0;  // not 0: report the delivery to Delivered()
};

struct ImCounters {
  std::uint64_t relayed = 0;    // texts handed to an on-line friend
  std::uint64_t stored = 0;     // texts kept for later
  std::uint64_t delivered = 0;  // kept texts acknowledged by their receiver
  std::uint64_t refused = 0;    // texts of non-friends, or beyond the bounds
};

// Login answer results.
inline constexpr std::uint8_t kImLoginOk = 0;
inline constexpr std::uint8_t kImLoginRefused = 1;  // unknown user, wrong password, guest
inline constexpr std::uint8_t kImLoginLocked = 12;
inline constexpr std::uint8_t kImLoginFull = 2;

class ImHandler {
 public:
  using Now = std::function<Clock::time_point()>;

  ImHandler(Storage& storage, ImConfig config, std::vector<std::uint16_t> callPorts, Now now = {},
            ImSessions::KeySource keys = {});

  std::vector<ImReply> Handle(const ImRequest& request);
  // The outcome of a reply sent with a track number. A kept text that did
  // not arrive goes again to its receiver's newer session when `mayResend`.
  std::vector<ImReply> Delivered(std::uint64_t track, bool acknowledged, bool mayResend = true);
  // Sessions silent past the timeout go off line; their calls end.
  std::vector<ImReply> Expire();

  // Admission before a record is queued: logins per address, and each
  // source's allowance of relayed and other records.
  bool Admit(std::uint32_t address, std::uint16_t port, wire::ByteView data);

  ImSessions& Sessions() { return sessions_; }
  ImCalls& Calls() { return calls_; }
  const ImConfig& Config() const { return config_; }
  ImCounters Counters() const;

 private:
  struct Tracked {
    std::int64_t messageId = 0;  // a kept text, deleted once acknowledged
    OfflineMessage message;      // a relayed text, kept when not acknowledged
  };
  struct Bucket {
    double tokens = -1;  // < 0: full
    Clock::time_point refilled{};
    bool Take(Clock::time_point now, double burst, double perSecond);
  };
  struct Allowance {
    Bucket relay, request;
  };

  // ----- session (im_handler.cpp)
  std::vector<ImReply> Login(const ImRequest& q);
  std::vector<ImReply> Logout(const ImUser& u);
  // Ends what a departing session held: its call (the other user hears 4303).
  void Leave(const ImUser& u, std::vector<ImReply>& out);
  std::optional<ImUser> Session(const ImRequest& q, std::size_t keyOffset);
  ImReply To(const ImUser& u, wire::Bytes record, bool once = false) const;

  // ----- friends (im_friends.cpp)
  void FriendList(const ImUser& u, std::vector<ImReply>& out);
  void Backlog(const ImUser& u, std::vector<ImReply>& out);
  std::vector<ImReply> States(const ImRequest& q, const ImUser& u);
  std::vector<ImReply> AskFriend(const ImRequest& q, const ImUser& u);
  std::vector<ImReply> AnswerFriend(const ImRequest& q, const ImUser& u);
  std::vector<ImReply> DeleteFriend(const ImRequest& q, const ImUser& u);
  wire::Bytes RequestRecord(std::int32_t requesterId, std::int32_t targetId);
  wire::Bytes ProfileRecord(std::int32_t userId);

  // ----- chat (im_chat.cpp)
  std::vector<ImReply> Text(const ImRequest& q, const ImUser& u);
  // Sends a text to its on-line receiver (tracked) or keeps it.
  void Deliver(const OfflineMessage& m, std::vector<ImReply>& out);
  // Keeps the text; its id, 0 when a bound refused it.
  std::int64_t Keep(const OfflineMessage& m);
  static wire::Bytes TextRecord(const OfflineMessage& m);
  std::uint64_t Track(Tracked t);

  // ----- gifts (im_gifts.cpp)
  std::vector<ImReply> Gift(const ImRequest& q, const ImUser& u);
  bool FirstMoneyRequest(std::int32_t userId, std::uint64_t recordId);

  // ----- video (im_video.cpp)
  std::vector<ImReply> VideoInvite(const ImRequest& q, const ImUser& u);
  std::vector<ImReply> VideoReply(const ImRequest& q, const ImUser& u);
  std::vector<ImReply> VideoStop(const ImRequest& q, const ImUser& u);
  static wire::Bytes StopRecord(std::int32_t stoppedBy, std::int32_t otherId);

  Clock::time_point Time() const { return now_ ? now_() : Clock::now(); }

  Storage& storage_;
  ImConfig config_;
  Now now_;
  ImSessions sessions_;
  ImCalls calls_;
  LoginGuard logins_;

  // Whether a text goes live or is kept, the backlog a session takes, and a
  // kept text sent again: one decision at a time, so that a text kept while
  // its receiver's backlog is read is neither missed nor sent twice.
  std::mutex deliveryMutex_;
  mutable std::mutex mutex_;  // what follows
  std::uint64_t nextTrack_ = 1;
  std::unordered_map<std::uint64_t, Tracked> tracked_;
  std::unordered_map<std::int64_t, std::uint64_t> keptInFlight_;  // kept text -> its delivery
  std::unordered_map<std::int32_t, std::deque<std::uint64_t>> moneyRequests_;
  std::unordered_map<std::uint64_t, Allowance> allowances_;  // by source address and port
  ImCounters counters_;
};

}  // namespace orv::server::im
