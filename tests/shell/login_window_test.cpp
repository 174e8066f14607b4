// The login window: the server search with its countdown and choice, the
// login answers, the saved ids; against scripted servers and the reference
// server.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "protocol/hall_net_mng.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell_test_env.h"
#include "support/reference_server.h"
#include "wire/records/hall.h"

namespace orv::shell {
namespace {

using testing::Address;
using testing::RunUntil;

// The login window over a hall manager whose packet client is `client`.
class LoginFixture {
 public:
  // Builds configuration, session and hall manager in dependency order, handing the client to the
  // manager. The window itself is made later, by Open.
  LoginFixture(testing::ClientFolder& folder, std::shared_ptr<transport::IPacketClient> client) {
    cfg = std::make_unique<foundation::TCFG>(shellEnv().places);
    session = foundation::TBChatCFG::Create({}, folder.Path(), folder.Path());
    mng = std::make_unique<protocol::THallNetMng>(*cfg, *session, std::move(client));
  }
  // Opening the window starts the server search at once; the tests check the probes right after
  // Open.
  void Open() { form = std::make_unique<TfrmLoginForm>(*cfg, *session, *mng); }
  template <class T>
  T* Child(const char* name) const {
    return orv::testing::FindChild<T>(form.get(), name);
  }
  QString State() const { return Child<QLabel>("L_State")->text(); }
  // The enabled login button is the window's sign that a server has been chosen.
  bool Ready() const { return Child<QPushButton>("btnLogin")->isEnabled(); }

  // Members are destroyed in reverse order: the window first, then the manager, before the session
  // and configuration it refers to.
  std::unique_ptr<foundation::TCFG> cfg;
  std::unique_ptr<foundation::TBChatCFG> session;
  std::unique_ptr<protocol::THallNetMng> mng;
  std::unique_ptr<TfrmLoginForm> form;
};

// Server n answers with hall port 6210 + n (6215 for server 5) and aux port 6300.
wire::ProbeAnswer Probe(std::int32_t serverId) {
  wire::ProbeAnswer a;
  a.serverId = serverId;
  a.hallPort = static_cast<std::uint16_t>(6210 + serverId);
  a.auxPort = 6300;
  return a;
}

TEST(LoginForm, AnswersFromServersTwoAndFiveAtSecond37ChooseServerFive) {
  // Five servers are configured and the clock is fixed at second 37; with only servers 2 and 5
  // answering, the window must pick 5.
  testing::ClientFolder folder(testing::ClientFolder::DefaultIni(5));
  shellEnv().currentSecond = [] { return 37; };
  auto peer = std::make_shared<testing::FakePacketClient>();
  peer->responder = [](testing::FakePacketClient& p, const testing::SentRecord& sent) {
    if (wire::peekCmd(wire::view(sent.record)) != wire::ServerProbeRequest::kCmd) return;
    if (sent.address == Address("127.0.0.2")) p.Answer(sent, Probe(2));
    if (sent.address == Address("127.0.0.5")) p.Answer(sent, Probe(5));
  };
  LoginFixture f(folder, peer);
  f.Open();
  EXPECT_EQ(peer->SentWith(wire::ServerProbeRequest::kCmd).size(), 5u) << "every configured server is probed";
  // The countdown label shows 4 as soon as the window opens.
  EXPECT_EQ(f.State(), QStringLiteral("请稍侯，正在搜索可用的服务器... 4"));
  EXPECT_FALSE(f.Ready());
  ASSERT_TRUE(RunUntil([&] { return f.Ready(); }));
  EXPECT_EQ(f.cfg->CurrentServer, 5);
  EXPECT_EQ(f.session->ServerId, 5);
  EXPECT_EQ(f.session->HallPort, 6215);
  // The choice also sets the session's server id and hall port 6215 and the configuration's
  // address.
  EXPECT_EQ(f.cfg->ServerIp, Address("127.0.0.5")) << "the chosen section is selected";
  EXPECT_EQ(f.State(), QStringLiteral("请输入您的帐号和密码"));
  EXPECT_TRUE(f.Child<QPushButton>("btnGuest")->isEnabled());
  EXPECT_TRUE(f.Child<QPushButton>("btnRegNo")->isEnabled());

  // Later answers change nothing; an address outside the table is ignored.
  const auto slotsBefore = f.cfg->AnsweredServers;
  peer->Deliver(Address("127.0.0.1"), 6201, wire::encode(Probe(1)));
  peer->Deliver(Address("127.0.0.9"), 6201, wire::encode(Probe(9)));
  // 300 ms of event loop lets the late answers be processed.
  RunUntil([] { return false; }, 300);
  EXPECT_EQ(f.cfg->CurrentServer, 5);
  for (std::size_t i = 0; i < slotsBefore.size(); ++i)
    EXPECT_EQ(f.cfg->AnsweredServers[i].ServerIndex, slotsBefore[i].ServerIndex);
}

TEST(LoginForm, NoAnswerCountsDownAndReportsTheFailureAtTenSeconds) {
  testing::ClientFolder folder;
  testing::RecordingBoxes boxes;
  LoginFixture f(folder, std::make_shared<testing::FakePacketClient>());
  f.Open();
  // The loop records each new label text, so the whole sequence can be compared: 4 down to 0, then
  // the failure text.
  QStringList states{f.State()};
  ASSERT_TRUE(RunUntil([&] {
    if (states.last() != f.State()) states << f.State();
    return !boxes.boxes.empty();
  }));
  const QString searching = QStringLiteral("请稍侯，正在搜索可用的服务器... ");
  EXPECT_EQ(states, (QStringList{searching + "4", searching + "3", searching + "2", searching + "1", searching + "0",
                                 QStringLiteral("无法登陆,所有的服务器都连接失败!")}));
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("提示"));
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("搜索服务器失败，请检查网络是否已连接或者询问服务商服务是否已关闭!"));
  EXPECT_FALSE(f.Ready());
}

// A window that has chosen server 1 of a scripted peer answering logins with `answer`.
class ScriptedLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every probe gets server 1's answer. Each login request takes the next queued raw answer,
    // delivered back to the address and port it came from; with the queue empty a login gets no
    // answer.
    peer_->responder = [this](testing::FakePacketClient& p, const testing::SentRecord& sent) {
      const std::int32_t cmd = wire::peekCmd(wire::view(sent.record));
      if (cmd == wire::ServerProbeRequest::kCmd) p.Answer(sent, Probe(1));
      if (cmd == wire::HallLoginRequest::kCmd && !answers_.empty()) {
        p.Deliver(sent.address, sent.port, answers_.front());
        answers_.pop_front();
      }
    };
    f_.Open();
    // SetUp returns only once a server is chosen, so each test starts with the login button
    // enabled.
    ASSERT_TRUE(RunUntil([&] { return f_.Ready(); }));
  }
  void Login(const char* id, const char* password) {
    f_.Child<QComboBox>("E_No")->setEditText(QString::fromLatin1(id));
    f_.Child<QLineEdit>("E_PassWord")->setText(QString::fromLatin1(password));
    f_.Child<QPushButton>("btnLogin")->click();
  }
  static wire::Bytes Result(std::int32_t result) {
    wire::LoginAnswer a;
    a.result = result;
    return wire::encode(a);
  }

  testing::ClientFolder folder_;
  testing::RecordingBoxes boxes_;
  std::shared_ptr<testing::FakePacketClient> peer_ = std::make_shared<testing::FakePacketClient>();
  std::deque<wire::Bytes> answers_;
  // f_ is declared after folder_ and peer_, so both exist when it is constructed from them.
  LoginFixture f_{folder_, peer_};
};

TEST_F(ScriptedLogin, AnAnswerOf80BytesShowsTheVersionBoxAndCountsNoFailure) {
  // A result-1 answer padded to 80 bytes must bring the version box and leave Failures at 0.
  wire::Bytes longer = Result(1);
  longer.resize(80);
  answers_.push_back(longer);
  Login("10001", "x");
  ASSERT_TRUE(RunUntil([&] { return !boxes_.boxes.empty(); }));
  EXPECT_EQ(boxes_.boxes[0].caption, QStringLiteral("错误"));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("版本不匹配，请升级您的客户端程序"));
  EXPECT_EQ(f_.form->Failures(), 0);
  EXPECT_TRUE(f_.form->isVisible() || f_.form->result() == 0);
}

TEST_F(ScriptedLogin, FailuresCountDownAndTheThirdClosesTheWindow) {
  QSignalSpy finished(f_.form.get(), &QDialog::finished);
  // One answer per attempt: 12 shows the banned text, 99 shows no box, and 1 is the third failure,
  // which closes the window as rejected. Each still counts, as the chances left, 2 then 1, show.
  answers_ = {Result(12), Result(99), Result(1)};
  Login("10001", "x");
  ASSERT_TRUE(RunUntil([&] { return boxes_.boxes.size() == 1; }));
  EXPECT_EQ(f_.State(), QStringLiteral("验证失败,帐号或者密码错误,您还有2次机会"));
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("登陆失败，你已被封号"));
  Login("10001", "y");
  ASSERT_TRUE(RunUntil([&] { return f_.form->Failures() == 2; }));
  EXPECT_EQ(f_.State(), QStringLiteral("验证失败,帐号或者密码错误,您还有1次机会"));
  EXPECT_EQ(boxes_.boxes.size(), 1u) << "a result without a text shows no box";
  Login("10001", "z");
  ASSERT_TRUE(RunUntil([&] { return finished.count() == 1; }));
  EXPECT_EQ(finished.at(0).at(0).toInt(), static_cast<int>(QDialog::Rejected));
  EXPECT_EQ(boxes_.boxes.back().text, QStringLiteral("你可能忘记了自己的正确密码，请联系管理员重置!"));
}

TEST_F(ScriptedLogin, ANonNumericIdIsRefusedWithoutARequest) {
  // "abc" is refused locally as not 1 to 10 digits, so no login request is sent.
  Login("abc", "x");
  ASSERT_EQ(boxes_.boxes.size(), 1u);
  EXPECT_EQ(boxes_.boxes[0].text, QStringLiteral("格式错误，用户号码由1-10位数字组成"));
  EXPECT_TRUE(peer_->SentWith(wire::HallLoginRequest::kCmd).empty());
}

TEST(LoginForm, SavedIdsAndPasswordFillTheWindowAndClearingWritesAtOnce) {
  testing::ClientFolder folder;
  {
    foundation::TCFG cfg(shellEnv().places);
    // From "111,0,abc,222" only 111 and 222 reach the list; the 0 and the non-numeric id are
    // dropped, and the first becomes the current text.
    cfg.LastLoginUserIds = QStringLiteral("111,0,abc,222");
    cfg.SavePassWord = true;
    cfg.LastPassword = QStringLiteral("secret");
  }  // written back
  LoginFixture f(folder, std::make_shared<testing::FakePacketClient>());
  f.Open();
  auto* ids = f.Child<QComboBox>("E_No");
  ASSERT_EQ(ids->count(), 2);
  EXPECT_EQ(ids->itemText(1), QStringLiteral("222"));
  EXPECT_EQ(ids->currentText(), QStringLiteral("111"));
  EXPECT_TRUE(f.Child<QCheckBox>("C_SavePassword")->isChecked());
  EXPECT_EQ(f.Child<QLineEdit>("E_PassWord")->text(), QStringLiteral("secret"));

  // Clearing empties the list, stores "0" and writes it at once, as a fresh TCFG reading the same
  // places shows.
  emit f.Child<QLabel>("L_ClearLog")->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(ids->count(), 0);
  EXPECT_EQ(f.cfg->LastLoginUserIds, QStringLiteral("0"));
  foundation::TCFG reread(shellEnv().places);
  EXPECT_EQ(reread.LastLoginUserIds, QStringLiteral("0")) << "written before the program ends";
}

// "忘记密码" with a browser opens the page; without one it shows where the
// page is, in a box whose address the user can copy.
TEST(LoginForm, TheForgottenPasswordLinkShowsTheAddressWhereNoBrowserOpensIt) {
  testing::ClientFolder folder;
  LoginFixture f(folder, std::make_shared<testing::FakePacketClient>());
  f.Open();
  auto* link = f.Child<QLabel>("HotLable1");
  const QString address = QStringLiteral("http://127.0.0.1:1/password");
  // With the default opener the click is recorded in folder.opened and no address box appears.
  emit link->linkActivated(QStringLiteral("#"));
  ASSERT_EQ(folder.opened.size(), 1);
  EXPECT_EQ(folder.opened[0], QUrl(address));
  EXPECT_FALSE(f.form->findChild<QDialog*>(QStringLiteral("PageAddressBox")));

  // Clearing openUrl sends the next click to desktopOpener, which returns false here as if no
  // browser opened the page.
  shellEnv().openUrl = {};
  QList<QUrl> offered;
  shellEnv().desktopOpener = [&](const QUrl& url) {
    offered << url;
    return false;  // no browser
  };
  emit link->linkActivated(QStringLiteral("#"));
  EXPECT_EQ(offered, QList<QUrl>{QUrl(address)});
  auto* box = f.Child<QDialog>("PageAddressBox");
  ASSERT_TRUE(box);
  EXPECT_TRUE(box->isVisible());
  auto* edit = orv::testing::FindChild<QLineEdit>(box, "E_Address");
  ASSERT_TRUE(edit);
  EXPECT_EQ(edit->text(), address);
  EXPECT_TRUE(edit->isReadOnly());
  // The clipboard is cleared first, so the check sees the copy made by B_Copy.
  QApplication::clipboard()->clear();
  orv::testing::FindChild<QPushButton>(box, "B_Copy")->click();
  EXPECT_EQ(QApplication::clipboard()->text(), address);
}

// The hall's first showing against the reference server.
class ReferenceLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Started());
    // The hall client comes from the reference server; the IM client stays fake.
    shellEnv().hallClient = [this] { return server_.Client(); };
    shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
    {
      foundation::TCFG cfg(shellEnv().places);
      // Seeds saved ids so the successful login can be seen moving 10001 to the front.
      cfg.LastLoginUserIds = QStringLiteral("111,10001,333");
    }
    hall_ = std::make_unique<TfrmHallForm>();
    // ShowFirst opens the login window over the hall; SetUp then waits until a server is chosen.
    hall_->ShowFirst();
    ASSERT_TRUE(hall_->LoginForm());
    ASSERT_TRUE(RunUntil([&] { return Login<QPushButton>("btnLogin")->isEnabled(); }));
  }
  template <class T>
  T* Login(const char* name) const {
    return hall_->LoginForm()->findChild<T*>(QString::fromLatin1(name));
  }
  void LogIn(const QString& id, const QString& password) {
    Login<QComboBox>("E_No")->setEditText(id);
    Login<QLineEdit>("E_PassWord")->setText(password);
    Login<QPushButton>("btnLogin")->click();
  }

  testing::ClientFolder folder_;
  testing::RecordingBoxes boxes_;
  orv::testing::ReferenceServer server_;
  std::unique_ptr<TfrmHallForm> hall_;
};

TEST_F(ReferenceLogin, AUserIdLoginOpensTheHallAndMovesTheIdToTheFront) {
  LogIn(QStringLiteral("10001"), QStringLiteral("123456"));
  ASSERT_TRUE(RunUntil([&] { return hall_->LoggedIn(); }));
  EXPECT_EQ(hall_->Session().GetUserId(), 10001);
  EXPECT_NE(hall_->Session().SessionKey, 0);
  // 10001 moves from the middle of "111,10001,333" to the front, and the typed password is kept.
  EXPECT_EQ(hall_->Config().LastLoginUserIds, QStringLiteral("10001,111,333"));
  EXPECT_EQ(hall_->Config().LastPassword, QStringLiteral("123456"));
  // The hall asked for the tables and the gifts; the room list opens with both tables.
  ASSERT_TRUE(RunUntil([&] { return hall_->RoomListEnabled(); }));
  ASSERT_TRUE(RunUntil([&] { return hall_->Session().GiftTable[1].giftId != 0; }));
  EXPECT_EQ(hall_->Session().GiftTable[0].giftId, 0);
  EXPECT_EQ(folder_.quits, 0);
  EXPECT_TRUE(boxes_.boxes.empty());
}

TEST_F(ReferenceLogin, AGuestLoginGetsAGuestId) {
  Login<QPushButton>("btnGuest")->click();
  ASSERT_TRUE(RunUntil([&] { return hall_->LoggedIn(); }));
  // Guest ids are at least 800000000.
  EXPECT_GE(hall_->Session().CurrentUser.Info.userId, 800000000u);
}

TEST_F(ReferenceLogin, ThreeWrongPasswordsEndTheProgram) {
  // Each attempt waits for its failure count; the third wrong password ends the program instead,
  // counted by folder_.quits.
  for (int attempt = 1; attempt <= 3; ++attempt) {
    ASSERT_TRUE(hall_->LoginForm());
    LogIn(QStringLiteral("10001"), QStringLiteral("wrong"));
    ASSERT_TRUE(
        RunUntil([&] { return attempt == 3 ? folder_.quits == 1 : hall_->LoginForm()->Failures() == attempt; }));
  }
  EXPECT_FALSE(hall_->LoggedIn());
  EXPECT_TRUE(boxes_.Shown(QStringLiteral("登陆失败,帐号或密码错误")));
  EXPECT_TRUE(boxes_.Shown(QStringLiteral("你可能忘记了自己的正确密码，请联系管理员重置!")));
}

}  // namespace
}  // namespace orv::shell
