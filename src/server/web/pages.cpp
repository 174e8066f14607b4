/*
 * Renders the server's web pages as complete HTML documents built from Directory queries, with no
 * I/O of its own. Each public render function assembles a body string from the shared table
 * helpers and hands it to document(), which adds the head, the inline stylesheet and, for the Site
 * layout, a navigation bar, then returns a Page carrying the HTTP status. Pages meant for the
 * hall's embedded views put "[[[...]]]" command addresses from groupLink, gameLink and
 * roomEntryLink into their links, while browser pages use ordinary paths. loadAllRooms reads the
 * groups and their rooms once per request into an AllRooms value that the hall, home, room-list
 * and group-tree pages share. parseUserId and parsePositiveInt turn raw query text into ids before
 * any directory lookup, and a failed parse leads to a 404 page rather than a lookup.
 */
#include "server/web/pages.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "server/common/user_ids.h"
#include "text/text.h"

namespace orv::server::web {
namespace {

constexpr std::string_view kSiteName = "Orvella";
// Row cap for each of the two user rankings (gold and points), passed straight to the directory's
// top-N queries.
constexpr std::size_t kRankingSize = 20;
// Used both for the popular open rooms on the hall and home pages and for the room ranking, so
// changing it affects both.
constexpr std::size_t kPopularRooms = 10;
// Upper bound passed to UsersWithRole for the guest and agent lists; the directory decides which
// users fall inside it.
constexpr std::size_t kListedUsers = 100;

// Inlined into the head of every document, so pages need no separate stylesheet request; the class
// names here (tag variants, num, muted, cols, pager, tree, site) are the ones the helpers below
// emit.
constexpr std::string_view kStyle = R"css(
*{box-sizing:border-box}
body{margin:0;padding:12px 14px;background:#f4f7fa;color:#1f2933;
font:13px/1.55 "WenQuanYi Micro Hei","Noto Sans CJK SC","Microsoft YaHei",sans-serif}
body.narrow{padding:8px 8px}
h1{font-size:17px;margin:0 0 10px;color:#0b5c8a}
h2{font-size:14px;margin:16px 0 6px;padding-bottom:3px;color:#0b5c8a;border-bottom:1px solid #d3e2ee}
a{color:#0a66a8;text-decoration:none}
a:hover{text-decoration:underline}
p{margin:6px 0}
table{width:100%;border-collapse:collapse;background:#fff;border:1px solid #d3e2ee}
th,td{padding:5px 8px;text-align:left;border-bottom:1px solid #e6eef5;vertical-align:top;overflow-wrap:anywhere}
th{background:#e8f1f8;color:#334e68;font-weight:600;white-space:nowrap}
tr:nth-child(even) td{background:#fafcfe}
.num{text-align:right;white-space:nowrap;font-variant-numeric:tabular-nums}
.c{text-align:center}
.muted{color:#7b8794}
.tag{display:inline-block;margin:0 4px 0 0;padding:0 5px;border-radius:3px;font-size:12px;line-height:18px;
background:#e4e7eb;color:#3e4c59;white-space:nowrap}
.tag.lock{background:#fde7c7;color:#8a4b00}
.tag.ticket{background:#dcefdc;color:#1f6b2a}
.tag.vip{background:#f6d8ef;color:#7a1f6b}
.tag.full{background:#fbd9d9;color:#a61b1b}
.tag.closed{background:#e6e6e6;color:#777}
.cols{display:flex;flex-wrap:wrap;gap:0 12px}
.cols>section{flex:1 1 300px;min-width:0}
.pager{margin:8px 0;text-align:center}
.pager a,.pager span{margin:0 8px}
.notice{margin:8px 0;padding:8px 10px;background:#fff8e6;border:1px solid #f0d9a0;border-radius:4px}
.card{padding:12px 14px;background:#fff;border:1px solid #d3e2ee;border-radius:4px}
dl.info{display:grid;grid-template-columns:96px 1fr;gap:4px 10px;margin:0}
dl.info dt{color:#52606d}
dl.info dd{margin:0;overflow-wrap:anywhere}
ul.tree,ul.tree ul{list-style:none;margin:0;padding:0}
ul.tree ul{padding-left:14px}
ul.tree li{padding:2px 0}
ul.tree a{display:inline-block;max-width:100%;overflow-wrap:anywhere}
nav.site{margin:-12px -14px 12px;padding:7px 14px;background:#0b5c8a}
nav.site a{color:#fff;margin-right:14px}
nav.site b{color:#fff;margin-right:18px}
form.lookup{margin:12px 0}
form.lookup input{width:140px;padding:3px 5px;border:1px solid #b8c8d6;border-radius:3px}
form.lookup button{padding:3px 10px}
)css";

// Picks what document() adds around the body: Narrow only adds a body class with tighter padding,
// Site adds siteNavigation(), and Embedded adds neither.
enum class Layout {
  Embedded,  // the hall's views and its small windows: no site navigation
  Narrow,    // the group tree beside the room list
  Site,      // pages a user opens in a browser: with the site navigation
};

// ---- text helpers ----------------------------------------------------------

std::string esc(std::string_view text) { return text::EscapeHtml(text); }

// Formats with thousands separators by inserting a comma wherever the count of remaining digits is
// a multiple of three, e.g. 1234567 gives "1,234,567" because commas fall before digit indexes 1
// and 4; the sign is prefixed afterwards.
std::string number(std::int64_t value) {
  const bool negative = value < 0;
  // Through unsigned so the lowest int64 has a magnitude too.
  std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
  std::string digits = std::to_string(magnitude);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i != 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return negative ? "-" + out : out;
}

// ---- document frame ----------------------------------------------------------

std::string siteNavigation() {
  // Fixed browser paths only; emitted solely for Layout::Site pages, never inside the hall's
  // embedded views.
  return std::string("<nav class=\"site\"><b>") + std::string(kSiteName) +
         "</b><a href=\"/\">首页</a><a href=\"/rankinside\">排行榜</a>"
         "<a href=\"/guests\">嘉宾</a><a href=\"/agent\">代理</a><a href=\"/pay\">在线充值</a>"
         "<a href=\"/password\">找回密码</a><a href=\"/help/usergroup\">身份说明</a>"
         "<a href=\"/help/userright\">权限说明</a></nav>\n";
}

// Wraps a finished body in the full document; the title is escaped here, so callers may pass raw
// data such as a nickname. Status defaults to 200, and the error pages pass 404 or 500 explicitly.
Page document(std::string_view title, const std::string& body, Layout layout = Layout::Embedded, int status = 200) {
  std::string html;
  // The extra 512 bytes cover the fixed head and closing markup, so the common case avoids
  // reallocating while appending.
  html.reserve(body.size() + kStyle.size() + 512);
  html += "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
  html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  html += "<title>" + esc(title) + " - " + std::string(kSiteName) + "</title>\n";
  html += "<style>" + std::string(kStyle) + "</style>\n</head>\n";
  html += layout == Layout::Narrow ? "<body class=\"narrow\">\n" : "<body>\n";
  if (layout == Layout::Site) html += siteNavigation();
  html += body;
  html += "</body>\n</html>\n";
  return Page{status, std::move(html)};
}

// ---- shared pieces -------------------------------------------------------------

class TypeNames {
 public:
  // Copies the directory's type list once; List() keeps its order and duplicates, while the map
  // gives Label a lookup by type number.
  explicit TypeNames(const Directory& directory) : list_(directory.UserTypes()) {
    // emplace never overwrites, so when a type number appears twice the first name in directory
    // order is the one Label uses.
    for (const auto& entry : list_) names_.emplace(entry.type, entry.name);
  }
  // Returns already escaped HTML; a type with no entry or an empty name falls back to the word for
  // "type" plus its number, e.g. type 7 gives "类型 7".
  std::string Label(std::uint8_t type) const {
    auto it = names_.find(type);
    if (it != names_.end() && !it->second.empty()) return esc(it->second);
    return "类型 " + std::to_string(type);
  }
  const std::vector<UserTypeName>& List() const { return list_; }

 private:
  std::vector<UserTypeName> list_;
  std::map<std::uint8_t, std::string> names_;
};

std::string userLink(std::uint32_t id, std::string_view nickName) {
  // The numeric id is the only part of the address, so the query string needs no escaping; the
  // nickname is escaped as link text.
  return "<a href=\"/user?UserID=" + std::to_string(id) + "\">" + esc(nickName) + "</a>";
}

// Tags are appended in a fixed order; the "full" tag needs an open room with a positive capacity,
// e.g. 30 online in a room of capacity 30 is full, while capacity 0 never shows it.
std::string roomTags(const RoomSummary& room) {
  std::string tags;
  if (room.closed) tags += "<span class=\"tag closed\">已关闭</span>";
  if (room.hasPassword) tags += "<span class=\"tag lock\">需密码</span>";
  // Ticket fee 0 or below shows no tag.
  if (room.ticketFee > 0) tags += "<span class=\"tag ticket\">门票 " + number(room.ticketFee) + " 金币</span>";
  if (room.vipOnly) tags += "<span class=\"tag vip\">VIP</span>";
  if (!room.closed && room.capacity > 0 && room.online >= room.capacity) tags += "<span class=\"tag full\">已满</span>";
  return tags;
}

// Shows "online / capacity" only when a capacity is set; otherwise just the online count, e.g. "12
// / 50" versus "12".
std::string onlineText(const RoomSummary& room) {
  std::string text = number(room.online);
  if (room.capacity > 0) text += " / " + number(room.capacity);
  return text;
}

// A room's name: an entry link when the page sits in the hall's room view and
// the room is open, plain text otherwise.
std::string roomName(std::int32_t id, std::string_view name, bool entryLink) {
  if (!entryLink) return esc(name);
  return "<a href=\"" + roomEntryLink(id) + "\" title=\"进入房间\">" + esc(name) + "</a>";
}

std::string roomTable(const std::vector<RoomSummary>& rooms, bool entryLinks) {
  std::string html =
      "<table>\n<tr><th>房间</th><th class=\"num\">房间号</th><th class=\"num\">在线</th>"
      "<th>说明</th></tr>\n";
  for (const auto& room : rooms) {
    // A closed room never gets an entry link, even on pages that ask for them, so the hall cannot
    // be sent into a closed room from this table.
    html += "<tr><td>" + roomName(room.id, room.name, entryLinks && !room.closed) + "</td>";
    html += "<td class=\"num\">" + std::to_string(room.id) + "</td>";
    html += "<td class=\"num\">" + onlineText(room) + "</td>";
    html += "<td>" + roomTags(room) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Ranks are assigned by position in the directory's order, 1, 2, 3 and so on, so equal values
// still get distinct ranks; an empty list yields a "no data" note instead of an empty table.
std::string rankedUserTable(const std::vector<RankedUser>& users, std::string_view valueName, const TypeNames& types) {
  if (users.empty()) return "<p class=\"muted\">暂无数据</p>\n";
  std::string html = "<table>\n<tr><th class=\"num\">名次</th><th>用户</th><th>身份</th><th class=\"num\">" +
                     std::string(valueName) + "</th></tr>\n";
  int rank = 0;
  for (const auto& user : users) {
    html += "<tr><td class=\"num\">" + std::to_string(++rank) + "</td><td>" + userLink(user.id, user.nickName) +
            " <span class=\"muted\">(" + std::to_string(user.id) + ")</span></td><td>" + types.Label(user.userType) +
            "</td><td class=\"num\">" + number(user.value) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// entryLinks is applied to every row as given; the renderRanking and renderRankInside callers
// decide it.
std::string rankedRoomTable(const std::vector<RankedRoom>& rooms, bool entryLinks) {
  if (rooms.empty()) return "<p class=\"muted\">暂无数据</p>\n";
  std::string html =
      "<table>\n<tr><th class=\"num\">名次</th><th>房间</th><th class=\"num\">房间号</th>"
      "<th class=\"num\">在线</th></tr>\n";
  int rank = 0;
  for (const auto& room : rooms) {
    html += "<tr><td class=\"num\">" + std::to_string(++rank) + "</td><td>" + roomName(room.id, room.name, entryLinks) +
            "</td><td class=\"num\">" + std::to_string(room.id) + "</td><td class=\"num\">" + number(room.online) +
            "</td></tr>\n";
  }
  return html + "</table>\n";
}

// emptyText is inserted unescaped, so callers pass fixed literals only.
std::string userTable(const std::vector<PublicUser>& users, const TypeNames& types, std::string_view emptyText) {
  if (users.empty()) return "<p class=\"muted\">" + std::string(emptyText) + "</p>\n";
  std::string html = "<table>\n<tr><th>昵称</th><th class=\"num\">号码</th><th>身份</th></tr>\n";
  for (const auto& user : users) {
    html += "<tr><td>" + userLink(user.id, user.nickName) + "</td><td class=\"num\">" + std::to_string(user.id) +
            "</td><td>" + types.Label(user.userType) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// Every room of every group once, with the groups for the summaries.
struct AllRooms {
  // Directory order, possibly including a group id more than once; consumers that iterate it see
  // each occurrence.
  std::vector<RoomGroup> groups;
  // All rooms of each group as the directory returned them, so a room in two groups is counted in
  // both groups' summaries.
  std::map<std::int32_t, std::vector<RoomSummary>> byGroup;
  // Each room id once across all groups, in first-seen order; this drives the total room count and
  // the popular list.
  std::vector<RoomSummary> distinct;
  // Sum over distinct rooms only, with negative online counts treated as 0.
  std::int64_t online = 0;
};

AllRooms loadAllRooms(const Directory& directory) {
  AllRooms all;
  all.groups = directory.RoomGroups();
  std::set<std::int32_t> seen;
  for (const auto& group : all.groups) {
    // A repeated group id is fetched only once; its first fetch stays in byGroup.
    if (all.byGroup.count(group.id) != 0) continue;
    auto rooms = directory.RoomsOfGroup(group.id);
    for (const auto& room : rooms) {
      // set::insert reports whether the id was new, so a room shared by several groups adds to
      // distinct and to the total only the first time.
      if (seen.insert(room.id).second) {
        all.distinct.push_back(room);
        all.online += std::max(room.online, 0);
      }
    }
    // Moved only after the loop above has copied what it needs into distinct.
    all.byGroup.emplace(group.id, std::move(rooms));
  }
  return all;
}

std::int64_t onlineOf(const std::vector<RoomSummary>& rooms) {
  std::int64_t sum = 0;
  // Clamps negative counts the same way loadAllRooms does, so per-group sums and the total agree.
  for (const auto& room : rooms) sum += std::max(room.online, 0);
  return sum;
}

// Closed rooms are excluded before sorting; stable_sort keeps first-seen order among rooms with
// equal online counts, and the result is cut to count.
std::vector<RoomSummary> popularOpenRooms(const AllRooms& all, std::size_t count) {
  std::vector<RoomSummary> rooms;
  for (const auto& room : all.distinct) {
    if (!room.closed) rooms.push_back(room);
  }
  std::stable_sort(rooms.begin(), rooms.end(),
                   [](const RoomSummary& a, const RoomSummary& b) { return a.online > b.online; });
  if (rooms.size() > count) rooms.resize(count);
  return rooms;
}

std::string roomListAddress(std::int32_t groupId, int page) {
  // The ampersand is written as an entity because the result is placed inside an href attribute.
  return "/room?GroupID=" + std::to_string(groupId) + "&amp;page=" + std::to_string(page);
}

// One row per group entry, linking to page 1 of its room list, with the group's room count and
// online sum taken from byGroup.
std::string groupSummaryTable(const AllRooms& all) {
  if (all.groups.empty()) return "<p class=\"muted\">暂无房间分类</p>\n";
  std::string html = "<table>\n<tr><th>分类</th><th class=\"num\">房间</th><th class=\"num\">在线</th></tr>\n";
  for (const auto& group : all.groups) {
    const auto it = all.byGroup.find(group.id);
    // Fallback for a group absent from byGroup, so that row shows zero rooms and zero online
    // instead of failing the lookup.
    const std::vector<RoomSummary> none;
    const auto& rooms = it != all.byGroup.end() ? it->second : none;
    html += "<tr><td><a href=\"" + roomListAddress(group.id, 1) + "\">" + esc(group.name) +
            "</a></td><td class=\"num\">" + number(static_cast<std::int64_t>(rooms.size())) +
            "</td><td class=\"num\">" + number(onlineOf(rooms)) + "</td></tr>\n";
  }
  return html + "</table>\n";
}

// ---- group tree ------------------------------------------------------------------

void appendGroupBranch(std::string& html, const RoomGroup& group, const AllRooms& all,
                       const std::multimap<std::int32_t, const RoomGroup*>& children, std::set<std::int32_t>& shown) {
  // Marking the group before recursing stops infinite recursion when parents form a loop, and
  // keeps a group from appearing twice in the tree.
  if (!shown.insert(group.id).second) return;  // a group listed twice or a cycle
  const auto it = all.byGroup.find(group.id);
  const std::int64_t online = it != all.byGroup.end() ? onlineOf(it->second) : 0;
  // Group entries use hall command addresses, so this tree only works inside the hall's left view.
  html += "<li><a href=\"" + groupLink(group.id) + "\">" + esc(group.name) +
          "</a> <span class=\"muted\" title=\"在线人数\">(" + number(online) + ")</span>";
  const auto range = children.equal_range(group.id);
  // Children render into a separate string so that a group without visible children gets no empty
  // nested list.
  std::string inner;
  for (auto child = range.first; child != range.second; ++child) {
    appendGroupBranch(inner, *child->second, all, children, shown);
  }
  if (!inner.empty()) html += "\n<ul>\n" + inner + "</ul>\n";
  html += "</li>\n";
}

}  // namespace

// ---- public helpers ----------------------------------------------------------------

std::optional<std::uint32_t> parseUserId(std::string_view text) {
  // At most 10 digits keeps the value below 10,000,000,000, so the uint64 accumulator cannot
  // overflow before the range check. Leading zeros are accepted, e.g. "007" yields 7.
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  // Zero and anything above 4294967295 are rejected, e.g. "4294967296" gives nullopt.
  if (value == 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

// Same digit-only rules as parseUserId, but the range is 1 to 2147483647; signs, spaces and empty
// text give nullopt.
std::optional<std::int32_t> parsePositiveInt(std::string_view text) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (value <= 0 || value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

// Only the number goes into the command, so no data text can change it.
std::string groupLink(std::int32_t groupId) { return "[[[" + std::to_string(groupId) + "]]]"; }

// The program name is escaped before it goes into the command text.
std::string gameLink(std::string_view program) { return "[[[game|" + esc(program) + "]]]"; }

std::string roomEntryLink(std::int32_t roomId) { return "[[[GO_x_" + std::to_string(roomId) + "_y]]]"; }

// ---- pages ---------------------------------------------------------------------------

Page renderGroupTree(const Directory& directory) {
  // Group ids present in this load; a parent id outside this set counts as missing.
  const AllRooms all = loadAllRooms(directory);
  std::set<std::int32_t> known;
  for (const auto& group : all.groups) known.insert(group.id);
  // A group whose parent is missing (or itself) stands at the top so it is never lost.
  std::multimap<std::int32_t, const RoomGroup*> children;
  std::vector<const RoomGroup*> roots;
  for (const auto& group : all.groups) {
    // Three ways to become a root: parent 0, parent equal to itself, or a parent id that names no
    // loaded group.
    if (group.parentId == 0 || group.parentId == group.id || known.count(group.parentId) == 0) {
      roots.push_back(&group);
    } else {
      children.emplace(group.parentId, &group);
    }
  }
  std::string body = "<h1>房间分类</h1>\n";
  std::string tree;
  std::set<std::int32_t> shown;
  // Roots keep directory order; children under one parent come out in insertion order because
  // multimap keeps equal keys in that order.
  for (const RoomGroup* root : roots) appendGroupBranch(tree, *root, all, children, shown);
  // Groups only reachable through a cycle of parents.
  for (const auto& group : all.groups) {
    // Example: if A's parent is B and B's parent is A, neither is a root; the first one in list
    // order is shown at the top and the other nests beneath it, after which shown stops the loop.
    if (shown.count(group.id) == 0) appendGroupBranch(tree, group, all, children, shown);
  }
  body += tree.empty() ? "<p class=\"muted\">暂无房间分类</p>\n" : "<ul class=\"tree\">\n" + tree + "</ul>\n";
  body +=
      "<h2>游戏</h2>\n<ul class=\"tree\">\n<li><a href=\"" + gameLink(kGameProgram) + "\">幸运转盘</a></li>\n</ul>\n";
  // Narrow layout because the hall shows this page as its left view beside the room list.
  return document("房间分类", body, Layout::Narrow);
}

// Hall start page: totals from distinct rooms, the popular open rooms with entry links, then the
// group summary.
Page renderHall(const Directory& directory) {
  const AllRooms all = loadAllRooms(directory);
  std::string body = "<h1>聊天大厅</h1>\n";
  body += "<p>当前在线 <b>" + number(all.online) + "</b> 人，共 <b>" +
          number(static_cast<std::int64_t>(all.distinct.size())) +
          "</b> 个房间。点击左侧分类查看房间，点击房间名称进入房间。</p>\n";
  body += "<h2>热门房间</h2>\n";
  const auto popular = popularOpenRooms(all, kPopularRooms);
  body += popular.empty() ? "<p class=\"muted\">暂无开放的房间</p>\n" : roomTable(popular, true);
  body += "<h2>房间分类</h2>\n" + groupSummaryTable(all);
  return document("聊天大厅", body);
}

// Three outcomes: no GroupID lists all groups; an unparsable or unknown GroupID gives a 404 page;
// otherwise one page of that group's rooms.
Page renderRoomList(const Directory& directory, Param groupIdText, Param pageText) {
  if (!groupIdText) {
    const AllRooms all = loadAllRooms(directory);
    return document("房间列表", "<h1>房间列表</h1>\n" + groupSummaryTable(all));
  }
  const auto groupId = parsePositiveInt(*groupIdText);
  std::optional<RoomGroup> group;
  if (groupId) {
    // Linear search over the group list; the first group with a matching id is used.
    for (auto& candidate : directory.RoomGroups()) {
      if (candidate.id == *groupId) {
        group = std::move(candidate);
        break;
      }
    }
  }
  if (!group) {
    return document("分类不存在",
                    "<h1>分类不存在</h1>\n<p>没有找到这个房间分类，请在左侧重新选择。</p>\n"
                    "<p><a href=\"/hall\">返回聊天大厅</a></p>\n",
                    Layout::Embedded, 404);
  }
  const auto rooms = directory.RoomsOfGroup(group->id);
  // Ceiling division with a floor of 1, e.g. 45 rooms give (45 + 19) / 20 = 3 pages and an empty
  // group still has page 1 of 1.
  const int pages = std::max(1, static_cast<int>((rooms.size() + kRoomsPerPage - 1) / kRoomsPerPage));
  int page = 1;
  if (pageText) {
    // A missing or unparsable page number falls back to page 1, and a too-large one is clamped,
    // e.g. page 9 of 3 shows page 3.
    if (const auto asked = parsePositiveInt(*pageText)) page = std::min(*asked, pages);
  }
  std::string body = "<h1>" + esc(group->name) + "</h1>\n";
  body += "<p class=\"muted\"><a href=\"/hall\">聊天大厅</a> › " + esc(group->name) + " · " +
          number(static_cast<std::int64_t>(rooms.size())) + " 个房间，在线 " + number(onlineOf(rooms)) + " 人</p>\n";
  if (rooms.empty()) {
    body += "<p class=\"muted\">该分类暂无房间</p>\n";
  } else {
    // Page is at least 1 and at most pages here, so first stays within the vector; e.g. page 3 of
    // 45 rooms starts at index 40.
    const auto first = rooms.begin() + static_cast<std::ptrdiff_t>(page - 1) * kRoomsPerPage;
    // The last page stops at the end, e.g. indexes 40 to 44 for 45 rooms.
    const auto last = rooms.end() - first > kRoomsPerPage ? first + kRoomsPerPage : rooms.end();
    body += roomTable(std::vector<RoomSummary>(first, last), true);
  }
  // The pager appears only when there is more than one page; the previous and next links are left
  // out at the first and last page.
  if (pages > 1) {
    body += "<div class=\"pager\">";
    if (page > 1) body += "<a href=\"" + roomListAddress(group->id, page - 1) + "\">« 上一页</a>";
    body += "<span>第 " + std::to_string(page) + " / " + std::to_string(pages) + " 页</span>";
    if (page < pages) body += "<a href=\"" + roomListAddress(group->id, page + 1) + "\">下一页 »</a>";
    body += "</div>\n";
  }
  // document() escapes the group name used as title.
  return document(group->name, body);
}

namespace {

// Gold and points rankings side by side in the cols layout, followed by the room ranking;
// roomEntryLinks alone separates the hall view from the plain window.
std::string rankingBody(const Directory& directory, bool roomEntryLinks) {
  const TypeNames types(directory);
  std::string body = "<div class=\"cols\">\n<section>\n<h2>金币排行</h2>\n" +
                     rankedUserTable(directory.TopUsersByGold(kRankingSize), "金币", types) +
                     "</section>\n<section>\n<h2>积分排行</h2>\n" +
                     rankedUserTable(directory.TopUsersByPoints(kRankingSize), "积分", types) + "</section>\n</div>\n";
  body += "<h2>人气房间</h2>\n" + rankedRoomTable(directory.TopRoomsByOnline(kPopularRooms), roomEntryLinks);
  return body;
}

std::string agentSection(const Directory& directory, const TypeNames& types) {
  // Shared by the agent, payment and password pages, each of which points readers to these agents.
  return "<h2>代理名单</h2>\n" + userTable(directory.UsersWithRole(UserRole::Agent, kListedUsers), types, "暂无代理");
}

}  // namespace

Page renderRanking(const Directory& directory) {
  // With room entry links, for the hall's room view.
  return document("排行榜", "<h1>排行榜</h1>\n" + rankingBody(directory, true));
}

Page renderRankInside(const Directory& directory) {
  // Without entry links, for a window where hall commands would not be acted on.
  return document("排行榜", "<h1>排行榜</h1>\n" + rankingBody(directory, false));
}

Page renderGuests(const Directory& directory) {
  const TypeNames types(directory);
  std::string body = "<h1>嘉宾</h1>\n<p>本站的主持与特邀嘉宾：</p>\n";
  body += userTable(directory.UsersWithRole(UserRole::Guest, kListedUsers), types, "暂无嘉宾");
  return document("嘉宾", body, Layout::Site);
}

// An absent or empty UserID shows only the look-up form with status 200; every other failure
// returns 404 with the form repeated.
Page renderUserInfo(const Directory& directory, Param userIdText) {
  const std::string form =
      "<form class=\"lookup\" method=\"get\" action=\"/user\"><label>用户号码 "
      "<input name=\"UserID\" inputmode=\"numeric\" maxlength=\"10\" pattern=\"[0-9]+\"></label> "
      "<button type=\"submit\">查询</button></form>\n";
  if (!userIdText || userIdText->empty()) {
    return document("用户信息", "<h1>用户信息</h1>\n<p>输入用户号码查看该用户的公开资料。</p>\n" + form);
  }
  const auto userId = parseUserId(*userIdText);
  // FindUser is called only for a successfully parsed id, so malformed text never reaches the
  // directory.
  const auto user = userId ? directory.FindUser(*userId) : std::nullopt;
  if (!user) {
    std::string text = "没有找到这个用户。";
    // A parsed id inside the guest range gets its own explanation instead of the generic "not
    // found" text.
    if (userId && IsGuestId(*userId)) {
      text = "号码 " + std::to_string(*userId) + " 是游客，游客没有公开资料。";
    }
    return document("用户不存在", "<h1>用户不存在</h1>\n<p>" + text + "</p>\n" + form, Layout::Embedded, 404);
  }
  const TypeNames types(directory);
  std::string body = "<h1>" + esc(user->nickName) + "</h1>\n<div class=\"card\">\n<dl class=\"info\">\n";
  body += "<dt>号码</dt><dd>" + std::to_string(user->id) + "</dd>\n";
  body += "<dt>昵称</dt><dd>" + esc(user->nickName) + "</dd>\n";
  body += "<dt>身份</dt><dd>" + types.Label(user->userType) + "</dd>\n";
  body += "<dt>头像</dt><dd>" + std::to_string(user->faceIndex) + " 号</dd>\n";
  // Gold and points are optional; an absent value shows a "not public" label instead of a number.
  body += "<dt>金币</dt><dd>" + (user->gold ? number(*user->gold) : std::string("未公开")) + "</dd>\n";
  body += "<dt>积分</dt><dd>" + (user->points ? number(*user->points) : std::string("未公开")) + "</dd>\n";
  body += "</dl>\n</div>\n" + form;
  // The raw nickname goes in as title; document() escapes it.
  return document(user->nickName, body);
}

Page renderAgent(const Directory& directory) {
  const TypeNames types(directory);
  std::string body = "<h1>代理后台</h1>\n";
  body +=
      "<div class=\"notice\">代理为用户充值金币、升级身份。本服务器上的充值与开设房间由网站管理员在服务器上操作；"
      "如需办理，请联系下列代理或管理员。</div>\n";
  body += agentSection(directory, types);
  return document("代理后台", body);
}

Page renderPayment(const Directory& directory) {
  const TypeNames types(directory);
  std::string body = "<h1>在线充值</h1>\n";
  body +=
      "<div class=\"notice\">本站暂不支持网上支付。请联系下列代理充值金币；"
      "在房间中也可以用积分兑换金币。</div>\n";
  body += agentSection(directory, types);
  return document("在线充值", body, Layout::Site);
}

Page renderPasswordHelp(const Directory& directory) {
  const TypeNames types(directory);
  std::string body = "<h1>找回密码</h1>\n";
  body +=
      "<div class=\"notice\">为保护帐号安全，密码不能在网页上找回。请带上您的用户号码联系网站管理员或下列代理，"
      "核实身份后为您重设密码。登录后可在大厅的“更改密码”中修改密码。</div>\n";
  body += agentSection(directory, types);
  return document("找回密码", body, Layout::Site);
}

Page renderHome(const Directory& directory) {
  const AllRooms all = loadAllRooms(directory);
  std::string body = "<h1>欢迎来到 " + std::string(kSiteName) + "</h1>\n";
  // Totals use the number of group entries and distinct rooms from the same load that feeds the
  // tables below.
  body += "<p>视频聊天社区：当前在线 <b>" + number(all.online) + "</b> 人，共 <b>" +
          number(static_cast<std::int64_t>(all.groups.size())) + "</b> 个分类、<b>" +
          number(static_cast<std::int64_t>(all.distinct.size())) + "</b> 个房间。请用聊天客户端登录进入房间。</p>\n";
  body += "<h2>热门房间</h2>\n";
  const auto popular = popularOpenRooms(all, kPopularRooms);
  // No entry links: this is a browser page, where hall commands cannot be followed.
  body += popular.empty() ? "<p class=\"muted\">暂无开放的房间</p>\n" : roomTable(popular, false);
  body += "<h2>房间分类</h2>\n" + groupSummaryTable(all);
  return document("首页", body, Layout::Site);
}

Page renderHelpUserGroups(const Directory& directory) {
  const TypeNames types(directory);
  std::string body = "<h1>身份说明</h1>\n";
  body += "<p>房间的用户列表按身份排列，每种身份有自己的图标和名字颜色。</p>\n";
  // Lists types in directory order, duplicates included, with each label resolved through Label.
  if (types.List().empty()) {
    body += "<p class=\"muted\">暂无身份资料</p>\n";
  } else {
    body += "<table>\n<tr><th>身份</th><th class=\"num\">编号</th></tr>\n";
    for (const auto& type : types.List()) {
      body +=
          "<tr><td>" + types.Label(type.type) + "</td><td class=\"num\">" + std::to_string(type.type) + "</td></tr>\n";
    }
    body += "</table>\n";
  }
  // The guest range shown comes from the same constants that IsGuestId is built around.
  body += "<p>游客的号码在 " + std::to_string(kFirstGuestId) + " 到 " + std::to_string(kLastGuestId) +
          " 之间，不能进入 VIP 房间。</p>\n";
  body +=
      "<h2>房间标记</h2>\n<table>\n"
      "<tr><td><span class=\"tag lock\">需密码</span></td><td>进入时需要输入房间密码</td></tr>\n"
      "<tr><td><span class=\"tag ticket\">门票</span></td><td>第一次进入时收取门票金币</td></tr>\n"
      "<tr><td><span class=\"tag vip\">VIP</span></td><td>游客不能进入</td></tr>\n"
      "<tr><td><span class=\"tag full\">已满</span></td><td>房间人数已达上限</td></tr>\n"
      "<tr><td><span class=\"tag closed\">已关闭</span></td><td>房间暂不开放</td></tr>\n"
      "</table>\n";
  return document("身份说明", body, Layout::Site);
}

namespace {

// Maps an operation number to the label shown in the rights tables.
struct OperationName {
  std::uint8_t operation;
  std::string_view name;
};

// Room operations with labels; numbers absent from this list are still shown, under a generic
// label, if the directory uses them.
constexpr OperationName kRoomOperations[] = {
    {4, "修改房间设置"}, {5, "管理员与黑名单"}, {8, "积分兑换金币"},    {10, "自己上下公麦"},
    {11, "使用私麦"},    {12, "发布临时公告"},  {14, "解除封号"},       {15, "隐身"},
    {16, "查看私聊"},    {17, "查看用户 IP"},   {18, "查看金币和积分"}, {19, "全站直播"},
};

// Management operations are a separate numbering from room operations, so the same number (5, 8)
// has different labels in each list.
constexpr OperationName kManagementOperations[] = {
    {1, "踢出房间"}, {2, "封 IP"}, {3, "封号"}, {5, "邀请上麦、取消主持"}, {8, "任免临时管理员"},
};

template <std::size_t N>
std::string operationName(const OperationName (&names)[N], std::uint8_t operation) {
  for (const auto& entry : names) {
    if (entry.operation == operation) return std::string(entry.name);
  }
  return "操作 " + std::to_string(operation);
}

// Operations in the order of the known names, then the others the table uses.
template <std::size_t N>
std::vector<std::uint8_t> operationsShown(const OperationName (&names)[N], const std::set<std::uint8_t>& used) {
  std::vector<std::uint8_t> shown;
  for (const auto& entry : names) shown.push_back(entry.operation);
  for (const std::uint8_t operation : used) {
    if (std::find(shown.begin(), shown.end(), operation) == shown.end()) shown.push_back(operation);
  }
  return shown;
}

}  // namespace

Page renderHelpUserRights(const Directory& directory) {
  const TypeNames types(directory);
  // The first entry of a key decides, as in the client's lookups.
  std::map<std::pair<std::uint8_t, std::uint8_t>, bool> roomRights;
  std::set<std::uint8_t> roomOperations;
  std::vector<std::uint8_t> columns;
  // Columns start with the known types in list order; types that only appear in the rights data
  // are appended as first seen.
  for (const auto& type : types.List()) columns.push_back(type.type);
  for (const auto& entry : directory.RoomRights()) {
    roomRights.emplace(std::make_pair(entry.userType, entry.operation), entry.allowed);
    roomOperations.insert(entry.operation);
    if (std::find(columns.begin(), columns.end(), entry.userType) == columns.end()) columns.push_back(entry.userType);
  }
  // Keyed by (acting type, operation, target type); emplace again keeps the first entry of a key.
  std::map<std::tuple<std::uint8_t, std::uint8_t, std::uint8_t>, bool> managementRights;
  std::set<std::uint8_t> managementOperations;
  std::vector<std::uint8_t> actingTypes;
  for (const auto& type : types.List()) actingTypes.push_back(type.type);
  for (const auto& entry : directory.ManagementRights()) {
    managementRights.emplace(std::make_tuple(entry.actingType, entry.operation, entry.targetType), entry.allowed);
    managementOperations.insert(entry.operation);
    // Target types join the same list, so one list serves both as the rows and as the possible
    // targets.
    for (const std::uint8_t type : {entry.actingType, entry.targetType}) {
      if (std::find(actingTypes.begin(), actingTypes.end(), type) == actingTypes.end()) actingTypes.push_back(type);
    }
  }

  std::string body = "<h1>权限说明</h1>\n";
  body += "<p>各身份在房间里能做的事。房间的房主和管理员在本房间拥有全部权限。</p>\n";
  body += "<h2>房间权限</h2>\n";
  // The whole table is replaced by a note only when there are no room-right entries at all.
  if (roomRights.empty()) {
    body += "<p class=\"muted\">暂无权限资料</p>\n";
  } else {
    body += "<table>\n<tr><th>权限</th>";
    for (const std::uint8_t type : columns) body += "<th class=\"c\">" + types.Label(type) + "</th>";
    body += "</tr>\n";
    for (const std::uint8_t operation : operationsShown(kRoomOperations, roomOperations)) {
      body += "<tr><td>" + operationName(kRoomOperations, operation) + "</td>";
      for (const std::uint8_t type : columns) {
        const auto it = roomRights.find({type, operation});
        // A missing entry counts as not allowed, the same as an explicit false.
        const bool allowed = it != roomRights.end() && it->second;
        body += allowed ? "<td class=\"c\">✓</td>" : "<td class=\"c muted\">—</td>";
      }
      body += "</tr>\n";
    }
    body += "</table>\n";
  }

  body += "<h2>管理权限</h2>\n";
  std::string rows;
  // Acting types in list order, then operations in operationsShown order, which fixes the row
  // order of the table.
  for (const std::uint8_t acting : actingTypes) {
    for (const std::uint8_t operation : operationsShown(kManagementOperations, managementOperations)) {
      std::string targets;
      for (const std::uint8_t target : actingTypes) {
        const auto it = managementRights.find({acting, operation, target});
        if (it == managementRights.end() || !it->second) continue;
        // Targets are joined with the Chinese enumeration comma in the order of actingTypes.
        if (!targets.empty()) targets += "、";
        targets += types.Label(target);
      }
      // Acting type and operation pairs with no allowed target produce no row, unlike the room
      // table, which lists every known operation.
      if (targets.empty()) continue;
      rows += "<tr><td>" + types.Label(acting) + "</td><td>" + operationName(kManagementOperations, operation) +
              "</td><td>" + targets + "</td></tr>\n";
    }
  }
  body += rows.empty()
              ? "<p class=\"muted\">暂无管理权限</p>\n"
              : "<table>\n<tr><th>身份</th><th>操作</th><th>可以对这些身份执行</th></tr>\n" + rows + "</table>\n";
  return document("权限说明", body, Layout::Site);
}

Page renderNotFound(std::string_view path) {
  // Checks for the literal bracket prefix and its percent-encoded form in both hex cases, so a
  // hall command opened in a browser gets an explanatory page instead of the generic one.
  const bool hallCommand = path.find("[[[") != std::string_view::npos ||
                           path.find("%5B%5B%5B") != std::string_view::npos ||
                           path.find("%5b%5b%5b") != std::string_view::npos;
  if (hallCommand) {
    return document("请在客户端中打开",
                    "<h1>请在客户端中打开</h1>\n<p>这个链接是聊天大厅的命令，只能在聊天客户端的大厅里使用。</p>\n"
                    "<p><a href=\"/\">返回首页</a></p>\n",
                    Layout::Embedded, 404);
  }
  return document("页面不存在",
                  "<h1>页面不存在</h1>\n<p>没有找到您要访问的页面。</p>\n<p><a href=\"/\">返回首页</a></p>\n",
                  Layout::Embedded, 404);
}

// The caller chooses the status, e.g. 400 or 405; the body text is the same for all.
Page renderBadRequest(int status) {
  return document("无法处理请求",
                  "<h1>无法处理请求</h1>\n<p>服务器无法处理这个请求。</p>\n<p><a href=\"/\">返回首页</a></p>\n",
                  Layout::Embedded, status);
}

// Always 500, in the Embedded layout with no home link, since it may be shown inside the hall's
// views.
Page renderServerError() {
  return document("暂时无法显示", "<h1>暂时无法显示</h1>\n<p>服务器暂时无法读取数据，请稍后刷新。</p>\n",
                  Layout::Embedded, 500);
}

}  // namespace orv::server::web
