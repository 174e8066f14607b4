#pragma once
// The login window's decisions, free of widgets: which answering server to
// use, the saved user-id list, and the texts of the login answers.
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "foundation/configuration.h"

namespace orv::shell {

// The entry numbers of the answered servers, in slot order; the one at
// position (last digit of `second`) mod count is chosen. The index of the
// first slot with that entry number, or nothing when no server answered.
std::optional<int> ChooseAnsweredSlot(const std::array<foundation::TServerSlot, 10>& answered, int second);

// A probe answer (902) from `address`: fills the first free slot of
// `answered` with the configured server's entry number and the answer's
// ServerId and ports. Ignored (false) when `address` is no configured server,
// the ServerId is 0 (such a slot would still count as free) or no slot is free.
bool RecordProbeAnswer(const std::array<foundation::TServerEntry, 20>& servers,
                       std::array<foundation::TServerSlot, 10>& answered, std::uint32_t address, std::int32_t serverId,
                       std::uint16_t hallPort, std::uint16_t auxPort);

// The user ids of the saved list (comma-separated) that are integers above
// 0, in order; nothing for an empty list or "0".
QStringList SavedUserIds(const QString& saved);

// The saved list after a successful login as `typed`, where `listed` are the
// ids the login window offered: a new non-zero id goes in front; a listed id
// that is not first moves to the front, the rest staying whole and in order.
QString UpdatedSavedUserIds(const QString& saved, const QStringList& listed, const QString& typed);

// The failure text of a login answer's result; empty when it has none.
QString LoginFailureText(int result);
// The failure text of a room entry answer's result (none for 0 and 4).
QString RoomEntryFailureText(int result);

// The user id typed in the login window: 0 when it is not a number of 1 to
// 10 digits that fits an unsigned 32-bit id.
std::int32_t TypedUserId(const QString& text);

}  // namespace orv::shell
