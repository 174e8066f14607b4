/*
 * Runs the send action as a fixed chain of checks, each refusal ending it with its own outcome and
 * message. The HTML is filtered, given emotion tags and wrapped before its size is measured. The
 * box is cleared only once a target is found, just before the request, and the echo is built from
 * the same HTML that went out.
 */
#include "room/chat_send.h"

#include "foundation/session_state.h"
#include "room/chat_html.h"
#include "room/chat_receive.h"
#include "room/chat_templates.h"
#include "room/room_user_lists.h"
#include "wire/gbk.h"

namespace orv::room {

namespace {
constexpr std::uint32_t kMinSendGapMs = 300;
constexpr std::uint32_t kGuestWaitSeconds = 60;
constexpr std::size_t kMaxChatBytes = 800;
}  // namespace

QString OverLimitText(std::size_t bytes, std::size_t limit) {
  return QStringLiteral("消息未发送：共%1字节（含字体格式），比上限%2字节多%3字节，请删减后再发送")
      .arg(bytes)
      .arg(limit)
      .arg(bytes - limit);
}

// Ids strictly between the two bounds count as guests: 800000001 is one, 800000000 is not.
bool IsGuest(std::uint32_t userId) { return userId > 800000000u && userId < 900000000u; }

ChatSendOutcome RunChatSend(ChatSendContext& c) {
  auto& s = c.session;
  auto& targets = c.lists.ChatTargets;
  const std::uint32_t now = c.clock();
  if (IsGuest(s.CurrentUser.Info.userId)) {
    if (c.whisper && targets.JoinedText().trimmed() != QStringLiteral("大家")) {
      c.warningBox(QStringLiteral("你不能说悄悄话"));
      return ChatSendOutcome::GuestWhisper;
    }
    // Unsigned subtraction stays correct across a tick wraparound. Whole seconds are compared, so
    // 59999 ms after entering still counts as 59 s, which is too early.
    if ((now - s.EnterTick) / 1000 < kGuestWaitSeconds) {
      c.systemMessage(QStringLiteral("您是游客，权限不够，一分钟后才能发言！"));
      return ChatSendOutcome::GuestTooEarly;
    }
  }
  if (s.InRoom == 0) return ChatSendOutcome::NotInRoom;
  if (targets.SelectedIndex() == 0 && c.whisper) {
    c.warningBox(QStringLiteral("你不能对所有人说悄悄话"));
    return ChatSendOutcome::WhisperToEveryone;
  }
  QString html = c.getHtml().trimmed();
  if (html.isEmpty()) {
    c.warningBox(QStringLiteral("内容不能为空"));
    return ChatSendOutcome::Empty;
  }
  // The box keeps its text until the text goes out: a refused message is
  // never lost, the user can shorten it or wait and send it again.
  html = ApplyFilter(html, ReadFilterWords(c.filterFile));
  html = ExpandEmotionCodes(html, c.emotionDir);
  html = WrapInTt(html, c.font, c.color);
  // With no target selected, the first entry is used, which the whisper check treats as everyone.
  if (targets.SelectedIndex() < 0) targets.SetSelectedIndex(0);
  // The size is taken on the wrapped HTML in GBK, so the font markup counts toward the 800 bytes.
  if (const std::size_t bytes = wire::gbkLength(html.toStdString()); bytes > kMaxChatBytes) {
    c.systemMessage(OverLimitText(bytes, kMaxChatBytes));
    return ChatSendOutcome::TooLong;
  }
  // The length check comes first, so a message that is too long does not reset the send gap.
  if (now - s.LastChatTick < kMinSendGapMs) {
    c.systemMessage(QStringLiteral("您的发言速度太快，请稍候再试"));
    return ChatSendOutcome::TooFast;
  }
  // The tick is stamped before the room's public and private bans are checked, so a refused
  // message also starts a new 300 ms gap.
  s.LastChatTick = now;
  if (s.RoomInfo.noPublicChat == 1 && targets.SelectedIndex() == 0) {
    c.systemMessage(QStringLiteral("消息发送失败，本房间禁止公聊"));
    return ChatSendOutcome::NoPublicChat;
  }
  if (s.RoomInfo.noPrivateChat == 1 && c.whisper) {
    c.systemMessage(QStringLiteral("消息发送失败，本房间禁止私聊"));
    return ChatSendOutcome::NoPrivateChat;
  }
  std::int32_t targetId = 0;
  if (!targets.SelectedId(&targetId)) return ChatSendOutcome::NoTarget;
  const auto* target = c.lists.Users.FindUser(targetId);
  if (!target) return ChatSendOutcome::NoTarget;
  const auto targetUserId = static_cast<std::int32_t>(target->Info.userId);
  // Cleared only here, after every refusal has been passed.
  c.clearInput();
  // The public flag is 1 and the whisper flag is 0, or the reverse for a whisper.
  c.send(targetUserId, html, c.whisper ? 0 : 1, c.whisper ? 1 : 0);
  const QString header =
      BuildChatHeader(s, c.lists.Users, static_cast<std::int32_t>(s.CurrentUser.Info.userId), targetUserId, c.whisper);
  // The echo goes through the same reduction as received text.
  c.echo(header + ReduceReceived(html));
  return ChatSendOutcome::Sent;
}

}  // namespace orv::room
