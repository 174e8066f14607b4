/*
 * Sends a randomly chosen cheer line from a GBK text file as a chat message to the selected chat
 * target, then echoes it in the private view. SendFlower throttles on the session's EnterTick.
 * Room entry stamps that tick and each sent flower stamps it again, so even the first flower is
 * held back until ten seconds after entering. The clock and the random index can both be replaced
 * for tests.
 */
#include "room/room_flowers.h"

#include <QFile>
#include <QRandomGenerator>

#include "foundation/deploy_path.h"
#include "foundation/session_state.h"
#include "room/chat_receive.h"
#include "room/chat_templates.h"
#include "room/room_controller.h"
#include "wire/gbk.h"

namespace orv::room {

QStringList ReadFlowerLines(const QString& fileName) {
  // The name is looked up ignoring letter case; a file that cannot be opened gives an empty list.
  QFile f(foundation::findPathIgnoringCase(fileName));
  if (!f.open(QIODevice::ReadOnly)) return {};
  // At most 64 KiB are read and converted from GBK before the text is split into lines.
  const QString all = QString::fromStdString(wire::gbkToUtf8(f.read(64 * 1024).toStdString()));
  QStringList lines;
  for (const QString& line : all.split(QLatin1Char('\n'))) {
    // Trimming also drops the carriage return of lines ending in CR LF; blank lines are left out.
    const QString l = line.trimmed();
    if (!l.isEmpty()) lines << l;
  }
  return lines;
}

RoomFlowers::RoomFlowers(RoomController& room)
    : room_(room), random_([](int count) { return static_cast<int>(QRandomGenerator::global()->bounded(count)); }) {}

FlowerOutcome RoomFlowers::SendFlower(bool whisper) {
  auto& session = room_.Session();
  auto& lists = room_.Lists();
  std::int32_t targetId = 0;
  if (!lists.ChatTargets.SelectedId(&targetId)) return FlowerOutcome::NoTarget;
  const auto* target = lists.Users.FindUser(targetId);
  if (!target) return FlowerOutcome::NoTarget;
  // The room's own clock unless a test gives one: EnterTick was stamped by it.
  const std::uint32_t now = clock_ ? clock_() : room_.Tick();
  // Unsigned subtraction keeps the gap right across a wrap of the millisecond counter, and only
  // whole seconds count. For example, EnterTick 1000 and now 7500 give 6, so the message says 4
  // seconds remain.
  const std::uint32_t passed = (now - session.EnterTick) / 1000;
  if (passed < kGapSeconds) {
    room_.ShowSystemMessage(ChatView::Private,
                            QStringLiteral("献花时间间隔为10秒！现在还有%1秒。").arg(kGapSeconds - passed));
    return FlowerOutcome::TooSoon;
  }
  const QStringList lines = ReadFlowerLines(session.ConfigDir + QStringLiteral("AcclamationMesssage.txt"));
  // A random index outside 0 … count − 1 is clamped. With an empty or missing file the text is
  // empty, and it is still sent.
  const QString text =
      lines.isEmpty()
          ? QString()
          : lines.at(std::clamp(random_(static_cast<int>(lines.size())), 0, static_cast<int>(lines.size()) - 1));
  const auto targetUserId = static_cast<std::int32_t>(target->Info.userId);
  room_.Net().SendChat(targetUserId, text, whisper ? 0 : 1, 0, whisper ? 1 : 0, 0);
  const QString header = BuildChatHeader(
      session, lists.Users, static_cast<std::int32_t>(session.CurrentUser.Info.userId), targetUserId, whisper);
  // The echo goes through the same reduction as received text.
  room_.Sink().AppendPrivate(header + ReduceReceived(text));
  // The gap restarts only after a flower has gone out; refused tries and tries without a target
  // leave EnterTick alone.
  session.EnterTick = now;
  return FlowerOutcome::Sent;
}

}  // namespace orv::room
