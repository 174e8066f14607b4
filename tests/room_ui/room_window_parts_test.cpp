// Parts of the room window as users see them (offscreen): the gift panel's
// groups and buttons, the caption of the dice delay button under the skin's
// padding, and the gift runways showing a notice whole.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <cstring>

#include "protocol/manager_test_env.h"
#include "room/ui/room_window.h"
#include "room/ui/runway_strips.h"
#include "support/fake_packet_client.h"
#include "support/test_app.h"
#include "wire/records/room_gifts.h"
#include "wire/records/room_session.h"

namespace orv::room {
namespace {

// The skin's look of push buttons: padding on both sides (shell's skin).
const QString kSkinButtons = QStringLiteral(
    "QPushButton { border: 1px solid #33557a; border-radius: 3px; padding: 2px 8px; min-height: 18px; }");

struct Gift {
  int position;
  const char* name;
};

// A room window of user 10001 with the gift table and templates of the program folder.
struct Room {
  explicit Room(const std::vector<Gift>& gifts = {}, int width = 900) {
    orv::testing::EnsureApp();
    const QString appDir = s.dir.path() + "/";
    const QString from = QStringLiteral(ORV_SOURCE_DIR "/deploy/Config/");
    QDir().mkpath(appDir + "Config");
    for (const QString& f : QDir(from).entryList(QDir::Files)) QFile::copy(from + f, appDir + "Config/" + f);
    s.session = foundation::TBChatCFG::Create({}, appDir, appDir);
    s.session->SetUserId(10001);
    s.session->RoomInfo.roomId = 305;
    s.session->RoomInfo.roomPort = 7001;
    for (const Gift& g : gifts) {
      auto& entry = s.session->GiftTable[static_cast<std::size_t>(g.position)];
      entry.giftId = g.position;
      entry.giftName = g.name;
      entry.price = 10;
    }
    client = std::make_shared<orv::testing::FakePacketClient>();
    protocol::RoomNetParts parts;
    parts.client = client;
    parts.pause = [](int) {};
    window =
        std::make_unique<TfrmbMainForm>(*s.cfg, *s.session, roomRights, mngRights, std::move(parts), UserListArt{});
    window->resize(width, 640);
    window->show();
    wire::RoomLoginAnswer login;
    login.user.userId = 10001;
    login.user.nickName = "小明";
    login.user.userType = 3;
    login.room.roomId = 305;
    login.room.roomPort = 7001;
    Deliver(wire::encode(login));
  }
  void Deliver(wire::Bytes record) {
    wire::stampServerAndRoom(record, 0, s.session->RoomInfo.roomId);
    ASSERT_TRUE(client->Deliver(s.cfg->ServerIp, 7001, std::string(record.begin(), record.end())));
  }

  protocol::testing::Session s;
  TRoomCmd roomRights;
  TMngCmd mngRights;
  std::shared_ptr<orv::testing::FakePacketClient> client;
  std::unique_ptr<TfrmbMainForm> window;
};

// Gift position i is button i: eight positions to each group of
// "Global.ini", whatever the other groups hold, and every button of one size.
TEST(GiftPanel, EachGiftIsShownInTheGroupOfItsPositionAtOneSize) {
  const std::vector<Gift> gifts = {{1, "玫瑰花"}, {2, "棒棒糖"}, {9, "啤酒"},  {17, "蛋糕"}, {25, "皇冠"}, {26, "跑车"},
                                   {27, "游艇"},  {28, "别墅"},  {29, "飞机"}, {30, "城堡"}, {33, "鸡蛋"}};
  Room room(gifts);
  GiftPanel& panel = room.window->Gifts();
  QTabWidget& groups = panel.Groups();
  const char* const groupNames[] = {"爱情", "友情", "节日", "豪华", "特别"};
  struct Case {
    int button;
    const char* gift;
    int group;
  };
  const Case cases[] = {{1, "玫瑰花", 0}, {9, "啤酒", 1},  {17, "蛋糕", 2}, {26, "跑车", 3}, {27, "游艇", 3},
                        {28, "别墅", 3},  {29, "飞机", 3}, {30, "城堡", 3}, {33, "鸡蛋", 4}};
  QSize size;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gift);
    QPushButton& button = panel.GiftButton(c.button);
    EXPECT_EQ(button.text(), QString::fromUtf8(c.gift));
    const int tab = groups.indexOf(button.parentWidget());
    EXPECT_EQ(tab, c.group);
    EXPECT_EQ(groups.tabText(tab), QString::fromUtf8(groupNames[c.group]));
    groups.setCurrentIndex(tab);
    EXPECT_TRUE(button.isVisible());
    // Alone on its tab ("特别") or one of six ("豪华"): the same size, not stretched over the row.
    if (size.isEmpty()) size = button.size();
    EXPECT_EQ(button.size(), size);
  }
  EXPECT_FALSE(panel.GiftButton(10).isVisibleTo(&panel)) << "an empty position has no button";
  // Four buttons to a row within the mic windows' width.
  EXPECT_LE(4 * size.width(), 180);
  groups.setCurrentIndex(3);
  EXPECT_EQ(panel.GiftButton(26).y(), panel.GiftButton(25).y());
  EXPECT_GT(panel.GiftButton(29).y(), panel.GiftButton(25).y()) << "the fifth of a group starts the second row";
  // A wider window leaves the buttons as they are.
  room.window->resize(1300, 640);
  QApplication::processEvents();
  EXPECT_EQ(panel.GiftButton(26).size(), size);
}

// The dice delay button under the skin's padding: its caption fits inside.
TEST(RoomExtras, TheDiceDelayButtonShowsItsCaption) {
  Room room;
  room.window->setStyleSheet(kSkinButtons);
  QApplication::processEvents();
  auto* delay = room.window->findChild<QPushButton*>(QStringLiteral("SB_DiceSet"));
  ASSERT_NE(delay, nullptr);
  EXPECT_FALSE(delay->text().isEmpty());
  QStyleOptionButton option;
  option.initFrom(delay);
  option.text = delay->text();
  const QRect contents = delay->style()->subElementRect(QStyle::SE_PushButtonContents, &option, delay);
  EXPECT_GE(contents.width(), delay->fontMetrics().horizontalAdvance(delay->text()))
      << "room for the caption: " << contents.width();
}

// Whether the runway shows all of its notice: nothing beyond its right or bottom edge.
bool ShowsWhole(TEwebView& view) {
  bool done = false, whole = false;
  view.RunInOwnWorld(QStringLiteral("(function(){var r=document.createRange();r.selectNodeContents(document.body);"
                                    "var b=r.getBoundingClientRect();"
                                    "return b.right<=window.innerWidth+0.5&&b.bottom<=window.innerHeight+0.5;})()"),
                     [&](const QVariant& v) {
                       whole = v.toBool();
                       done = true;
                     });
  return orv::testing::RunUntil([&] { return done; }) && whole;
}

QString Body(TEwebView& view) {
  QString body;
  bool done = false;
  view.ReadBody([&](const QString& b) {
    body = b;
    done = true;
  });
  orv::testing::RunUntil([&] { return done; });
  return body;
}

// A notice to all rooms ends with the gift's name: where it is wider than its
// runway it wraps and the row grows, and a short notice takes one line again.
TEST(GiftRunways, ANoticeIsShownWholeWithTheGiftsName) {
  Room room({}, 760);
  auto* strips = room.window->findChild<RunwayStrips*>(QStringLiteral("pnl_Runways"));
  ASSERT_NE(strips, nullptr);
  struct Case {
    const char* name;
    bool big;  // 5008, the second runway
    const char* giver;
    const char* receiver;
    const char* gift;
    bool oneLine;  // the row stays one line high
  };
  const Case cases[] = {
      {"short names", false, "王", "强", "花", true},
      {"long names", false, "月光下的小猫咪咪", "快乐的鱼儿游啊游", "玫瑰花", false},
      {"short again", false, "王", "强", "花", true},
      {"a big gift with long names", true, "月光下的小猫咪咪", "快乐的鱼儿游啊游", "城堡", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    wire::GiftRunwayNotice n;
    n.roomId = 301;
    n.giverId = 10004;
    n.receiverId = 10003;
    n.giftId = 1;
    n.giverNick = c.giver;
    n.receiverNick = c.receiver;
    n.giftName = c.gift;
    n.giftUnit = "个";
    n.sentAt = 46000.5;
    wire::Bytes record = wire::encode(n);
    if (c.big) {
      const std::int32_t cmd = wire::GiftRunway2Notice::kCmd;
      std::memcpy(record.data(), &cmd, sizeof cmd);
    }
    TEwebView& view = c.big ? room.window->GiftRunway2View() : room.window->GiftRunwayView();
    room.Deliver(record);
    ASSERT_TRUE(orv::testing::RunUntil([&] { return Body(view).contains(QString::fromUtf8(c.gift)); }));
    EXPECT_TRUE(orv::testing::RunUntil([&] {
      return ShowsWhole(view) && (strips->height() == RunwayStrips::kLineHeight) == c.oneLine;
    })) << "row "
        << strips->height() << ": " << Body(view).toStdString();
  }
}

}  // namespace
}  // namespace orv::room
