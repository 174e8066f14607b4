#pragma once
// The hall's logic without its widgets: the session state, the configuration,
// the two right tables, the hall and IM managers and the hall's inbox; the
// handlers of the hall's answers; and the two-step room entry (lookup 905/906,
// entry 911/912 or the ticket question 913, with its 10 s timeout). The hall
// window implements HallWindowSink to show the results; tests use their own.
#include <QObject>
#include <QString>
#include <QTimer>
#include <chrono>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "wire/bytes.h"

namespace orv::foundation {
class RecordInbox;
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation
namespace orv::protocol {
class THallNetMng;
}
namespace orv::im {
class ImController;
}  // namespace orv::im
namespace orv::room {
class TMngCmd;
class TRoomCmd;
}  // namespace orv::room
namespace orv::wire {
struct TChatUserInfo;
}

namespace orv::shell {

// What the hall window shows; every call runs on the user-interface thread.
class HallWindowSink {
 public:
  virtual ~HallWindowSink() = default;
  // A room entry began: the room list is locked and "entering" is shown.
  virtual void EnteringStarted() {}
  // The entry got its answer or timed out: the room list is usable again.
  virtual void EnteringEnded() {}
  // The room window of the previous room goes before a new entry.
  virtual void FreeRoomWindow() {}
  // The entry answer admitted the user; `RoomInfo` of the session is the room.
  virtual void RoomAdmitted() {}
  // The room needs a password: true with `typed` filled, false when cancelled.
  virtual bool AskRoomPassword(QString& typed) = 0;
  // The room charges a ticket of `fee` gold: true to pay and enter.
  virtual bool ConfirmTicket(std::int32_t fee) = 0;
  // The current user's data changed (name, balances, face).
  virtual void UserChanged() {}
  // Both right tables arrived: the room list may be used.
  virtual void RightTablesLoaded() {}
};

class HallController final : public QObject {
 public:
  static constexpr std::int32_t kInboxCapacity = 40960;
  static constexpr int kEntryTimeoutMs = 10000;
  // A personal-settings or password request the hall has not answered in
  // this time: the hall no longer answers (or no longer knows the session).
  static constexpr int kAnswerTimeoutMs = 15000;

  explicit HallController(HallWindowSink& sink, QObject* parent = nullptr);
  // Logs out of the IM and hall services when logged in.
  ~HallController() override;

  // After the login window's OK: listens to the hall manager, asks for the
  // gift list and the right tables, and logs in to the IM server.
  void CompleteLogin();

  // The first step of a room entry; `ticket` 1 accepts the ticket asked for.
  void StartRoomEntry(std::int32_t roomId, const QString& password, std::uint8_t ticket);
  // No answer within the entry time: the failure text unless an answer came.
  // When the hall has acknowledged none of the entry's requests either, it
  // no longer answers at all: the same text comes with the offer to log in
  // again, as nothing else would work before that. When it acknowledged them
  // and still did not answer, it no longer knows the session (it started
  // anew): that is said, with the same offer.
  void OnEntryTimeout();
  bool Entering() const { return entryTimer_.isActive(); }

  // No answer to the last personal-settings or password request: says that
  // the hall no longer answers and offers to log in again.
  void OnAnswerTimeout();
  bool AwaitingAnswer() const { return answerTimer_.isActive(); }

  // Starts a game program of the program folder with the game's parameter
  // text; nothing for any other name.
  void StartGame(const QString& program) const;
  void SaveUserInfo(const wire::TChatUserInfo& info);
  void ChangePassword(const QString& oldPassword, const QString& newPassword);

  // Handles one record of the hall service (the inbox calls it).
  void Dispatch(wire::ByteView record);

  bool LoggedIn() const { return loggedIn_; }
  // Whether the next close of the hall leaves the room instead of hiding.
  bool CloseLeavesRoom() const { return closeLeavesRoom_; }
  void SetCloseLeavesRoom(bool leaves) { closeLeavesRoom_ = leaves; }
  bool RightTablesLoaded() const;

  foundation::TBChatCFG& Session() { return *session_; }
  foundation::TCFG& Config() { return *cfg_; }
  protocol::THallNetMng& HallNetMng() { return *mng_; }
  room::TRoomCmd& RoomCmd() { return *roomCmd_; }
  room::TMngCmd& MngCmd() { return *mngCmd_; }
  // The IM logic after the login (the contact list shows it); nullptr before.
  im::ImController* Im() { return im_.get(); }

 private:
  void EndEntering();
  // What the entry's destinations acknowledged since the entry began.
  enum class HallHeard { Nothing, AcknowledgedOnly, Unknown /* the packet client keeps no times */ };
  HallHeard HallDuringEntry() const;
  void OnRoomLookup(wire::ByteView record);
  void OnRoomEntry(wire::ByteView record);
  void OnTicket(wire::ByteView record);
  void OnUserInfo(wire::ByteView record);
  void OnChangePassword(wire::ByteView record);
  void OnGiftList(wire::ByteView record);
  void OnRightTable(wire::ByteView record);

  HallWindowSink& sink_;
  std::unique_ptr<foundation::TBChatCFG> session_;
  std::unique_ptr<foundation::TCFG> cfg_;
  std::unique_ptr<room::TRoomCmd> roomCmd_;
  std::unique_ptr<room::TMngCmd> mngCmd_;
  std::unique_ptr<protocol::THallNetMng> mng_;
  std::unique_ptr<im::ImController> im_;
  foundation::RecordInbox* inbox_ = nullptr;

  bool loggedIn_ = false;
  bool closeLeavesRoom_ = false;
  // The pending room entry: an answer arrived, and what the entry asked for.
  bool answerArrived_ = false;
  std::int32_t pendingRoomId_ = 0;
  QString pendingPassword_;
  std::uint8_t pendingTicket_ = 0;
  // When the entry began and where its requests went (hall address, port).
  std::chrono::steady_clock::time_point entryStarted_;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> entryDestinations_;
  QTimer entryTimer_;   // "Timer_Prepare"
  QTimer answerTimer_;  // the pending personal-settings or password answer
};

// What the hall says when it no longer answers.
QString HallGoneText();
// What the hall says when the room refused the password the user gave.
QString WrongRoomPasswordText();
// What the hall says when it took a room entry's requests and answered none:
// the session it knew is gone.
QString HallSessionLostText();

}  // namespace orv::shell
