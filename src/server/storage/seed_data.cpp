/*
 * Fills a new database with demo data through the storage's stores. SeedDemoData runs the steps in
 * a fixed order: user types and right tables, then accounts with their opening balances, then room
 * groups, rooms and memberships, then gifts, two price settings and the IM friendships. Rooms and
 * friendships name account ids, so accounts must be created first. Both right tables are computed
 * from two rule functions over the named user types, not written out row by row. Any failed
 * account, group or room creation throws DatabaseError and stops the seeding.
 */
#include "server/storage/seed_data.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "server/storage/storage.h"
#include "wire/gbk.h"

namespace orv::server {
namespace {

// One demo account. type is the user type level, face the face index, gold and score the opening
// balance, and locked marks an account that is locked right after it is created.
struct SeedAccount {
  std::int32_t id;
  const char* nick;
  const char* password;
  std::uint8_t type;
  std::uint16_t face;
  std::int64_t gold;
  std::int64_t score;
  bool locked;
};

// The ids are fixed so that the rooms, memberships and friendships below can refer to them.
constexpr std::array<SeedAccount, 9> kAccounts = {{
    {10000, "站长", "admin888", 40, 1, 1000000, 100000, false},
    {10001, "小明", "123456", 1, 2, 1000, 200, false},
    {10002, "阿红", "123456", 20, 3, 5000, 800, false},
    {10003, "阿强", "123456", 1, 4, 300, 50, false},
    {10004, "贵宾老王", "123456", 10, 5, 20000, 3000, false},
    {10005, "巡管小李", "123456", 30, 6, 3000, 600, false},
    {10006, "小穷", "123456", 1, 7, 10, 0, false},
    {10007, "代理阿芳", "123456", 35, 8, 50000, 5000, false},
    {10008, "被封用户", "123456", 1, 9, 100, 0, true},
}};

struct NamedType {
  std::uint8_t type;
  const char* name;
};

// The user types the demo data uses; the other levels get a plain name.
constexpr std::array<NamedType, 7> kNamedTypes = {{
    {0, "游客"},
    {1, "会员"},
    {10, "VIP会员"},
    {20, "金牌会员"},
    {30, "巡管"},
    {35, "代理"},
    {40, "站长"},
}};

// Room right operations the client consults.
constexpr std::array<std::uint8_t, 12> kRoomOperations = {4, 5, 8, 10, 11, 12, 14, 15, 16, 17, 18, 19};
// Management operations: kick, ban by address, ban by account, mic, temporary managers.
constexpr std::array<std::uint8_t, 5> kMngOperations = {1, 2, 3, 5, 8};

// Room right rule per user type: 40 allows every operation, while 0 and any type not listed allow
// none. For example, type 10 with op 12 gives true, and with op 14 gives false.
bool RoomOperationAllowed(std::uint8_t type, std::uint8_t op) {
  auto in = [op](std::initializer_list<int> ops) { return std::find(ops.begin(), ops.end(), op) != ops.end(); };
  switch (type) {
    case 0: return false;
    case 1: return in({8, 10, 11});
    case 10: return in({8, 10, 11, 12, 15});
    case 20: return in({8, 10, 11, 12, 15, 18});
    case 30: return in({5, 8, 10, 11, 12, 14, 15, 16, 17, 18});
    case 35: return in({8, 10, 11, 12, 15, 17, 18, 19});
    case 40: return true;
    default: return false;
  }
}

// A user may act only on lower types, never on the site administrator;
// kicks and mic invitations from type 20 up, bans and temporary managers
// from type 30 up. Room managers get more through their manager flag.
bool MngOperationAllowed(std::uint8_t acting, std::uint8_t op, std::uint8_t target) {
  // Equal types are refused too. For example, acting 30 kicking (op 1) a 20 passes 30 > 20 and 30
  // >= 20, so it is allowed. Acting 20 banning (op 2) a 10 fails 20 >= 30, so it is refused.
  if (acting <= target || target == kSiteAdministratorType) return false;
  if (op == 1 || op == 5) return acting >= 20;
  return acting >= 30;
}

// A gift's price and what it earns: the receiver and the room owner each gain score and gold.
struct SeedGift {
  std::int32_t id;
  const char* name;
  const char* unit;
  std::int32_t price, receiverScore, receiverGold, ownerScore, ownerGold;
};

// A gift id is its position in the gift list, and the client shows the
// positions eight to a tab of the gift groups ("Global.ini" [GiftGroup]):
// 1 … 8 爱情, 9 … 16 友情, 17 … 24 节日, 25 … 32 豪华, 33 … 40 特别. The
// gaps between the groups go out as empty entries of the list.
constexpr std::array<SeedGift, 18> kGifts = {{
    {1, "玫瑰花", "朵", 10, 10, 5, 1, 1},
    {2, "棒棒糖", "根", 5, 5, 2, 1, 0},
    {3, "香吻", "个", 20, 20, 10, 2, 2},
    {4, "巧克力", "块", 30, 30, 15, 3, 3},
    {5, "钻戒", "枚", 520, 520, 260, 52, 52},
    {9, "啤酒", "瓶", 15, 15, 7, 1, 1},
    {10, "金话筒", "个", 100, 100, 50, 10, 10},
    {11, "掌声", "次", 2, 2, 1, 0, 0},
    {17, "蛋糕", "个", 50, 50, 25, 5, 5},
    {18, "烟花", "束", 200, 200, 100, 20, 20},
    {25, "皇冠", "顶", 1000, 1000, 500, 100, 100},
    {26, "跑车", "辆", 3000, 3000, 1500, 300, 300},
    {27, "游艇", "艘", 5000, 5000, 2500, 500, 500},
    {28, "别墅", "栋", 10000, 10000, 5000, 1000, 1000},
    {29, "飞机", "架", 20000, 20000, 10000, 2000, 2000},
    {30, "城堡", "座", 50000, 50000, 25000, 5000, 5000},
    {33, "鸡蛋", "个", 1, 0, 0, 0, 0},
    {34, "拖鞋", "双", 1, 0, 0, 0, 0},
}};

// Puts one entry for each level from 0 to kUserTypeCount - 1. Level 0 gets the largest order
// value, kUserTypeCount - 1.
void SeedUserTypes(CatalogueStore& catalogue) {
  for (int t = 0; t < kUserTypeCount; ++t) {
    UserTypeInfo info;
    info.userType = static_cast<std::uint8_t>(t);
    // Levels the demo data does not use stay unnamed.
    for (const NamedType& n : kNamedTypes)
      if (n.type == t) info.name = n.name;
    info.orderValue = static_cast<std::uint8_t>(kUserTypeCount - 1 - t);  // higher types listed first
    catalogue.PutUserType(info);
  }
}

// The room table is every named type times every room operation: 7 × 12 = 84 entries, replacing
// the whole table.
void SeedRights(CatalogueStore& catalogue) {
  std::vector<RoomRight> room;
  for (const NamedType& t : kNamedTypes)
    for (std::uint8_t op : kRoomOperations)
      room.push_back(RoomRight{t.type, op, static_cast<std::uint8_t>(RoomOperationAllowed(t.type, op) ? 1 : 0)});
  catalogue.ReplaceRoomRights(room);

  // Every acting type, operation and target type: 7 × 5 × 7 = 245 entries.
  std::vector<MngRight> mng;
  for (const NamedType& a : kNamedTypes)
    for (std::uint8_t op : kMngOperations)
      for (const NamedType& t : kNamedTypes)
        mng.push_back(
            MngRight{a.type, op, t.type, static_cast<std::uint8_t>(MngOperationAllowed(a.type, op, t.type) ? 1 : 0)});
  catalogue.ReplaceMngRights(mng);
}

void SeedAccounts(Storage& s) {
  for (const SeedAccount& a : kAccounts) {
    NewAccount n;
    n.nick = a.nick;
    // The password is handed over in its GBK form, not as UTF-8.
    n.passwordGbk = wire::utf8ToGbk(a.password);
    n.email = "user" + std::to_string(a.id) + "@example.org";
    n.userType = a.type;
    n.faceIndex = a.face;
    // A balance is granted only when gold or score is nonzero, so 10006's 10 gold is granted but a
    // zero account is skipped.
    if (!s.Accounts().CreateWithId(a.id, n)) throw DatabaseError("seed: account " + std::to_string(a.id));
    if ((a.gold || a.score) && !s.Money().Grant(a.id, a.gold, a.score, "opening balance"))
      throw DatabaseError("seed: balance of " + std::to_string(a.id));
    if (a.locked) s.Accounts().SetLocked(a.id, true);
  }
}

void SeedRooms(Storage& s) {
  const std::array<RoomGroup, 6> groups = {{
      {1, 0, "聊天大厅", 1},
      {11, 1, "交友聊天", 1},
      {12, 1, "音乐之声", 2},
      {13, 1, "贵宾专区", 3},
      {2, 0, "休闲娱乐", 2},
      {21, 2, "棋牌游戏", 1},
  }};
  // Groups are created before rooms, which name them, and each parent comes before its children
  // (11, 12 and 13 sit under 1).
  for (const RoomGroup& g : groups)
    if (!s.Rooms().CreateGroup(g)) throw DatabaseError("seed: group " + std::to_string(g.groupId));

  // sortOrder is the room id, so the rooms list in id order.
  auto room = [](std::int32_t id, std::int32_t group, const char* name, const char* message, std::int32_t owner) {
    Room r;
    r.roomId = id;
    r.groupId = group;
    r.name = name;
    r.message = message;
    r.ownerId = owner;
    r.sortOrder = id;
    return r;
  };
  std::vector<Room> rooms;
  rooms.push_back(room(301, 11, "欢乐大厅", "欢迎来到欢乐大厅，文明聊天", 10002));
  Room secret = room(302, 11, "心灵驿站", "本房间需要密码", 10002);
  secret.password = "8888";
  rooms.push_back(secret);
  Room vip = room(303, 13, "贵宾包厢", "VIP会员专用房间", 10004);
  vip.vip = true;
  rooms.push_back(vip);
  Room ticket = room(304, 13, "钻石舞台", "门票50金币", 10002);
  ticket.ticket = 50;
  ticket.ownerTicketShare = 20;
  rooms.push_back(ticket);
  rooms.push_back(room(305, 12, "音乐台", "点歌请上麦", 10005));
  Room closed = room(306, 12, "装修中", "房间装修中，暂停开放", 10005);
  closed.closed = true;
  rooms.push_back(closed);
  rooms.push_back(room(307, 11, "深夜话题", "有话慢慢说", 10005));
  Room chess = room(308, 21, "棋牌室", "门票20金币", 10007);
  chess.ticket = 20;
  chess.ownerTicketShare = 10;
  rooms.push_back(chess);

  // Ports are consecutive from roomPortBase in push order. With the default 7001, room 301 gets
  // 7001 and room 308 gets 7008.
  std::uint16_t port = s.Options().roomPortBase;
  for (Room& r : rooms) {
    r.port = port++;
    if (!s.Rooms().CreateRoom(r, s.Options().roomPortBase))
      throw DatabaseError("seed: room " + std::to_string(r.roomId));
  }
  // Memberships are added only after the rooms they belong to exist.
  s.Rooms().AddMember(307, 10003, RoomRole::Blacklist);
  s.Rooms().AddMember(307, 10005, RoomRole::Manager);
  s.Rooms().AddMember(301, 10005, RoomRole::Manager);
  s.Rooms().AddMember(304, 10004, RoomRole::TicketFree);
}

// Gifts keep their listed ids, including the gaps between groups.
void SeedGifts(CatalogueStore& catalogue) {
  for (const SeedGift& g : kGifts) {
    Gift gift;
    gift.giftId = g.id;
    gift.name = g.name;
    gift.unit = g.unit;
    gift.price = g.price;
    gift.receiverScoreGain = g.receiverScore;
    gift.receiverGoldGain = g.receiverGold;
    gift.ownerScoreGain = g.ownerScore;
    gift.ownerGoldGain = g.ownerGold;
    catalogue.PutGift(gift);
  }
}

}  // namespace

// The order matters: rights need the user types, and rooms and friendships need the accounts.
void SeedDemoData(Storage& s) {
  SeedUserTypes(s.Catalogue());
  SeedRights(s.Catalogue());
  SeedAccounts(s);
  SeedRooms(s);
  SeedGifts(s.Catalogue());
  // The prices are stored as text settings.
  s.Catalogue().SetSetting("loudspeaker_price", "100");
  s.Catalogue().SetSetting("dice_price", "10");
  SeedImDemoData(s);
}

// Also called on its own by Storage when an older demo database is upgraded.
void SeedImDemoData(Storage& s) {
  // Friends to try the IM with: 10001 has three, 10002 and 10004 share him.
  constexpr std::array<std::pair<std::int32_t, std::int32_t>, 5> kFriends = {
      {{10001, 10002}, {10001, 10003}, {10001, 10004}, {10002, 10004}, {10005, 10007}}};
  // Each pair is added once, in the listed order.
  for (const auto& [a, b] : kFriends) s.Im().AddFriendship(a, b);
}

}  // namespace orv::server
