#pragma once
// The commands that the hall's web pages carry in their links between "[[["
// and "]]]", and the start of a game program they name. Free of widgets.
#include <QString>
#include <QStringList>
#include <optional>

namespace orv::shell {

// A link of the room-group page.
struct GroupLinkCommand {
  enum Kind { None, Group, Game } kind = None;
  QString group;    // Group: the group id text
  QString program;  // Game: the program name (second "|"-separated part)
};

// The address as the view reports it may be percent-encoded: decoded first.
// None when it carries no bracketed text (the navigation proceeds).
GroupLinkCommand ParseGroupLink(const QString& address);

// The room list's address for a group: `roomUrl` + "?GroupID=<g>&page=1".
QString GroupRoomListUrl(const QString& roomUrl, const QString& group);

// A link of the room-list page. Nothing when the address has no "[[["
// (the navigation proceeds). Otherwise the navigation is cancelled and, when
// the text between "[[[GO_" and "]]]" is not empty, the room id: what lies
// between its first and second "_" (-1 when that is not a number). A
// cancelled link without a room gives roomId nothing.
struct RoomLinkCommand {
  std::optional<std::int32_t> roomId;
};
std::optional<RoomLinkCommand> ParseRoomLink(const QString& address);

// The program a game link may start: `name` must be a plain file name (no
// folder, no "..", no control characters, not hidden) and the file must lie
// in `appDir` and be executable. The full path, or empty when refused.
QString GameProgramPath(const QString& appDir, const QString& name);

}  // namespace orv::shell
