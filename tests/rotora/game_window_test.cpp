// The Rotora window on a recording packet client and an injected clock: its
// login, the answers at their exact lengths, the start and stop clicks, a
// whole spin to the server's sector, the history lines, the sounds, the
// drawing of the rotated wheel, and the logouts when it closes.
#include "rotora/ui/game_window.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QTime>

#include "im/le_bytes.h"
#include "rotora/single_instance.h"
#include "rotora/ui/picture_button.h"
#include "rotora_test_env.h"
#include "support/fake_packet_client.h"
#include "support/test_app.h"
#include "wheel/fake_animation_clock.h"
#include "wheel/game_wheel_client.h"
#include "wire/record.h"
#include "wire/records/game.h"

namespace orv::rotora {
namespace {

using orv::testing::FakeAnimationClock;
using orv::testing::FakePacketClient;
using orv::testing::LeBytes;
using Bytes = std::vector<std::uint8_t>;

// User id and session key that the fake server hands back in the login answer; every spin request
// and logout must carry both.
constexpr std::int32_t kUser = 5;
constexpr std::int32_t kKey = 0x0BADCAFE;

// inet_addr yields the address in network byte order, the same form the fake packet client records
// for sent and delivered datagrams.
std::uint32_t Loopback() { return inet_addr("127.0.0.1"); }

template <class T>
Bytes Encoded(const T& record) {
  return wire::encode(record);
}

// Returns the record rather than its bytes so a test can encode it and then trim or pad the
// encoding; result 0 is a successful login, as the failed-login test passes 1.
wire::TRotoraLoginAnswer LoginAnswer(std::int32_t gold, std::int32_t price, std::uint8_t result = 0) {
  wire::TRotoraLoginAnswer a;
  a.userId = kUser;
  a.sessionKey = kKey;
  a.gold = gold;
  a.spinPrice = price;
  a.onlineUsers = 3;
  a.result = result;
  return a;
}

// A non-zero result marks a refused spin; the refused-spin test shows its text and expects no
// prize line.
Bytes SpinResult(std::int32_t sector, std::int32_t prize, std::int32_t gold, std::uint8_t result = 0) {
  wire::TRotoraSpinResult r;
  r.targetSector = sector;
  r.prize = prize;
  r.gold = gold;
  r.result = result;
  return Encoded(r);
}

Bytes WinNotice(std::int32_t winner, const std::string& name, std::int32_t amount) {
  wire::TRotoraWinNotice n;
  n.winnerId = winner;
  n.winnerName = name;
  n.amount = amount;
  return Encoded(n);
}

// Copies the first four bytes in host byte order; anything shorter than four bytes gives 0, which
// matches no command.
std::int32_t CommandOf(const Bytes& b) {
  std::int32_t cmd = 0;
  if (b.size() >= 4) std::memcpy(&cmd, b.data(), 4);
  return cmd;
}

class RotoraWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::testing::EnsureApp();
    packets_->SetActive(1);
  }

  // A window started with `arguments`, shown (which logs in).
  TfrmRotora_Client& Open(QStringList arguments = {QStringLiteral("5|pw|16777343"), QStringLiteral("5|pw|16777343")}) {
    // Each factory hands the window the fixture's own fakes: the same packet client on every call
    // and a sound backend writing into sounds_, so the tests read what the window sent and played.
    RotoraSetup s;
    s.programFolder = folder_.path();
    s.arguments = std::move(arguments);
    s.clock = &clock_;
    s.packetClient = [this] { return packets_; };
    s.sounds = [this] { return std::make_unique<testing::LoggingBackend>(sounds_); };
    window_ = std::make_unique<TfrmRotora_Client>(std::move(s));
    // Showing the window is what sends the login, so Open must come before any FromServer.
    window_->show();
    return *window_;
  }
  // Delivers a datagram from the game server and lets the window handle it.
  void FromServer(const Bytes& record) {
    // Fails the test if the fake refuses the datagram, then turns the loop until the game client's
    // receive queue is empty; the extra processEvents lets work queued by that handling run too.
    ASSERT_TRUE(packets_->Deliver(Loopback(), wheel::kGameServerPort, record));
    ASSERT_TRUE(orv::testing::RunUntil([&] { return window_->GameClient()->ReceiveQueue().Size() == 0; }));
    QCoreApplication::processEvents();
  }
  // Logs in with this gold and price.
  void LoggedIn(std::int32_t gold, std::int32_t price) {
    Open();
    FromServer(Encoded(LoginAnswer(gold, price)));
    ASSERT_TRUE(window_->LoggedInGame());
  }
  // Filters every datagram sent so far by its leading command; ClearSent empties the list between
  // cases.
  std::vector<Bytes> SentWith(std::int32_t cmd) const {
    std::vector<Bytes> out;
    for (const auto& s : packets_->Sent())
      if (CommandOf(s.record) == cmd) out.push_back(s.record);
    return out;
  }
  QString Text(const char* name) const { return window_->findChild<QLabel*>(QLatin1String(name))->text(); }
  QString Messages() const { return window_->findChild<QTextEdit*>(QStringLiteral("ReMsg"))->toPlainText(); }
  PictureButton& StartButton() const { return *window_->findChild<PictureButton*>(QStringLiteral("ImgStart")); }
  void RunSpinToTheEnd() {
    // Turns the fake clock until the spin is idle again; AdvanceUntil gives false if that never
    // happens, and the test fails.
    ASSERT_TRUE(clock_.AdvanceUntil([&] { return window_->Spin()->SpinState() == wheel::TWheelSpin::kIdle; }));
  }

  QTemporaryDir folder_;
  FakeAnimationClock clock_;
  std::shared_ptr<FakePacketClient> packets_ = std::make_shared<FakePacketClient>();
  std::shared_ptr<testing::SoundLog> sounds_ = std::make_shared<testing::SoundLog>();
  testing::RecordingBoxes boxes_;
  // Declared last, so it is destroyed first, while the clock and packet client it uses still
  // exist; its logouts on closing still reach packets_.
  std::unique_ptr<TfrmRotora_Client> window_;
};

TEST_F(RotoraWindowTest, ShowingTheWindowLogsInWithTheFirstArgumentAtPort18001) {
  // The second argument names another user; the login must use only the first.
  TfrmRotora_Client& w = Open({QStringLiteral("5|pw|16777343"), QStringLiteral("9|other|1")});
  EXPECT_EQ(w.windowTitle(), QStringLiteral("幸运大转盘"));
  EXPECT_EQ(w.size(), QSize(750, 546));
  const auto sent = packets_->Sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].address, Loopback());
  EXPECT_EQ(sent[0].port, 18001);
  // Command, user id, the password in a 16-byte text field, then three zero bytes.
  EXPECT_EQ(sent[0].record, Bytes(LeBytes().i32(30101).i32(kUser).shortText(16, "pw").zeros(3)));
  EXPECT_TRUE(w.GameClient()->KeepAliveTimer().Enabled());
  EXPECT_EQ(Text("L_OnlineCount"), QStringLiteral("共有 0 人在线"));
  EXPECT_TRUE(w.findChild<QCheckBox*>(QStringLiteral("bsSkinCheckRadioBox1"))->isChecked());
}

TEST_F(RotoraWindowTest, TheLoginAnswerFillsTheLabelsAndStartsTheMusic) {
  Open();
  FromServer(Encoded(LoginAnswer(1234, 100)));
  EXPECT_TRUE(window_->LoggedInGame());
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1234"));
  EXPECT_EQ(Text("LblMoney"), QStringLiteral("100"));
  EXPECT_EQ(Text("L_OnlineCount"), QStringLiteral("共有 3 人在线"));
  EXPECT_EQ(window_->GameClient()->SessionKey(), kKey);
  EXPECT_TRUE(Messages().contains(QStringLiteral("登陆成功")));
  // A successful login starts the background music.
  EXPECT_EQ(sounds_->Events(), QStringList{QStringLiteral("play back")});
}

// An answer counts only at its exact encoded length: one byte short, one byte long and a two-byte
// datagram all leave the window logged out.
TEST_F(RotoraWindowTest, AnswersOfAnyOtherLengthAreIgnored) {
  Open();
  Bytes shortLogin = Encoded(LoginAnswer(1234, 100));
  shortLogin.pop_back();
  Bytes longLogin = Encoded(LoginAnswer(1234, 100));
  longLogin.push_back(0);
  FromServer(shortLogin);
  FromServer(longLogin);
  FromServer(Bytes{0x75, 0x75});  // two bytes, no command
  EXPECT_FALSE(window_->LoggedInGame());
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("0"));

  // Once logged in, a notice one byte short and a spin result one byte long are dropped as well,
  // so a minute later the wheel is still turning, waiting for a result.
  FromServer(Encoded(LoginAnswer(1000, 100)));
  Bytes notice = WinNotice(77, "alice", 500);
  notice.pop_back();
  FromServer(notice);
  Bytes result = SpinResult(3, 100, 1000);
  result.push_back(0);
  window_->StartClick();
  FromServer(result);
  clock_.Advance(60000);
  EXPECT_EQ(window_->Spin()->SpinState(), wheel::TWheelSpin::kSpinning) << "the long result did not count";
  EXPECT_FALSE(Messages().contains(QStringLiteral("alice")));
}

TEST_F(RotoraWindowTest, AFailedLoginLeavesTheWindowWaiting) {
  Open();
  FromServer(Encoded(LoginAnswer(0, 0, 1)));
  EXPECT_FALSE(window_->LoggedInGame());
  EXPECT_TRUE(Messages().contains(QStringLiteral("登陆失败")));
  // While not logged in, each start click shows the waiting box and sends no spin request: two
  // clicks, two boxes.
  for (int i = 0; i < 2; ++i) window_->StartClick();
  ASSERT_EQ(boxes_.boxes.size(), 2u);
  EXPECT_EQ(boxes_.boxes[0].caption, QStringLiteral("幸运大转盘"));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("正在等侯您的验证信息，请稍侯"));
  EXPECT_EQ(boxes_.boxes[0].icon, foundation::BoxIcon::Information);
  EXPECT_TRUE(SentWith(30111).empty());
}

TEST_F(RotoraWindowTest, GoldEqualToThePriceSpinsAndGoldBelowItDoesNot) {
  const struct {
    std::int32_t gold, price;
    bool spins;
  } cases[] = {{100, 100, true}, {101, 100, true}, {99, 100, false}, {0, 1, false}, {0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.gold << " gold, price " << c.price);
    packets_->ClearSent();
    // Each case builds a new window on the same packet client; clearing its sent list first keeps
    // the count per case.
    LoggedIn(c.gold, c.price);
    window_->StartClick();
    EXPECT_EQ(SentWith(30111).size(), c.spins ? 1u : 0u);
    EXPECT_EQ(window_->Spin()->SpinState(), c.spins ? wheel::TWheelSpin::kSpinning : wheel::TWheelSpin::kIdle);
    EXPECT_EQ(Messages().contains(QStringLiteral("你的金币不足！")), !c.spins);
    if (c.spins) {
      EXPECT_EQ(SentWith(30111)[0], Bytes(LeBytes().i32(30111).i32(kUser).i32(kKey)));
    }
  }
}

TEST_F(RotoraWindowTest, ASpinTurnsToTheServersSectorAndShowsPrizeBalanceAndHistory) {
  LoggedIn(1000, 100);
  sounds_->Clear();
  window_->StartClick();
  EXPECT_EQ(sounds_->Events(), QStringList{QStringLiteral("play Wheel")});
  // The wheel turns for a while before the result arrives, as it would over a real network.
  clock_.Advance(30 * 10);
  FromServer(SpinResult(3, 500, 1400));
  FromServer(WinNotice(kUser, "小明", 500));
  // A notice naming the user himself is held back, unlike other players' wins, which are listed at
  // once.
  EXPECT_FALSE(Messages().contains(QStringLiteral("小明"))) << "the own win waits for the end of the spin";

  int angleAtBrake = -1;
  // The braking timer Tm_J starts at 225 degrees and the wheel comes to rest at 270 for sector 3;
  // until then the start button stays disabled and the balance keeps its old value.
  ASSERT_TRUE(clock_.AdvanceUntil([&] { return window_->Spin()->Tm_J().Active(); }));
  angleAtBrake = window_->Spin()->Angle();
  EXPECT_EQ(angleAtBrake, 225);
  EXPECT_FALSE(StartButton().isEnabled()) << "no clicks while the wheel brakes";
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1000")) << "the balance changes when the wheel is at rest";
  RunSpinToTheEnd();
  EXPECT_EQ(window_->Spin()->Angle(), 270);
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1400"));
  // Matching only the hour of the time stamp keeps the check true if the minute changes during the
  // spin.
  EXPECT_TRUE(
      Messages().contains(QStringLiteral("小明获得500金币-") + QTime::currentTime().toString(QStringLiteral("hh:"))));
  EXPECT_EQ(sounds_->Events(),
            (QStringList{QStringLiteral("play Wheel"), QStringLiteral("stop Wheel"), QStringLiteral("play Over1")}));
}

TEST_F(RotoraWindowTest, ABalanceOf1000OrLessEndsWithTheSecondSoundEvenWithSoundOff) {
  LoggedIn(1000, 100);
  // Switching the sound off stops both the wheel and the background sound; mid(1) skips the
  // login's "play back".
  window_->findChild<QCheckBox*>(QStringLiteral("bsSkinCheckRadioBox1"))->click();
  EXPECT_EQ(sounds_->Events().mid(1), (QStringList{QStringLiteral("stop Wheel"), QStringLiteral("stop back")}));
  sounds_->Clear();
  window_->StartClick();
  FromServer(SpinResult(1, 0, 900));
  RunSpinToTheEnd();
  // A final balance of 900 ends with Over2 rather than Over1, and it still plays with the sound
  // switched off.
  EXPECT_EQ(sounds_->Events(), (QStringList{QStringLiteral("stop Wheel"), QStringLiteral("play Over2")}));
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("900"));
}

TEST_F(RotoraWindowTest, ARefusedSpinShowsItsTextAndStopsAtTheNextClick) {
  LoggedIn(1000, 100);
  window_->StartClick();
  FromServer(SpinResult(0, 0, 1000, 1));
  EXPECT_TRUE(Messages().contains(QStringLiteral("失败，可能您的余额不足！")));
  clock_.Advance(60000);
  EXPECT_EQ(window_->Spin()->SpinState(), wheel::TWheelSpin::kSpinning) << "it turns until the user clicks";
  const QString before = Messages();

  window_->StartClick();
  EXPECT_FALSE(StartButton().isEnabled());
  // Five ticks of 60 ms after the stop click the braking timer is running.
  clock_.Advance(5 * 60);
  EXPECT_TRUE(window_->Spin()->Tm_J().Active()) << "stops after five ticks";
  RunSpinToTheEnd();
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1000"));
  EXPECT_EQ(Messages(), before) << "no prize line for a refused spin";
}

// No result at all (the server is gone): after a stop click the wheel waits
// ten seconds for it, then stops where it is; a result that comes later
// still shows the balance.
TEST_F(RotoraWindowTest, WithoutAResultAStopClickStopsTheWheelAfterTenSeconds) {
  LoggedIn(1000, 100);
  window_->StartClick();
  clock_.Advance(5000);
  window_->StartClick();
  // 100 ms before the wait runs out the wheel still spins, since a result may still arrive.
  clock_.Advance(TfrmRotora_Client::kResultWaitMs - 100);
  EXPECT_EQ(window_->Spin()->SpinState(), wheel::TWheelSpin::kSpinning) << "a result may still come";
  RunSpinToTheEnd();
  // The stop comes no earlier than the stop click at 5000 ms plus the whole wait.
  EXPECT_GE(clock_.Now(), 5000 + TfrmRotora_Client::kResultWaitMs);
  EXPECT_TRUE(StartButton().isEnabled());
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("1000"));
  EXPECT_FALSE(Messages().contains(QStringLiteral("获得")));

  // A late result still sets the balance, but the wheel stays idle.
  FromServer(SpinResult(4, 0, 900));
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("900"));
  EXPECT_EQ(window_->Spin()->SpinState(), wheel::TWheelSpin::kIdle);
}

TEST_F(RotoraWindowTest, AResultAfterTheStopClickStillStopsAtItsSector) {
  LoggedIn(1000, 100);
  window_->StartClick();
  clock_.Advance(300);
  window_->StartClick();
  clock_.Advance(TfrmRotora_Client::kResultWaitMs / 2);
  FromServer(SpinResult(7, 20, 920));
  // The wait is over by now, yet a result received during it still sends the wheel to sector 7, at
  // 45 degrees, after its 150 slow ticks.
  clock_.Advance(TfrmRotora_Client::kResultWaitMs / 2 + 1000);  // past the end of the wait
  EXPECT_FALSE(window_->Spin()->Tm_J().Active()) << "150 ticks of 60 ms to go first";
  EXPECT_EQ(window_->Spin()->SpinState(), wheel::TWheelSpin::kSpinning);
  ASSERT_TRUE(clock_.AdvanceUntil([&] { return window_->Spin()->Tm_J().Active(); }));
  EXPECT_EQ(window_->Spin()->Angle(), 45);
  RunSpinToTheEnd();
  EXPECT_EQ(Text("Lbl_UserMoney"), QStringLiteral("920"));
}

TEST_F(RotoraWindowTest, AStopClickSlowsTheWheelTo15DegreesPer60Ms) {
  LoggedIn(1000, 100);
  window_->StartClick();
  // Four ticks into the spin, the stop click switches the play timer to 60 ms, and each tick then
  // adds 15 degrees.
  clock_.Advance(30 * 4);
  window_->StartClick();
  EXPECT_EQ(window_->Spin()->Timer_Play().Interval(), 60);
  const int angle = window_->Spin()->Angle();
  clock_.Advance(60);
  EXPECT_EQ(window_->Spin()->Angle(), angle + 15);
}

TEST_F(RotoraWindowTest, OtherPlayersWinsAreListedAtOnceInTheirColours) {
  LoggedIn(1000, 100);
  FromServer(WinNotice(77, "阿花", 2000));
  const QString line = QStringLiteral("阿花获得2000金币-") + QTime::currentTime().toString(QStringLiteral("hh:mm"));
  EXPECT_TRUE(Messages().contains(line)) << Messages().toStdString();

  QTextEdit* msg = window_->findChild<QTextEdit*>(QStringLiteral("ReMsg"));
  struct Expected {
    QString text;
    QColor colour;
    bool bold;
  };
  const Expected parts[] = {{QStringLiteral("阿花"), QColor(255, 255, 0), true},
                            {QStringLiteral("获得"), QColor(0, 255, 255), false},
                            {QStringLiteral("2000"), QColor(255, 0, 0), true},
                            {QStringLiteral("金币"), QColor(0, 255, 255), false}};
  // Gathers every text fragment of the history so each coloured part can be looked up by its text.
  std::vector<QTextFragment> fragments;
  for (QTextBlock b = msg->document()->begin(); b.isValid(); b = b.next())
    for (auto it = b.begin(); !it.atEnd(); ++it) fragments.push_back(it.fragment());
  for (const Expected& e : parts) {
    SCOPED_TRACE(e.text.toStdString());
    const auto f =
        std::find_if(fragments.begin(), fragments.end(), [&](const QTextFragment& x) { return x.text() == e.text; });
    ASSERT_NE(f, fragments.end());
    EXPECT_EQ(f->charFormat().foreground().color(), e.colour);
    EXPECT_EQ(f->charFormat().fontWeight() == QFont::Bold, e.bold);
    // Every part, coloured or not, is set in 9-point type.
    EXPECT_EQ(f->charFormat().fontPointSize(), 9);
  }
}

TEST_F(RotoraWindowTest, ClosingTheGameSendsFiveLogouts) {
  LoggedIn(1000, 100);
  packets_->ClearSent();
  // Destroying the window is what logs out: five identical logout records with the user id and
  // session key.
  window_.reset();
  const auto logouts = SentWith(30103);
  ASSERT_EQ(logouts.size(), 5u);
  for (const Bytes& b : logouts) EXPECT_EQ(b, Bytes(LeBytes().i32(30103).i32(kUser).i32(kKey)));
}

// The wheel picture turns clockwise about its centre between the board and
// the overlay, smoothly.
TEST_F(RotoraWindowTest, DrawWheelRotatesTheWheelPictureBetweenBoardAndOverlay) {
  // 1.png is the board, 2.png the wheel and 3.png the overlay; all three share the window's
  // surface size, 100 by 80.
  const QString pictures = folder_.path() + QStringLiteral("/GameSkin/Wheel/png/");
  ASSERT_TRUE(QDir().mkpath(pictures));
  QImage board(100, 80, QImage::Format_ARGB32);
  board.fill(Qt::blue);
  ASSERT_TRUE(board.save(pictures + QStringLiteral("1.png")));
  QImage wheel(100, 80, QImage::Format_ARGB32);
  wheel.fill(Qt::transparent);
  for (int y = 0; y < 10; ++y)
    for (int x = 45; x < 55; ++x) wheel.setPixelColor(x, y, Qt::red);  // a mark at the top
  ASSERT_TRUE(wheel.save(pictures + QStringLiteral("2.png")));
  QImage overlay(100, 80, QImage::Format_ARGB32);
  overlay.fill(Qt::transparent);
  overlay.setPixelColor(50, 40, Qt::green);
  ASSERT_TRUE(overlay.save(pictures + QStringLiteral("3.png")));

  Open();
  const QImage& s = window_->Surface();
  ASSERT_EQ(s.size(), QSize(100, 80));
  // Before any turn the wheel's red mark shows at the top and the overlay's green dot at the
  // centre, (50, 40).
  EXPECT_EQ(s.pixelColor(50, 4), QColor(Qt::red));
  EXPECT_EQ(s.pixelColor(50, 40), QColor(Qt::green));
  window_->DrawWheel(90);  // clockwise: the top mark goes to the right
  EXPECT_EQ(s.pixelColor(50, 4), QColor(Qt::blue));
  // A 90-degree clockwise turn about (50, 40) moves the mark, 31 to 40 pixels above the centre, to
  // x 81 to 90 on row 40; (86, 40) lies inside it, and blue board shows at the old place.
  EXPECT_EQ(s.pixelColor(86, 40), QColor(Qt::red));
  EXPECT_EQ(s.pixelColor(50, 40), QColor(Qt::green)) << "the overlay does not turn";
  window_->DrawWheel(45);
  // At 45 degrees, (76, 14) is 26 pixels right of and above the centre, about 37 pixels out, where
  // the mark now lies; a red part above zero shows it was drawn there, smoothed.
  const QColor edge = s.pixelColor(76, 14);
  EXPECT_GT(edge.red(), 0);
}

TEST(RotoraSingleInstanceTest, ASecondGameDoesNotGetTheLock) {
  QTemporaryDir dir;
  // Two instances with the same name and folder share one lock; the lock is free again once the
  // holder is destroyed.
  auto first = std::make_unique<SingleInstance>(QStringLiteral("aaaaa"), dir.path());
  EXPECT_TRUE(first->Acquired());
  EXPECT_FALSE(SingleInstance(QStringLiteral("aaaaa"), dir.path()).Acquired());
  first.reset();
  EXPECT_TRUE(SingleInstance(QStringLiteral("aaaaa"), dir.path()).Acquired()) << "free again once the game ended";
}

}  // namespace
}  // namespace orv::rotora
