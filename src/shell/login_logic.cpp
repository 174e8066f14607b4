/*
 * Helpers for the login flow with no shared state: each works only on its arguments. They pick a
 * server among those that answered a probe and record probe answers into free slots. They also
 * keep the comma-separated list of saved user ids, map result codes to messages and parse a typed
 * id.
 */
#include "shell/login_logic.h"

#include <vector>

namespace orv::shell {

std::optional<int> ChooseAnsweredSlot(const std::array<foundation::TServerSlot, 10>& answered, int second) {
  std::vector<int> entries;
  for (const auto& slot : answered)
    if (!slot.isFree()) entries.push_back(slot.ServerIndex);
  if (entries.empty()) return std::nullopt;
  // The last decimal digit of `second` indexes the occupied slots modulo their count. For
  // ServerIndex 3, 7 and 9 with second 44, the digit is 4 and 4 % 3 = 1, which picks 7. A negative
  // second such as -3 gives digit 7.
  const int digit = ((second % 10) + 10) % 10;
  const int chosen = entries[static_cast<std::size_t>(digit) % entries.size()];
  for (int i = 0; i < static_cast<int>(answered.size()); ++i)
    if (!answered[static_cast<std::size_t>(i)].isFree() && answered[static_cast<std::size_t>(i)].ServerIndex == chosen)
      return i;
  return std::nullopt;
}

bool RecordProbeAnswer(const std::array<foundation::TServerEntry, 20>& servers,
                       std::array<foundation::TServerSlot, 10>& answered, std::uint32_t address, std::int32_t serverId,
                       std::uint16_t hallPort, std::uint16_t auxPort) {
  // A zero server id is rejected. The address is matched against the server list, and its position
  // is stored 1-based, so 0 means not found. The answer fills the first free slot, and the
  // function returns false once all 10 slots are taken.
  if (serverId == 0) return false;
  int entryNumber = 0;
  for (std::size_t i = 0; i < servers.size(); ++i) {
    if (!servers[i].isEmpty() && servers[i].Ip == address) {
      entryNumber = static_cast<int>(i) + 1;
      break;
    }
  }
  if (entryNumber == 0) return false;
  for (auto& slot : answered) {
    if (!slot.isFree()) continue;
    slot.ServerIndex = entryNumber;
    slot.ServerId = serverId;
    slot.HallPort = hallPort;
    slot.AuxPort = auxPort;
    return true;
  }
  return false;
}

QStringList SavedUserIds(const QString& saved) {
  QStringList ids;
  // Empty text or "0" gives no ids. Parts are kept as written only when they parse as positive
  // numbers, so "12,abc,0,34" gives 12 and 34.
  if (saved.isEmpty() || saved == QLatin1String("0")) return ids;
  for (const QString& part : saved.split(QLatin1Char(','))) {
    bool ok = false;
    const qlonglong value = part.toLongLong(&ok);
    if (ok && value > 0) ids << part;
  }
  return ids;
}

QString UpdatedSavedUserIds(const QString& saved, const QStringList& listed, const QString& typed) {
  // An id not in the list is prepended when it is numeric and nonzero. A listed id moves to the
  // front: with "5,8,9" saved, typing 9 gives "9,5,8".
  if (!listed.contains(typed)) {
    bool ok = false;
    const qlonglong value = typed.toLongLong(&ok);
    if (!ok || value == 0) return saved;
    return typed + QLatin1Char(',') + saved;
  }
  QStringList parts = saved.split(QLatin1Char(','), Qt::SkipEmptyParts);
  const qsizetype at = parts.indexOf(typed);
  if (at == 0) return saved;
  if (at > 0) parts.removeAt(at);
  parts.prepend(typed);
  return parts.join(QLatin1Char(','));
}

QString LoginFailureText(int result) {
  switch (result) {
    case 1: return QStringLiteral("登陆失败,帐号或密码错误");
    case 2: return QStringLiteral("登陆失败,该房间已关闭");
    case 3: return QStringLiteral("登陆失败,房间已满");
    case 4: return QStringLiteral("登陆失败,服务器超过限定人数");
    case 5: return QStringLiteral("登陆失败,用户等级不符");
    case 6: return QStringLiteral("登陆失败,房间密码错误");
    case 7: return QStringLiteral("你曾经被本房间的管理员踢出，将被限制登陆10分钟");
    case 8: return QStringLiteral("您在该房间的黑名单中，不能进入");
    case 9: return QStringLiteral("您的虚拟币没有达到进入该房间的最低要求");
    case 10: return QStringLiteral("对不起，您当前使用的版本太低，请升级后使用");
    case 11: return QStringLiteral("登陆失败，你已被封IP");
    case 12: return QStringLiteral("登陆失败，你已被封号");
    case 13: return QStringLiteral("未知错误");
    default: return {};
  }
}

QString RoomEntryFailureText(int result) {
  switch (result) {
    case 1: return QStringLiteral("该房间尚未开放");
    case 2: return QStringLiteral("登陆失败,该房间已关闭");
    case 3: return QStringLiteral("登陆失败,房间已满");
    case 5: return QStringLiteral("登陆失败，该房间禁止游客进入");
    case 6: return QStringLiteral("您在该房间的黑名单中，不能进入");
    case 7: return QStringLiteral("您的帐号已被锁定！");
    case 8: return QStringLiteral("您的余额不足以支付门票金额，请先充值！");
    default: return {};
  }
}

std::int32_t TypedUserId(const QString& text) {
  const QString t = text.trimmed();
  // Only 1 to 10 ASCII digits with a value at most 0xFFFFFFFF are accepted; anything else gives 0.
  // Values above INT32_MAX wrap through the unsigned cast, so 4294967295 gives -1.
  if (t.isEmpty() || t.size() > 10) return 0;
  for (QChar c : t)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return 0;
  const qulonglong value = t.toULongLong();
  if (value > 0xFFFFFFFFull) return 0;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

}  // namespace orv::shell
