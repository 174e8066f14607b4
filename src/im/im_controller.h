#pragma once
// The contact list's logic without widgets: the IM configuration, the friend
// manager, the IM network manager with its receive queue and pump, the
// periodic work, and the dispatcher of every received IM command. Friend
// commands (login answer, list, states, requests, deletion) are handled here
// and shown through ImWindowSink; chat, gift and video commands go to the
// chat window of their friend through ImChatWindows.
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "foundation/record_inbox.h"
#include "im/im_configuration.h"
#include "im/im_net_mng.h"
#include "im/user_mng.h"
#include "wire/bytes.h"

namespace orv::im {

class ImChat;

// What the contact list shows; every call runs on the user-interface thread.
class ImWindowSink {
 public:
  virtual ~ImWindowSink() = default;
  // Friends were added or removed: the tree is rebuilt.
  virtual void FriendsChanged() {}
  // On-line states changed: the tree is repainted.
  virtual void StatesChanged() {}
  // Somebody asks to become a friend: true accepts.
  virtual bool AskFriendRequest(const QString& nickName, std::int32_t userId) = 0;
  // A refusal or failure the user has to read (a message box).
  virtual void ShowNotice(const QString& text) = 0;
  // The contact list's status line (login progress, requests on their way).
  virtual void ShowStatus(const QString& /*text*/) {}
  // A sound file of the IM sound folder ("Login.wav").
  virtual void PlaySound(const QString& /*path*/) {}
  // A user's profile (3006).
  virtual void ShowProfile(const wire::TIMProfileNotice& /*profile*/) {}
};

// The open chat windows as the dispatcher reaches them.
class ImChatWindows {
 public:
  virtual ~ImChatWindows() = default;
  // The open window of this friend; nullptr when none is open.
  virtual ImChat* Find(std::int32_t friendId) = 0;
  // Finds or creates the window of this friend and shows it.
  virtual ImChat* Open(std::int32_t friendId) = 0;
  // The own gold and points changed: every open window shows them again.
  virtual void OwnBalancesChanged() {}
};

class ImController final : public QObject {
 public:
  static constexpr std::int32_t kQueueCapacity = 10240;
  // How long the IM login may go unanswered before the user is told.
  static constexpr int kLoginAnswerMs = 15000;
  // Records from users not yet known, kept until the friend list arrives.
  static constexpr std::size_t kMaxHeldRecords = 256;
  static constexpr std::chrono::milliseconds kDeliveryMs{10000};

  struct Parts {
    std::shared_ptr<transport::IPacketClient> client;  // empty: a new UDP client
    TIMNetMng::Clock clock;
    TIMNetMng::Pause pause;
    QString programDir;      // ends in "/"
    QString executableName;  // its ".ini" holds the IM settings
  };

  explicit ImController(Parts parts, QObject* parent = nullptr);
  // Sends the logout (five 1013) and frees the manager.
  ~ImController() override;

  void SetSink(ImWindowSink* sink) { sink_ = sink ? sink : &nullSink_; }
  void SetChatWindows(ImChatWindows* windows) { windows_ = windows; }
  // The friend condition of the session: "true" refuses every request silently.
  void SetFriendCondition(std::function<QString()> read) { friendCondition_ = std::move(read); }

  // The own balances are the session's: what an IM answer reports (the login
  // answer, a gift given or received) goes out through `report`, and what
  // other answers reported (a room gift, the dice, ...) comes in through
  // SetOwnBalances, so that the gift panels never show amounts gone stale.
  using BalanceReport = std::function<void(std::int32_t gold, std::int32_t score)>;
  void SetBalanceReporter(BalanceReport report) { balanceReport_ = std::move(report); }
  // Stores the own gold and points and has every open chat window show them.
  void SetOwnBalances(std::int32_t gold, std::int32_t score);

  // Stores the server and the own user, then sends the login (status 1).
  void LoginIM(std::uint32_t serverIp, std::uint16_t port, const QString& password, std::int32_t userId,
               const QString& nickName = {});
  // The room's "加为好友" and the contact list's add by id: the friend
  // request, or a text saying why it was not sent. True when sent.
  bool AddFriend(std::int32_t userId);
  // Sends the deletion of a friend (the caller asked the user first).
  bool DeleteFriend(std::int32_t userId);

  // Handles one received IM record (the inbox calls it).
  void HandlePacket(wire::ByteView record);
  bool HandleOne() { return inbox_.HandleOne(); }
  // The periodic state query and keep-alive (its timer calls it).
  void Tick() { net_->Tick(); }
  // No login answer in time: tells the user (the login's resends go on).
  void OnLoginTimeout();
  // Sends a chat text to a friend (after the login) and watches what becomes
  // of it; the friend's open window says it at most once: nothing when the
  // IM server took it for a friend on line, texts::kSentWhileOffline when it
  // took it and a fresh state answer shows him off line, texts::kServerSilent
  // when it did not acknowledge the text within kDeliveryMs. False when
  // nothing went.
  bool SendText(std::int32_t friendId, const QString& html, double sentAt);
  // The periodic timer's check of the watched texts (tests pass their time):
  // the news the packet client told, then the texts past kDeliveryMs.
  void CheckDeliveries(std::chrono::steady_clock::time_point now);
  // Sent texts whose windows have not been told yet what became of them.
  std::size_t PendingDeliveries() const { return deliveries_.size(); }
  // A state answer (or a live record of his) has shown the friend off line.
  // Until one comes his state is not known and nobody calls him off line.
  bool KnownOffline(std::int32_t friendId) const;
  // A chat window opened for a friend shown off line: the list's state may be
  // up to 10 s old (he may have logged in since), so a fresh state answer
  // decides whether the window says he is off line.
  void CheckOfflineForWindow(std::int32_t friendId);

  TIMCFG& Config() { return cfg_; }
  TUserMng& Users() { return users_; }
  TIMNetMng& Net() { return *net_; }
  ImWindowSink& Sink() { return *sink_; }
  bool FriendListArrived() const { return friendListArrived_; }
  bool LoginPending() const { return loginTimer_.isActive(); }

 private:
  class NullSink final : public ImWindowSink {
    bool AskFriendRequest(const QString&, std::int32_t) override { return false; }
    void ShowNotice(const QString&) override {}
  };

  void OnLoginAnswer(wire::ByteView record);
  void OnFriendList(wire::ByteView record);
  void OnFriendStates(wire::ByteView record);
  void OnFriendRequest(wire::ByteView record);
  void OnFriendReply(wire::ByteView record);
  void OnDeleteAnswer(wire::ByteView record);
  void OnProfile(wire::ByteView record);
  // Chat, gift and video records for a friend's window.
  void OnChatRecord(std::int32_t cmd, wire::ByteView record);
  // Keeps a record of a sender not yet in the friend list until the list comes.
  bool HoldUntilFriendList(wire::ByteView record);
  // An IM answer carried the own balances: stored, shown and reported.
  void OwnBalancesReported(std::int32_t gold, std::int32_t score);
  // A record only a friend on line can send came from him: he is on line.
  void SeenOnline(TUser& user);
  // What the packet client told about sent texts, on the user-interface thread.
  void TakeDeliveryNews();
  void OnDelivery(std::uint64_t id, bool acknowledged);
  // Texts acknowledged for a friend shown off line, after a state answer
  // about the friends in `answered`.
  void SettleAfterStates(const std::vector<std::int32_t>& answered);
  void TellDelivery(std::int32_t friendId, const QString& notice);
  QString SoundPath(const QString& file) const;

  TIMCFG cfg_;
  TUserMng users_;
  NullSink nullSink_;
  ImWindowSink* sink_ = &nullSink_;
  ImChatWindows* windows_ = nullptr;
  std::function<QString()> friendCondition_;
  BalanceReport balanceReport_;
  foundation::RecordInbox inbox_;
  QTimer tickTimer_;
  QTimer loginTimer_;
  bool friendListArrived_ = false;
  std::deque<wire::Bytes> held_;
  // A sent text until its window has been told what became of it.
  struct Delivery {
    std::uint64_t id = 0;
    std::int32_t friendId = 0;
    std::chrono::steady_clock::time_point sent;  // before it was handed over
    // Acknowledged for a friend shown off line: the next state answer decides.
    bool awaitingState = false;
  };
  // The packet client's news of sent texts, told on its thread.
  struct DeliveryNews {
    std::mutex mutex;
    ImController* owner = nullptr;  // cleared when the controller goes
    std::vector<std::pair<std::uint64_t, bool>> told;
  };
  std::deque<Delivery> deliveries_;
  std::uint64_t nextDelivery_ = 1;
  std::shared_ptr<DeliveryNews> news_ = std::make_shared<DeliveryNews>();
  // A state query asked for the texts above whose answer has not come yet.
  bool stateQueryForTexts_ = false;
  // Chat windows waiting for a fresh state before saying their friend is off line.
  std::vector<std::int32_t> offlineChecks_;
  std::shared_ptr<transport::IPacketClient> client_;
  std::unique_ptr<TIMNetMng> net_;  // last: gone before the queue it feeds
};

}  // namespace orv::im
