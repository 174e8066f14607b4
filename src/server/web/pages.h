#pragma once
// The server's web pages, rendered to complete UTF-8 HTML documents from the
// Directory. No I/O of their own: the web server parses the request, calls
// one of these and sends the result.
//
// The hall shows two of them in its embedded views and acts on link
// addresses that carry a command between "[[[" and "]]]":
//   group tree (left view)   "[[[<group id>]]]"   shows that group's room list,
//                            "[[[game|<program>]]]" starts a game program;
//   room lists (right view)  "[[[GO_x_<room id>_y]]]" enters the room.
// Only numbers and fixed names ever go into those addresses; every text that
// comes from the data is escaped, brackets included, so a name can never
// forge a command.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "server/web/directory.h"

namespace orv::server::web {

struct Page {
  int status = 200;
  std::string html;
};

// Rooms per page of a group's room list.
inline constexpr int kRoomsPerPage = 20;
// The game the group tree offers, and the program the hall starts for it.
inline constexpr std::string_view kGameProgram = "Rotora";

// A user id as the client writes it: unsigned decimal, 1 to 10 digits, no
// sign or spaces, 1 ... 4294967295.
std::optional<std::uint32_t> parseUserId(std::string_view text);
// A positive int32 in plain decimal (group ids, page numbers).
std::optional<std::int32_t> parsePositiveInt(std::string_view text);

// The hall's link commands.
std::string groupLink(std::int32_t groupId);     // "[[[12]]]"
std::string gameLink(std::string_view program);  // "[[[game|Rotora]]]"
std::string roomEntryLink(std::int32_t roomId);  // "[[[GO_x_305_y]]]"

// A query parameter: nothing when the request does not carry it.
using Param = std::optional<std::string_view>;

// group_url: the room-group tree with group links and the game link.
Page renderGroupTree(const Directory& directory);
// hall_url: the hall's start page: popular rooms with entry links, the groups.
Page renderHall(const Directory& directory);
// room_url ?GroupID=&page=: one page of a group's rooms with entry links;
// without GroupID the list of groups.
Page renderRoomList(const Directory& directory, Param groupId, Param page);
// paihangbang_url: rankings inside the hall's room view (rooms with entry links).
Page renderRanking(const Directory& directory);
// rankinside_url: the same rankings for the plain ranking window (no commands).
Page renderRankInside(const Directory& directory);
// jiabin_url: guests of honour.
Page renderGuests(const Directory& directory);
// lookusermsg_url ?UserID=: a user's public information; without UserID a
// look-up form; a bad or unknown id gives a "not found" page.
Page renderUserInfo(const Directory& directory, Param userId);
// agent_url, onlinepay_url, getloginpwd_url, home_url.
Page renderAgent(const Directory& directory);
Page renderPayment(const Directory& directory);
Page renderPasswordHelp(const Directory& directory);
Page renderHome(const Directory& directory);
// help_usergroup_url and help_userRight_url.
Page renderHelpUserGroups(const Directory& directory);
Page renderHelpUserRights(const Directory& directory);

// Any other address; a hall command opened outside the client says so.
Page renderNotFound(std::string_view path);
// A request the server refuses (wrong method, malformed).
Page renderBadRequest(int status);
// The data could not be read.
Page renderServerError();

}  // namespace orv::server::web
