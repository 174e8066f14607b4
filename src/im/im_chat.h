#pragma once
// One chat window's logic without its widgets: sending text with its length
// rule, the header lines of sent and received text (received HTML reduced
// before it is shown), the notices, gifts with their checks and texts, and
// the video signalling (invitation, answer, stop, start). The window
// TIMChatForm implements ImChatSink; tests use their own sink.
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>

#include "room/gift_show_mng.h"
#include "wire/bytes.h"
#include "wire/records/im.h"

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::im {

class ImController;

// The request panel `pnl_Req` of the window.
enum class VideoPanel {
  Hidden,
  Asked,    // an invitation arrived: "接受" and "拒绝"
  Waiting,  // accepted or invited and answered: only "中止"
};

enum class VideoState { Idle, Invited, Asked, Accepted, Running };

// What a chat window shows; every call runs on the user-interface thread.
class ImChatSink {
 public:
  virtual ~ImChatSink() = default;
  virtual void AppendHtml(const QString& html) = 0;
  virtual void SetVideoPanel(VideoPanel /*panel*/) {}
  virtual void PlaySound(const QString& /*path*/) {}
  // Flash the window's caption and taskbar button.
  virtual void Flash() {}
  // The own gold and points changed.
  virtual void BalancesChanged() {}
  // Starts the video part on the relay ports; false when the window has none.
  virtual bool StartVideo(const wire::TIMVideoStart& /*start*/) { return false; }
  virtual void StopVideo() {}
  virtual bool VideoRunning() const { return false; }
  // The input box gets its text back (a send that failed keeps the text).
  virtual void ClearInput() {}
};

// The texts the window shows; one place so that tests and windows agree.
namespace texts {
inline const QString kFriendOffline = QStringLiteral("对方当前不在线，可能无法收到您的消息");
inline const QString kTextTooLong = QStringLiteral("发送失败，您发送的文字太长");
inline const QString kSentWhileOffline = QStringLiteral("对方当前不在线，将在上线后收到您的消息");
inline const QString kServerSilent = QStringLiteral("好友服务器没有回应，您的消息可能没有送达");
inline const QString kNotConnected = QStringLiteral("发送失败，尚未连接到好友服务器，请稍后重试");
inline const QString kNoLongerFriend = QStringLiteral("对方已不是您的好友，消息未发送");
inline const QString kBadGiftCount = QStringLiteral("不正确的礼物数量");
inline const QString kNotEnoughGold = QStringLiteral("金币不足，赠送失败");
inline const QString kGiftRefused = QStringLiteral("赠送失败,可能余额不足");
inline const QString kVideoInviteSent = QStringLiteral("您请求与对方视频聊天，请求已发出，请等待对方回应");
inline const QString kVideoInvited = QStringLiteral("对方请求与您进行视频聊天,正在等待您的回应");
inline const QString kVideoAccepted = QStringLiteral("您接受了与对方进行视频聊天,正在建立连接");
inline const QString kVideoRefusedByMe = QStringLiteral("您拒绝了与对方进行视频聊天");
inline const QString kVideoRefused = QStringLiteral("对方拒绝了您的视频请求");
inline const QString kVideoAgreed = QStringLiteral("对方同意进行视频聊天，正在建立连接...");
inline const QString kVideoStoppedByMe = QStringLiteral("您已中止了视频聊天");
inline const QString kVideoStopped = QStringLiteral("对方已中止了视频聊天");
inline const QString kNoVideoPart = QStringLiteral("视频连接已建立，但本程序没有可用的视频功能，无法显示视频");
inline const QString kCloseDuringVideo = QStringLiteral("您正在视频中，关闭窗口将中止视频，确定关闭？");
}  // namespace texts

class ImChat {
 public:
  using Clock = std::function<QDateTime()>;
  using Guid = std::array<std::uint8_t, 16>;
  static constexpr std::int32_t kMinGoldForGift = 50;

  enum class SendOutcome { Empty, TooLong, NotSent, Sent };

  // `im` and `sink` outlive the chat; `session` (gift table, templates) may be null.
  ImChat(ImController& im, std::int32_t friendId, ImChatSink& sink, const foundation::TBChatCFG* session = nullptr,
         Clock clock = {});

  std::int32_t FriendId() const { return friendId_; }
  // The friend's nickname (the last known one when he is no friend any more).
  QString FriendNick() const;
  bool FriendOnline() const;

  // The window was shown: the off-line notice when the friend is known to be off line.
  void Shown();
  // The send action with the input box's HTML. TooLong and NotSent keep the
  // box's text (the caller clears it only for Sent).
  SendOutcome SendText(const QString& html);
  // A received 4010 for this friend.
  void ShowText(const wire::TIMChatText& text);
  // A notice line in the view.
  void AddNotice(const QString& text);

  // Gifts: the button's gift number and the count box's text.
  bool GiveGift(std::uint8_t giftNumber, const QString& countText);
  void ShowGiftRefused(const wire::TIMGiftRefused& refused);
  // `exact`: the datagram had exactly 44 bytes (others are ignored).
  void ShowGiftGiven(const wire::TIMGiftGiven& given, bool exact);
  // The gift show's next step (every 50 ms): the lines to append, or empty.
  QString ReleaseGiftLines();

  // Video signalling.
  void InviteVideo(const Guid& first, const Guid& second);
  void ShowInvitation(const wire::TIMVideoInvite& invite);
  void AcceptVideo();
  void RefuseVideo();
  void ShowInviteAnswer(const wire::TIMVideoReply& reply);
  void StopVideoCall();
  void ShowVideoStopped();
  void StartVideo(const wire::TIMVideoStart& start);
  // The window closes during a call: the stop goes out and the video stops.
  void CloseDuringVideo();
  VideoState Video() const { return video_; }
  const Guid& FirstId() const { return firstId_; }
  const Guid& SecondId() const { return secondId_; }

  // The sound file of the IM sound folder.
  QString SoundPath(const QString& file) const;

  // The header lines of sent (green) and received (blue) text.
  static QString HeaderLine(const QString& nickName, const QDateTime& at, bool own);

 private:
  void StopVideoPart();

  ImController& im_;
  std::int32_t friendId_;
  ImChatSink& sink_;
  const foundation::TBChatCFG* session_;
  Clock clock_;
  QString lastNick_;
  Guid firstId_{};
  Guid secondId_{};
  VideoState video_ = VideoState::Idle;
  room::TGiftShowMng giftShow_;
};

}  // namespace orv::im
