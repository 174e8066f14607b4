// Two room windows (offscreen) in one room: what one sends reaches the other
// through a relay that does what the room server does with a 1042 (the
// sender's session key zeroed, the record passed to the room), and shows in
// the right view with the right header line. Also the send checks on the
// real widgets, and the input box.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include <QImage>
#include <QKeyEvent>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include "foundation/message_boxes.h"
#include "protocol/manager_test_env.h"
#include "room/ui/chat_font_dialog.h"
#include "room/ui/room_message_label.h"
#include "room/ui/room_window.h"
#include "room/ui/user_item_delegate.h"
#include "support/find_child.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_session.h"
#include "wire/records/room_users.h"

namespace orv::room {
namespace {

// Copies the deployed templates, style sheet, filter file and pictures into a session's program folder.
void Deploy(const QString& appDir) {
  const QString from = QStringLiteral(ORV_SOURCE_DIR "/deploy/");
  for (const char* sub : {"Config", "Emotion", "pic"}) {
    QDir().mkpath(appDir + sub);
    for (const QString& f : QDir(from + sub).entryList(QDir::Files))
      QFile::copy(from + sub + "/" + f, appDir + sub + "/" + f);
  }
}

struct Member {
  // `art`: the user lists' pictures (none when null).
  Member(std::int32_t id, const char* nick, const UserListArt* art = nullptr) {
    orv::testing::EnsureApp();
    appDir = s.dir.path() + "/";
    Deploy(appDir);
    s.session = foundation::TBChatCFG::Create({}, appDir, appDir);
    s.session->SetUserId(id);
    s.session->RoomInfo.roomId = 305;
    s.session->RoomInfo.roomPort = 7001;
    client = std::make_shared<orv::testing::FakePacketClient>();
    protocol::RoomNetParts parts;
    parts.client = client;
    parts.pause = [](int) {};
    window = std::make_unique<TfrmbMainForm>(*s.cfg, *s.session, roomRights, mngRights, std::move(parts),
                                             art ? *art : UserListArt{});
    window->resize(900, 600);
    window->show();
    wire::RoomLoginAnswer login;
    login.user.userId = static_cast<std::uint32_t>(id);
    login.user.nickName = nick;
    login.user.userType = 3;
    login.room.roomId = 305;
    login.room.roomPort = 7001;
    Deliver(wire::encode(login));
  }
  // As the room server sends it: with this room's id in the header.
  void Deliver(wire::Bytes record) {
    wire::stampServerAndRoom(record, 0, s.session->RoomInfo.roomId);
    ASSERT_TRUE(client->Deliver(s.cfg->ServerIp, 7001, std::string(record.begin(), record.end())));
  }
  QString Body(TEwebView& view) {
    QString body;
    bool done = false;
    view.ReadBody([&](const QString& b) {
      body = b;
      done = true;
    });
    EXPECT_TRUE(orv::testing::RunUntil([&] { return done; }));
    return body;
  }
  // Waits until the view shows `text`.
  bool Shows(TEwebView& view, const QString& text) {
    return orv::testing::RunUntil([&] { return Body(view).contains(text); });
  }
  void Type(const QString& text) {
    window->InputBox().setFocus();
    window->InputBox().setPlainText(text);
    window->InputBox().moveCursor(QTextCursor::End);
  }
  void PressEnter() { QTest::keyClick(&window->InputBox(), Qt::Key_Return); }
  std::vector<std::string> Sent(std::int32_t cmd) const {
    std::vector<std::string> out;
    for (const auto& c : client->SentWith(cmd)) out.emplace_back(c.record.begin(), c.record.end());
    return out;
  }

  protocol::testing::Session s;
  QString appDir;
  TRoomCmd roomRights;
  TMngCmd mngRights;
  std::shared_ptr<orv::testing::FakePacketClient> client;
  std::unique_ptr<TfrmbMainForm> window;
};

struct TwoWindows : ::testing::Test {
  TwoWindows() {
    wire::RoomUserList both;
    for (auto [id, nick] : {std::pair{10001u, "小明"}, std::pair{10002u, "小红"}}) {
      wire::TRoomUserEntry e;
      e.user.userId = id;
      e.user.nickName = nick;
      e.user.userType = 3;
      e.state.micIndex = -1;
      both.entries.push_back(e);
    }
    a.Deliver(wire::encode(both));
    b.Deliver(wire::encode(both));
    EXPECT_TRUE(orv::testing::RunUntil([&] {
      return a.window->Room().Lists().ListUser.rowCount() == 2 && b.window->Room().Lists().ListUser.rowCount() == 2;
    }));
  }
  // The room server's part: every new 1042 of `from` goes to the room, session key zeroed.
  void Relay(Member& from, Member& to) {
    const auto sent = from.Sent(1042);
    for (std::size_t i = relayed_; i < sent.size(); ++i) {
      std::string record = sent[i];
      std::memset(record.data() + 16, 0, 4);
      ASSERT_TRUE(to.client->Deliver(to.s.cfg->ServerIp, 7001, record));
    }
    relayed_ = sent.size();
  }

  Member a{10001, "小明"};
  Member b{10002, "小红"};
  std::size_t relayed_ = 0;
};

TEST_F(TwoWindows, ChatReachesTheOtherWindowInTheRightView) {
  // Public chat with an emotion code (the speed limit counts from the window's creation).
  a.window->Room().Session().LastChatTick -= 1000;
  a.Type(QStringLiteral("大家好[3]"));
  a.PressEnter();
  ASSERT_EQ(a.Sent(1042).size(), 1u);
  EXPECT_TRUE(a.window->InputBox().toPlainText().isEmpty());
  EXPECT_TRUE(a.Shows(a.window->PrivateView(), QStringLiteral("对 <a class=\"nm\" href=\"userid:0\">大家</a> 说：")));
  Relay(a, b);
  ASSERT_TRUE(b.Shows(b.window->PublicView(), QStringLiteral("大家好")));
  const QString pub = b.Body(b.window->PublicView());
  EXPECT_TRUE(pub.contains(QStringLiteral("<a class=\"nm\" href=\"userid:10001\">小明</a>"))) << pub.toStdString();
  EXPECT_TRUE(pub.contains(QStringLiteral("src=\"file://%1Emotion/3.gif\"").arg(b.appDir))) << pub.toStdString();

  // A whisper to 小红 lands in her private view.
  a.window->Room().Lists().ChatTargets.AddTarget(10002, QStringLiteral("小红"));
  EXPECT_EQ(a.window->ChatTargetBox().currentText(), QStringLiteral("小红"));
  a.window->WhisperBox().setChecked(true);
  a.Type(QStringLiteral("悄悄告诉你"));
  QTest::qWait(0);
  a.window->Room().Session().LastChatTick -= 1000;  // the speed limit is not what this test is about
  a.PressEnter();
  Relay(a, b);
  ASSERT_TRUE(b.Shows(b.window->PrivateView(), QStringLiteral("悄悄告诉你")));
  EXPECT_TRUE(b.Body(b.window->PrivateView())
                  .contains(QStringLiteral("悄悄地对 <a class=\"nm\" href=\"userid:10002\">您</a> 说：")));
  EXPECT_FALSE(b.Body(b.window->PublicView()).contains(QStringLiteral("悄悄告诉你")));

  // A filtered word arrives as "**".
  a.window->WhisperBox().setChecked(false);
  a.window->Room().Lists().ChatTargets.SetSelectedIndex(0);
  a.Type(QStringLiteral("你这个笨蛋"));
  a.window->Room().Session().LastChatTick -= 1000;
  a.PressEnter();
  Relay(a, b);
  ASSERT_TRUE(b.Shows(b.window->PublicView(), QStringLiteral("你这个**")));

  // 小明 leaves: 小红 sees it in her public view.
  wire::UserLeftNotice left;
  left.userId = 10001;
  b.Deliver(wire::encode(left));
  ASSERT_TRUE(b.Shows(b.window->PublicView(), QStringLiteral("小明 退出房间")));
  EXPECT_EQ(b.window->Room().Lists().ListUser.rowCount(), 1);
}

TEST_F(TwoWindows, SendChecksOnTheWidgets) {
  // A whisper to "大家": refused before the box is read, the text stays, Enter adds no line.
  orv::testing::RecordingBoxes boxes;
  a.window->WhisperBox().setChecked(true);
  a.Type(QStringLiteral("keep me"));
  a.PressEnter();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("你不能对所有人说悄悄话"));
  EXPECT_EQ(a.window->InputBox().toPlainText(), QStringLiteral("keep me"));
  EXPECT_TRUE(a.Sent(1042).empty());
  // Two sends in quick succession: the second is refused in the private view.
  a.window->WhisperBox().setChecked(false);
  a.window->Room().Session().LastChatTick -= 1000;
  a.PressEnter();
  a.Type(QStringLiteral("again"));
  a.PressEnter();
  EXPECT_EQ(a.Sent(1042).size(), 1u);
  EXPECT_TRUE(a.Shows(a.window->PrivateView(), QStringLiteral("您的发言速度太快，请稍候再试")));
}

TEST_F(TwoWindows, UserLinksMenuAndViewActions) {
  auto& w = *a.window;
  auto& targets = w.Room().Lists().ChatTargets;
  auto& session = w.Room().Session();
  QAction* viewIp = w.findChild<QAction*>("A_View_IP");
  QAction* viewMoney = w.findChild<QAction*>("A_View_Money");
  QAction* selByChat = w.findChild<QAction*>("A_SelByChat");
  QAction* drop = w.findChild<QAction*>("A_Mng_Drop");
  ASSERT_TRUE(viewIp && viewMoney && selByChat && drop);
  // A link to another user makes him the chat target; userid:0 selects "大家"; one's own id does nothing.
  w.OnUserLink(QStringLiteral("userid:10002"), {});
  w.UserMenu().hide();
  EXPECT_EQ(targets.NickAt(targets.SelectedIndex()), QStringLiteral("小红"));
  w.OnUserLink(QStringLiteral("userid:0"), {});
  EXPECT_EQ(targets.SelectedIndex(), 0);
  EXPECT_EQ(session.SelectedUserId, 0);
  w.OnUserLink(QStringLiteral("userid:10001"), {});
  EXPECT_EQ(session.SelectedUserId, 0);
  // One's own entry: no management, target or friend items.
  session.SelectedUserId = 10001;
  w.UpdateUserMenu();
  EXPECT_FALSE(selByChat->isEnabled());
  EXPECT_FALSE(drop->isEnabled());
  // Viewing an address and gold: offered only with the rights, then the values are shown.
  session.SelectedUserId = 10002;
  w.UpdateUserMenu();
  EXPECT_FALSE(viewIp->isEnabled());
  EXPECT_FALSE(viewMoney->isEnabled());
  EXPECT_TRUE(selByChat->isEnabled());
  a.roomRights.LoadRoomRights({{3, 17, 1}, {3, 18, 1}});
  w.UpdateUserMenu();
  w.Room().Lists().Users.FindUser(10002)->RoomPart.userIp = 0x0100007F;
  w.Room().Lists().Users.FindUser(10002)->Info.gold = 42;
  viewIp->trigger();
  viewMoney->trigger();
  ASSERT_TRUE(a.Shows(w.PrivateView(), QStringLiteral("查IP 用户ID：10002 IP:127.0.0.1")));
  ASSERT_TRUE(a.Shows(w.PrivateView(), QStringLiteral("查金币 用户ID：10002 金币:42 积分:0")));
}

// The scrolling room message is text, never markup; closing the window stops
// its packet pump, so nothing arriving afterwards is handled.
TEST(RoomWindow, RoomMessageIsPlainTextAndClosingStopsThePump) {
  orv::testing::RecordingBoxes boxes;
  Member m(10001, "小明");
  auto* label = orv::testing::FindChild<QLabel>(m.window.get(), "L_RoomMsg");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->textFormat(), Qt::PlainText);
  ASSERT_TRUE(orv::testing::RunUntil([&] { return m.s.session->InRoom == 1; }));
  m.window->close();
  wire::RoomUserList list;
  wire::TRoomUserEntry e;
  e.user.userId = 10002;
  e.user.nickName = "小红";
  e.state.micIndex = -1;
  list.entries.push_back(e);
  m.Deliver(wire::encode(list));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return m.window->Room().Queue().Size() == 0; }));
  EXPECT_EQ(m.window->Room().Lists().Users.FindUser(10002), nullptr);
}

// The room message scrolls inside its own panel, which ends a gap before the
// gold balance: a long message never runs into the gold label.
TEST(RoomWindow, TheScrollingRoomMessageStaysClearOfTheGoldLabel) {
  Member m(10001, "小明");
  ASSERT_TRUE(orv::testing::RunUntil([&] { return m.s.session->InRoom == 1; }));
  m.window->resize(900, 600);
  m.window->show();
  auto* strip = orv::testing::FindChild<QWidget>(m.window.get(), "pnl_RoomMsg");
  auto* message = orv::testing::FindChild<RoomMessageLabel>(m.window.get(), "L_RoomMsg");
  auto* gold = orv::testing::FindChild<QLabel>(m.window.get(), "L_Gold");
  const int stripWidth = strip->width();
  message->setText(QString(80, QChar(0x6B22)));  // far wider than the strip
  QCoreApplication::processEvents();
  ASSERT_EQ(message->parentWidget(), strip);
  EXPECT_EQ(strip->width(), stripWidth);  // the long text does not widen the strip
  const int stripRight = strip->mapTo(m.window.get(), QPoint(strip->width(), 0)).x();
  const int goldLeft = gold->mapTo(m.window.get(), QPoint(0, 0)).x();
  EXPECT_GE(goldLeft - stripRight, TfrmbMainForm::kRoomMsgGap);
  // It scrolls, and is drawn inside the strip.
  const int offset = message->Offset();
  ASSERT_TRUE(orv::testing::RunUntil([&] { return message->Offset() != offset; }));
  EXPECT_EQ(message->geometry(), QRect(QPoint(0, 0), strip->size()));
}

// The message moves every 200 ms only while the room can be seen: with the
// hall's tab in front (the room window hidden) it does not wake the program,
// and a closed room never starts it again.
TEST(RoomWindow, TheRoomMessageScrollsOnlyWhileTheRoomIsShown) {
  Member m(10001, "小明");
  ASSERT_TRUE(orv::testing::RunUntil([&] { return m.s.session->InRoom == 1; }));
  EXPECT_TRUE(m.window->ScrollTimer().isActive());
  m.window->hide();
  EXPECT_FALSE(m.window->ScrollTimer().isActive());
  m.window->show();
  EXPECT_TRUE(m.window->ScrollTimer().isActive());
  m.window->close();
  m.window->show();
  EXPECT_FALSE(m.window->ScrollTimer().isActive());
}

// The moving message draws its text once and then only copies that picture
// at each step; the picture looks as the label itself would draw the text; it
// comes in again from the right once it has left on the left; a new text,
// font or colour draws it anew.
TEST(RoomMessageLabel, DrawsItsTextOnceWhileItMovesAndLooksAsALabelWould) {
  orv::testing::EnsureApp();
  RoomMessageLabel moving;
  moving.setTextFormat(Qt::PlainText);
  moving.setAutoFillBackground(true);
  moving.setText(QStringLiteral("欢迎来到本房间 welcome"));
  moving.resize(400, 30);
  QLabel plain(moving.text());
  plain.setTextFormat(Qt::PlainText);
  plain.setAutoFillBackground(true);
  plain.resize(moving.size());
  moving.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&moving));  // repaint() paints only an exposed window

  // As a label would draw it (both on the same background).
  const QImage picture = moving.grab().toImage().convertToFormat(QImage::Format_RGB32);
  const QImage label = plain.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(picture.size(), label.size());
  int differing = 0;
  int inked = 0;  // pixels of the text itself: the comparison is not of two blanks
  for (int y = 0; y < label.height(); ++y)
    for (int x = 0; x < label.width(); ++x) {
      const QRgb a = picture.pixel(x, y), b = label.pixel(x, y);
      if (b != label.pixel(0, 0)) ++inked;
      if (std::abs(qRed(a) - qRed(b)) > 8 || std::abs(qGreen(a) - qGreen(b)) > 8 || std::abs(qBlue(a) - qBlue(b)) > 8)
        ++differing;
    }
  EXPECT_GT(inked, 20);
  EXPECT_EQ(differing, 0);

  const int drawn = moving.TextRenders();
  ASSERT_GE(drawn, 1);
  for (int step = 1; step <= 5; ++step) {
    moving.Scroll(5);
    EXPECT_EQ(moving.Offset(), -5 * step);
  }
  EXPECT_EQ(moving.TextRenders(), drawn);
  // A step repaints only where the text was and is: what the window shows is
  // what a full repaint at the new offset draws, with no trail left behind.
  const QImage shown = moving.screen()->grabWindow(moving.winId()).toImage().convertToFormat(QImage::Format_RGB32);
  const QImage full = moving.grab().toImage().convertToFormat(QImage::Format_RGB32);
  EXPECT_TRUE(shown == full) << "the window shows a trail of the text where it was";
  // Past the left edge it starts again at the right edge.
  const int textWidth = plain.sizeHint().width();
  while (moving.Offset() + textWidth > 5) moving.Scroll(5);
  moving.Scroll(5);
  EXPECT_EQ(moving.Offset(), moving.width());

  struct Change {
    const char* what;
    std::function<void()> apply;
  };
  const Change changes[] = {
      {"text", [&] { moving.setText(QStringLiteral("新的房间公告")); }},
      {"font", [&] { moving.setFont(QFont(moving.font().family(), moving.font().pointSize() + 3)); }},
      {"colour",
       [&] {
         QPalette p = moving.palette();
         p.setColor(QPalette::WindowText, Qt::red);
         moving.setPalette(p);
       }},
  };
  for (const Change& c : changes) {
    SCOPED_TRACE(c.what);
    const int before = moving.TextRenders();
    c.apply();
    moving.repaint();
    EXPECT_EQ(moving.TextRenders(), before + 1);
  }
}

// Timer_Ani wakes the program only while the user list shows a user whose
// type has an animated rank icon: it starts when one enters and stops when
// the last one leaves.
TEST(RoomWindow, TheRankAnimationRunsOnlyWhileAnAnimatedIconIsListed) {
  orv::testing::EnsureApp();
  UserListArt art;
  art.rankFrame = [](std::uint8_t type, int) {
    if (type != 7) return QPixmap();
    QPixmap frame(20, 20);
    frame.fill(Qt::red);
    return frame;
  };
  Member m(10001, "小明", &art);
  ASSERT_TRUE(orv::testing::RunUntil([&] { return m.s.session->InRoom == 1; }));
  const auto list = [](std::uint8_t secondType) {
    wire::RoomUserList l;
    for (auto [id, type] : {std::pair{10001u, std::uint8_t{3}}, std::pair{10002u, secondType}}) {
      wire::TRoomUserEntry e;
      e.user.userId = id;
      e.user.nickName = "user";
      e.user.userType = type;
      e.state.micIndex = -1;
      l.entries.push_back(e);
    }
    return l;
  };
  const auto& users = m.window->Room().Lists().ListUser;
  m.Deliver(wire::encode(list(3)));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return users.rowCount() == 2; }));
  EXPECT_FALSE(m.window->RankAnimationTimer().isActive());

  wire::UserLeftNotice left;
  left.userId = 10002;
  m.Deliver(wire::encode(left));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return users.rowCount() == 1; }));
  m.Deliver(wire::encode(list(7)));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return users.rowCount() == 2; }));
  EXPECT_TRUE(m.window->RankAnimationTimer().isActive());
  EXPECT_EQ(m.window->RankAnimationTimer().interval(), 600);

  m.Deliver(wire::encode(left));
  ASSERT_TRUE(orv::testing::RunUntil([&] { return users.rowCount() == 1; }));
  EXPECT_FALSE(m.window->RankAnimationTimer().isActive());
}

// Timer1 only waits for the window to become active while a flash is
// showing: shown with nothing to flash it stays stopped; a flash starts it,
// and once the window is active the flash is over and the timer stops.
TEST(RoomWindow, TheFlashCheckRunsOnlyWhileAFlashWaits) {
  Member m(10001, "小明");
  ASSERT_TRUE(orv::testing::RunUntil([&] { return m.s.session->InRoom == 1; }));
  EXPECT_FALSE(m.window->FlashTimer().isActive());
  m.window->hide();
  m.window->show();
  EXPECT_FALSE(m.window->FlashTimer().isActive());

  m.s.session->FlashPending = 1;
  m.window->FlashRequested();
  ASSERT_TRUE(m.window->FlashTimer().isActive());
  m.window->hide();
  m.window->show();
  EXPECT_TRUE(m.window->FlashTimer().isActive());  // still waiting for the user to look

  m.window->activateWindow();
  QApplication::setActiveWindow(m.window.get());
  ASSERT_TRUE(orv::testing::RunUntil([&] { return !m.window->FlashTimer().isActive(); }));
  EXPECT_FALSE(m.s.session->FlashPending);
}

// The font button's dialog chooses the chat colour as well as the font; both
// go to the input box and into the configuration that is saved.
TEST(RoomWindow, FontDialogChoosesTheChatColour) {
  Member m(10001, "小明");
  auto* button = orv::testing::FindChild<QPushButton>(m.window.get(), "btnFont");
  ASSERT_NE(button, nullptr);
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* dialog = qobject_cast<ChatFontDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    seen = true;
    EXPECT_NE(orv::testing::FindChild<QPushButton>(dialog, "btnChatColor"), nullptr);
    EXPECT_EQ(dialog->SelectedColor(), m.window->InputBox().ChatColor());
    dialog->SetColor(QColor(200, 10, 20));
    dialog->accept();
  });
  button->click();
  ASSERT_TRUE(seen);
  EXPECT_EQ(m.window->InputBox().ChatColor(), QColor(200, 10, 20));
  EXPECT_EQ(m.s.cfg->ChatFont.color(), QColor(200, 10, 20));
}

// A guest's long nick must not push his id out of the user list row: the
// nick is shortened, the id is shown whole.
TEST(UserListRow, TheIdIsNeverCut) {
  orv::testing::EnsureApp();
  const QFontMetrics metrics(QApplication::font());
  const QString guest = QStringLiteral("游客800705934");
  const QString full = UserRowText(metrics, guest, 800705934u, false, 1000);
  EXPECT_EQ(full, QStringLiteral("游客800705934(800705934)"));
  EXPECT_EQ(UserRowText(metrics, guest, 800705934u, true, 1000), QStringLiteral("游客800705934(800705934)隐"));
  for (int width : {150, 100, 60, 0}) {
    const QString row = UserRowText(metrics, guest, 800705934u, true, width);
    EXPECT_TRUE(row.endsWith(QStringLiteral("(800705934)隐"))) << width << " " << row.toStdString();
    EXPECT_NE(row, QStringLiteral("游客800705934(800705934)隐")) << width;
  }
}

TEST(InputBox, EmotionsAndTheirHtml) {
  orv::testing::EnsureApp();
  QTemporaryDir dir;
  const QString appDir = dir.path() + "/";
  Deploy(appDir);
  TQvRichEdit box;
  box.SetModuleDir(appDir);
  box.SetChatFont(QFont(QStringLiteral("宋体"), 12), QColor(0, 0x80, 0xFF));
  box.setPlainText(QStringLiteral("a<b "));
  box.moveCursor(QTextCursor::End);
  ASSERT_TRUE(box.InsertEmotion(appDir + "Emotion/5.gif"));
  EXPECT_FALSE(box.InsertEmotion(appDir + "Config/chatForm.css"));  // no picture
  box.insertPlainText(QStringLiteral("c"));
  EXPECT_EQ(box.GetPlainText(), QStringLiteral("a&ltb <1001>c"));
  EXPECT_EQ(box.GetHtml(), QStringLiteral("<tt style=\"FONT-SIZE: 12pt; COLOR: #0080FF; FONT-FAMILY: 宋体\">"
                                          "a&ltb&nbsp;<img src=\"[[[APPPATH]]]Emotion/5.gif\">c</tt>"));
  box.ClearAll();
  EXPECT_TRUE(box.GetHtml().isEmpty());
  EXPECT_EQ(box.FindPicture(1001), appDir + "Emotion/5.gif");  // records outlive the text
  ASSERT_TRUE(box.InsertEmotion(appDir + "Emotion/6.gif"));
  EXPECT_EQ(box.ObjectCounter(), 1002);  // keys are never reused
}

}  // namespace
}  // namespace orv::room
