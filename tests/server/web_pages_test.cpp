// The web pages rendered from an in-memory directory: the hall's link
// commands, escaping of hostile texts, parameter checks and paging.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "server/web/pages.h"
#include "text/text.h"
#include "web_fake_directory.h"

namespace orv::server::web {
namespace {

using testing::FakeDirectory;
using testing::fillDemo;

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::size_t count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  // Restarts the search after each whole match, so overlapping matches count once: "aaa" holds
  // "aa" once.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// Every bracketed command in the page, in order.
std::vector<std::string> commands(const std::string& html) {
  std::vector<std::string> found;
  // The search resumes just past each opening rather than after its closing, so an opening inside
  // another command is listed separately too.
  for (auto at = html.find("[[["); at != std::string::npos; at = html.find("[[[", at + 3)) {
    const auto end = html.find("]]]", at);
    // A command with no closing ]]] runs to the end of the text, so a cut-off command still fails
    // the pattern check in the hostile-text test.
    found.push_back(end == std::string::npos ? html.substr(at) : html.substr(at, end + 3 - at));
  }
  return found;
}

// Pairs a label for failure traces with a renderer that takes only the directory, so pages that
// need parameters are wrapped in lambdas with fixed arguments.
struct NamedPage {
  const char* name;
  std::function<Page(const Directory&)> render;
};

// The hostile-text, complete-document and empty-directory tests all loop over this list, so a page
// added here is checked by all three.
std::vector<NamedPage> everyPage() {
  return {
      {"group tree", renderGroupTree},
      {"hall", renderHall},
      {"room list of group 1", [](const Directory& d) { return renderRoomList(d, "1", "1"); }},
      {"room list without group", [](const Directory& d) { return renderRoomList(d, std::nullopt, std::nullopt); }},
      {"ranking", renderRanking},
      {"rank inside", renderRankInside},
      {"guests", renderGuests},
      {"user 10001", [](const Directory& d) { return renderUserInfo(d, "10001"); }},
      {"agent", renderAgent},
      {"payment", renderPayment},
      {"password", renderPasswordHelp},
      {"home", renderHome},
      {"help user groups", renderHelpUserGroups},
      {"help user rights", renderHelpUserRights},
  };
}

// These three shapes are the only ones the hostile-text pattern accepts.
TEST(WebLinks, CommandsHaveTheSyntaxTheHallReads) {
  EXPECT_EQ(groupLink(12), "[[[12]]]");
  EXPECT_EQ(gameLink("Rotora"), "[[[game|Rotora]]]");
  EXPECT_EQ(roomEntryLink(305), "[[[GO_x_305_y]]]");
}

TEST(WebPages, GroupTreeLinksEveryGroupNestedAndTheGame) {
  FakeDirectory d;
  fillDemo(d);
  const Page page = renderGroupTree(d);
  EXPECT_EQ(page.status, 200);
  for (const char* link : {"href=\"[[[1]]]\"", "href=\"[[[2]]]\"", "href=\"[[[3]]]\"", "href=\"[[[game|Rotora]]]\""}) {
    EXPECT_TRUE(contains(page.html, link)) << link;
  }
  // The sub-group sits inside its parent's item, before the second top-level group.
  const auto parent = page.html.find("[[[1]]]");
  const auto child = page.html.find("[[[3]]]");
  const auto sibling = page.html.find("[[[2]]]");
  EXPECT_LT(parent, child);
  EXPECT_LT(child, sibling);
  // The text between the parent link and the child link must open a nested list.
  EXPECT_TRUE(contains(page.html.substr(parent, child - parent), "<ul>"));
  // Online users of the group's own rooms: 12 + 3 + 5 + 2 + 0.
  EXPECT_TRUE(contains(page.html, "交友聊天</a> <span class=\"muted\" title=\"在线人数\">(22)</span>"));
}

TEST(WebPages, GroupTreeKeepsOrphansAndSurvivesParentCycles) {
  FakeDirectory d;
  // Groups 1 and 2 name each other as parents, 3 names a parent that does not exist, 4 is its own
  // parent and a second group 1 repeats an id; rendering must still end and link each id exactly
  // once.
  d.groups = {{1, 2, "甲"}, {2, 1, "乙"}, {3, 99, "孤儿"}, {4, 4, "自指"}, {1, 0, "重复"}};
  const Page page = renderGroupTree(d);
  for (int id : {1, 2, 3, 4}) {
    EXPECT_EQ(count(page.html, "href=\"[[[" + std::to_string(id) + "]]]\""), 1u) << id;
  }
}

TEST(WebPages, RoomListHasEntryLinksOnlineCountsAndMarks) {
  FakeDirectory d;
  fillDemo(d);
  // Group and page are passed as text, the way the query gives them.
  const Page page = renderRoomList(d, "1", "1");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(contains(page.html, "<h1>交友聊天</h1>"));
  for (int room : {101, 102, 103, 104}) {
    EXPECT_TRUE(contains(page.html, "href=\"[[[GO_x_" + std::to_string(room) + "_y]]]\"")) << room;
  }
  EXPECT_FALSE(contains(page.html, "GO_x_105_y")) << "a closed room has no entry link";
  EXPECT_TRUE(contains(page.html, "维修中"));
  EXPECT_TRUE(contains(page.html, "已关闭"));
  // Room 101's online count over its capacity.
  EXPECT_TRUE(contains(page.html, ">12 / 100<"));
  EXPECT_TRUE(contains(page.html, ">5<")) << "no capacity: the online count alone";
  EXPECT_TRUE(contains(page.html, "需密码"));
  EXPECT_TRUE(contains(page.html, "门票 50 金币"));
  EXPECT_TRUE(contains(page.html, "VIP"));
  EXPECT_FALSE(contains(page.html, "GO_x_201_y")) << "rooms of other groups stay out";

  // Room 201 has 30 online of a capacity of 30; it is marked full yet still has an entry link.
  const Page full = renderRoomList(d, "2", std::nullopt);
  EXPECT_TRUE(contains(full.html, "已满"));
  EXPECT_TRUE(contains(full.html, "[[[GO_x_201_y]]]"));
}

TEST(WebPages, RoomListPagesAndClampsThePageNumber) {
  FakeDirectory d;
  d.groups = {{7, 0, "大组"}};
  // 2 * kRoomsPerPage + 5 rooms make three pages, the last holding five; room i has id 1000 + i,
  // so the first id on each page is known.
  for (int i = 0; i < 2 * kRoomsPerPage + 5; ++i) {
    d.rooms.push_back({1000 + i, 7, "房间" + std::to_string(i), i, 0, false, 0, false, false});
  }
  struct Case {
    std::optional<std::string_view> page;
    int shownPage;
  };
  // A page above 3 clamps to the last page, while 0, negatives, non-digits and a number too large
  // to parse all show page 1: "99" gives 3 but "99999999999" gives 1.
  const Case cases[] = {{std::nullopt, 1}, {"1", 1},  {"2", 2}, {"3", 3},          {"99", 3},
                        {"0", 1},          {"-2", 1}, {"x", 1}, {"99999999999", 1}};
  for (const auto& c : cases) {
    const Page page = renderRoomList(d, "7", c.page);
    ASSERT_EQ(page.status, 200);
    // Rooms keep their insertion order in the fake, so page p starts at room index (p - 1) *
    // kRoomsPerPage.
    const int first = 1000 + (c.shownPage - 1) * kRoomsPerPage;
    const std::size_t expected = c.shownPage == 3 ? 5u : static_cast<std::size_t>(kRoomsPerPage);
    EXPECT_EQ(count(page.html, "[[[GO_x_"), expected) << c.page.value_or("none");
    EXPECT_TRUE(contains(page.html, "[[[GO_x_" + std::to_string(first) + "_y]]]"));
    EXPECT_TRUE(contains(page.html, "第 " + std::to_string(c.shownPage) + " / 3 页"));
    // The next link exists except on the last page and the previous link except on the first; the
    // & inside the href appears as &amp;.
    EXPECT_EQ(contains(page.html, "/room?GroupID=7&amp;page=" + std::to_string(c.shownPage + 1)), c.shownPage < 3);
    EXPECT_EQ(contains(page.html, "/room?GroupID=7&amp;page=" + std::to_string(c.shownPage - 1)), c.shownPage > 1);
  }
}

TEST(WebPages, RoomListRefusesUnknownOrMalformedGroups) {
  FakeDirectory d;
  fillDemo(d);
  // Empty, zero, negative, the unknown id 9, trailing junk, a trailing space, a full-width digit,
  // an overflowing number and letters all give the same not-found page, with no hall command in
  // it.
  for (std::string_view group : {"", "0", "-1", "9", "1;DROP", "1 ", "２", "99999999999", "abc"}) {
    const Page page = renderRoomList(d, group, "1");
    EXPECT_EQ(page.status, 404) << group;
    EXPECT_TRUE(contains(page.html, "分类不存在")) << group;
    EXPECT_TRUE(commands(page.html).empty());
  }
  // Without a group the list offers room-list links to the groups instead, group 2's among them.
  const Page groups = renderRoomList(d, std::nullopt, std::nullopt);
  EXPECT_EQ(groups.status, 200);
  EXPECT_TRUE(contains(groups.html, "/room?GroupID=2&amp;page=1"));
}

TEST(WebPages, HallShowsPopularOpenRoomsWithEntryLinks) {
  FakeDirectory d;
  fillDemo(d);
  const Page page = renderHall(d);
  // 59 is the sum of all seven rooms' online counts, the closed room's 0 included.
  EXPECT_TRUE(contains(page.html, "当前在线 <b>59</b> 人"));
  // Most users first; the closed room is not offered.
  EXPECT_LT(page.html.find("[[[GO_x_201_y]]]"), page.html.find("[[[GO_x_101_y]]]"));
  EXPECT_FALSE(contains(page.html, "GO_x_105_y"));
  // Group 3, a sub-group, also gets a room-list link.
  EXPECT_TRUE(contains(page.html, "/room?GroupID=3&amp;page=1"));
}

TEST(WebPages, EntryLinksOnlyInPagesTheHallInterprets) {
  FakeDirectory d;
  fillDemo(d);
  // The ranking is the one page here that must carry room entry links; room 201 leads the room
  // ranking with 30 online.
  EXPECT_TRUE(contains(renderRanking(d).html, "[[[GO_x_201_y]]]"));
  // These open in plain windows or the desktop browser, where a command would be a dead link.
  for (const auto& page :
       {renderRankInside(d), renderHome(d), renderGuests(d), renderAgent(d), renderPayment(d), renderPasswordHelp(d),
        renderHelpUserGroups(d), renderHelpUserRights(d), renderUserInfo(d, "10001")}) {
    EXPECT_TRUE(commands(page.html).empty());
  }
}

TEST(WebPages, RankingsOrderUsersAndRooms) {
  FakeDirectory d;
  fillDemo(d);
  const std::string html = renderRanking(d).html;
  // User 10000's balance is printed with thousands separators.
  EXPECT_TRUE(contains(html, "1,000,000"));
  EXPECT_LT(html.find("站长"), html.find("小明"));
  EXPECT_TRUE(contains(html, "<a href=\"/user?UserID=10001\">小明</a>"));
  EXPECT_TRUE(contains(html, "会员"));
}

TEST(WebPages, UserInformationAndBadUserIds) {
  FakeDirectory d;
  fillDemo(d);
  const Page known = renderUserInfo(d, "10001");
  EXPECT_EQ(known.status, 200);
  EXPECT_TRUE(contains(known.html, "<dd>10001</dd>"));
  EXPECT_TRUE(contains(known.html, "<dd>小明</dd>"));
  EXPECT_TRUE(contains(known.html, "<dd>会员</dd>"));
  EXPECT_TRUE(contains(known.html, "<dd>2,500</dd>"));

  const Page hidden = renderUserInfo(d, "10002");
  // User 10002 has both optional balances empty, so the hidden marker appears exactly twice.
  EXPECT_EQ(count(hidden.html, "未公开"), 2u) << "balances that are not public stay hidden";

  // Cleared so that only lookups caused by the malformed ids below would be seen.
  d.lookedUp.clear();
  // Zero, signs, spaces, an exponent, trailing letters, 2^32 and beyond, markup, a second smuggled
  // parameter and hex all fail parsing.
  for (std::string_view bad : {"0", "-1", "+10001", " 10001", "10001 ", "1e4", "10001abc", "4294967296", "99999999999",
                               "<script>", "10001&UserID=1", "0x2711"}) {
    const Page page = renderUserInfo(d, bad);
    EXPECT_EQ(page.status, 404) << bad;
    EXPECT_TRUE(contains(page.html, "用户不存在")) << bad;
    EXPECT_FALSE(contains(page.html, "<script>")) << bad;
  }
  EXPECT_TRUE(d.lookedUp.empty()) << "malformed ids never reach the directory";

  // A well-formed id with no user is still a 404, but only after a lookup.
  const Page unknown = renderUserInfo(d, "12345");
  EXPECT_EQ(unknown.status, 404);
  // Also a 404, but the page must contain the name fillDemo gives type 0.
  const Page guest = renderUserInfo(d, "800000123");
  EXPECT_EQ(guest.status, 404);
  EXPECT_TRUE(contains(guest.html, "游客"));

  // No id and an empty id both show the lookup form instead of an error.
  for (const auto& noUser : {renderUserInfo(d, std::nullopt), renderUserInfo(d, "")}) {
    EXPECT_EQ(noUser.status, 200);
    EXPECT_TRUE(contains(noUser.html, "name=\"UserID\""));
  }
}

TEST(WebPages, UserTypeWithoutNameGetsItsNumber) {
  FakeDirectory d;
  d.users = {{10005, "无名", 0, 17, std::nullopt, std::nullopt}};
  // Type 17 has no entry in types, so the page falls back to its number.
  EXPECT_TRUE(contains(renderUserInfo(d, "10005").html, "<dd>类型 17</dd>"));
}

TEST(WebPages, RightsFollowTheFirstMatchingEntry) {
  FakeDirectory d;
  d.types = {{10, "会员"}};
  // Type 10 first denies operation 4 and then allows it; the first entry wins, so operation 4's
  // row shows the dash while operation 8 shows the tick.
  d.roomRights = {{10, 4, false}, {10, 4, true}, {10, 8, true}};
  // Likewise the first of each pair wins: operation 1 on type 10 is allowed and listed, and
  // operation 3 is denied and absent from the table.
  d.managementRights = {{10, 1, 10, true}, {10, 1, 10, false}, {10, 3, 10, false}, {10, 3, 10, true}};
  const std::string html = renderHelpUserRights(d).html;
  EXPECT_TRUE(contains(html, "<tr><td>修改房间设置</td><td class=\"c muted\">—</td></tr>"));
  EXPECT_TRUE(contains(html, "<tr><td>积分兑换金币</td><td class=\"c\">✓</td></tr>"));
  EXPECT_TRUE(contains(html, "<tr><td>会员</td><td>踢出房间</td><td>会员</td></tr>"));
  EXPECT_FALSE(contains(html, "<td>封号</td>"));
}

TEST(WebPages, UnknownOperationsAndTypesStillShow) {
  FakeDirectory d;
  // Neither type 25 nor operation 77 has a name, so both fall back to numbered labels.
  d.roomRights = {{25, 77, true}};
  const std::string html = renderHelpUserRights(d).html;
  EXPECT_TRUE(contains(html, "操作 77"));
  EXPECT_TRUE(contains(html, "类型 25"));
}

// Hostile texts in every field the pages print: none may open a tag, close an
// attribute or forge a hall command.
TEST(WebPages, HostileTextsAreEscapedEverywhere) {
  // Tag openers, attribute breakouts, forged and broken commands, NUL and control bytes, invalid
  // UTF-8, and text already escaped once, which must be escaped again.
  const std::string hostile[] = {
      "<script>alert(1)</script>",
      "\"><img src=x onerror=alert(1)>",
      "x' onmouseover='alert(1)",
      "a]]]b[[[GO_x_1_y]]]",
      "[[[game|evil]]]",
      std::string("nul\0byte\x01\x7f", 10),
      "bad \xff\xfe utf8 \xc0\xaf \xed\xa0\x80",
      "&lt;already&gt;",
  };
  for (const auto& text : hostile) {
    // A fresh directory for each text, so every name on every page carries the same hostile
    // string.
    FakeDirectory d;
    fillDemo(d);
    for (auto& group : d.groups) group.name = text;
    for (auto& room : d.rooms) room.name = text;
    for (auto& user : d.users) user.nickName = text;
    for (auto& type : d.types) type.name = text;
    // Only the pages' own commands may appear: a numeric group, the game link or a numeric room
    // entry; any command forged from a name would fail this match.
    const std::regex command(R"(\[\[\[(\d+|game\|Rotora|GO_x_\d+_y)\]\]\])");
    for (const auto& page : everyPage()) {
      const std::string html = page.render(d).html;
      SCOPED_TRACE(std::string(page.name) + " with " + text);
      EXPECT_FALSE(contains(html, "<script"));
      EXPECT_FALSE(contains(html, "<img"));
      EXPECT_FALSE(contains(html, "' onmouseover"));
      // Built as a one-character string because a "\0" literal would give an empty part, which
      // every text contains.
      EXPECT_FALSE(contains(html, std::string(1, '\0')));
      EXPECT_FALSE(contains(html, "\xff"));
      for (const auto& found : commands(html)) {
        EXPECT_TRUE(std::regex_match(found, command)) << found;
      }
      // The escaped text is there for the reader.
      EXPECT_TRUE(contains(html, text::EscapeHtml(text)));
    }
  }
}

TEST(WebEscape, Table) {
  struct Case {
    std::string in;
    std::string out;
  };
  // Brackets become numeric references so names cannot form commands; tab, newline and carriage
  // return pass, other control bytes and DEL are dropped, and each byte of an invalid UTF-8
  // sequence becomes its own U+FFFD.
  const Case cases[] = {
      {"", ""},
      {"plain 中文", "plain 中文"},
      {"a<b>&\"'", "a&lt;b&gt;&amp;&quot;&#39;"},
      {"[[[12]]]", "&#91;&#91;&#91;12&#93;&#93;&#93;"},
      {"tab\tline\nret\r", "tab\tline\nret\r"},
      {std::string("a\0b\x1b"
                   "c\x7f",
                   6),
       "abc"},
      {"\xff", "\xEF\xBF\xBD"},
      {"\xe4\xb8", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // a character cut in half
      {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},                                  // overlong '/'
      {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},                  // surrogate
      {"\xf4\x90\x80\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // beyond U+10FFFF
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},                                  // U+1F600 stays
  };
  for (const auto& c : cases) EXPECT_EQ(text::EscapeHtml(c.in), c.out) << c.in;
}

TEST(WebParams, UserIds) {
  struct Case {
    std::string_view text;
    std::optional<std::uint32_t> id;
  };
  // Leading zeros are accepted up to ten digits, the length of 4294967295, but an eleventh digit
  // is refused even when the value is 1.
  const Case cases[] = {
      {"1", 1u},
      {"10000", 10000u},
      {"4294967295", std::numeric_limits<std::uint32_t>::max()},
      {"0000010000", 10000u},
      {"4294967296", std::nullopt},
      {"0", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1 ", std::nullopt},
      {"1.0", std::nullopt},
      {"00000000001", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parseUserId(c.text), c.id) << c.text;
}

TEST(WebParams, PositiveInts) {
  // INT32_MAX is the largest value accepted; one more, zero, empty, negative, trailing letters and
  // a full-width digit are refused.
  EXPECT_EQ(parsePositiveInt("2147483647"), std::numeric_limits<std::int32_t>::max());
  for (std::string_view bad : {"2147483648", "0", "", "-3", "3x", "９"}) {
    EXPECT_EQ(parsePositiveInt(bad), std::nullopt) << bad;
  }
}

TEST(WebPages, EveryPageIsACompleteUtf8Document) {
  FakeDirectory d;
  fillDemo(d);
  auto pages = everyPage();
  // The two error pages take no directory and are added only here, so the escape test does not
  // loop over them.
  pages.push_back({"not found", [](const Directory&) { return renderNotFound("/nothing"); }});
  pages.push_back({"server error", [](const Directory&) { return renderServerError(); }});
  for (const auto& page : pages) {
    const std::string html = page.render(d).html;
    SCOPED_TRACE(page.name);
    // rfind from position 0 checks that the doctype starts the text.
    EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_TRUE(contains(html, "<meta charset=\"utf-8\">"));
    EXPECT_TRUE(contains(html, "<style>"));
    EXPECT_TRUE(contains(html, "</html>"));
    EXPECT_FALSE(contains(html, "<script"));
  }
}

TEST(WebPages, EmptyDirectoryRendersEveryPage) {
  FakeDirectory d;
  for (const auto& page : everyPage()) {
    const Page rendered = page.render(d);
    EXPECT_FALSE(rendered.html.empty()) << page.name;
  }
  // The game link in the group tree is rendered even when the directory holds no data.
  EXPECT_TRUE(contains(renderGroupTree(d).html, "[[[game|Rotora]]]"));
}

TEST(WebPages, HallCommandOpenedOutsideTheClientIsExplained) {
  // A command typed raw and one that is percent-encoded are both recognised as hall commands.
  for (std::string_view path : {"/[[[12]]]", "/%5B%5B%5BGO_x_1_y%5D%5D%5D"}) {
    const Page page = renderNotFound(path);
    EXPECT_EQ(page.status, 404);
    EXPECT_TRUE(contains(page.html, "客户端")) << path;
  }
  const Page plain = renderNotFound("/<script>");
  EXPECT_EQ(plain.status, 404);
  EXPECT_FALSE(contains(plain.html, "<script>"));
}

}  // namespace
}  // namespace orv::server::web
