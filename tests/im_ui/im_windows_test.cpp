// The IM windows offscreen with a fake IM server: the contact list's tree
// with friends on and off line, its menu and questions, and the chat window:
// hostile received HTML neither runs nor loads, a too long text stays in the
// box, and the video signalling with and without a video part.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "im/im_controller.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "room/ui/chat_input.h"
#include "room/ui/chat_view.h"
#include "room/ui/chat_view_page.h"
#include "support/fake_packet_client.h"
#include "support/find_child.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"
#include "wire/record.h"

namespace orv::im {
namespace {

using orv::testing::FakePacketClient;
using orv::testing::FindChild;
using orv::testing::RunUntil;

// Receive delivers every fake record from exactly this endpoint, the one the controller logs in
// to, and Deliver's result is asserted.
constexpr std::uint32_t kServerIp = 0x0100007F;
constexpr std::uint16_t kServerPort = 12001;
// The logged-in user's id: received chat texts and video invites are addressed to it.
constexpr std::int32_t kOwnId = 42;

wire::TIMUserBrief Brief(std::int32_t id, const std::string& nick) {
  wire::TIMUserBrief b;
  b.userId = id;
  b.nickName = nick;
  return b;
}

// Counts into the fixture's counters through the pointers. A stop is counted only while running,
// so stopping an idle part leaves videoStopped unchanged.
class FakeVideoPart final : public ImVideoPart {
 public:
  explicit FakeVideoPart(int* started, int* stopped) : started_(started), stopped_(stopped) {}
  void StartVideo(const wire::TIMVideoStart&) override {
    ++*started_;
    running_ = true;
  }
  void StopVideo() override {
    if (running_) ++*stopped_;
    running_ = false;
  }
  bool Running() const override { return running_; }

 private:
  int* started_;
  int* stopped_;
  bool running_ = false;
};

// Builds a controller on a fake packet client and a shown contact-list window, then plays a login
// answer, a two-friend list and a state list naming only 7. Each test therefore starts logged in,
// with 七 on line and 八 off line.
class ImWindows : public ::testing::Test {
 protected:
  void SetUp() override {
    orv::testing::EnsureApp();
    client = std::make_shared<FakePacketClient>();
    ImController::Parts parts;
    parts.client = client;
    parts.pause = [](int) {};
    parts.programDir = dir.path() + QStringLiteral("/");
    im = std::make_unique<ImController>(std::move(parts));
    ImChatWindowSetup setup;
    // Every question is recorded and answered with answerYes, so a test can answer No and then Yes
    // to the same action.
    setup.dialogs.confirm = [this](QWidget*, const QString&, const QString& text) {
      questions.push_back(text);
      return answerYes;
    };
    // Every input question is answered OK with `typed` as the entered value.
    setup.dialogs.input = [this](QWidget*, const QString&, const QString&, QString& value) {
      value = typed;
      return true;
    };
    // What the hall's data module would dress, with the components it would find.
    setup.skin = [this](QWidget* w) { skinned.push_back({w, w->findChildren<QWidget*>().size()}); };
    // Set only by ImWindowsWithVideo before calling this SetUp. Without it no factory is given,
    // and the window has no video part.
    if (withVideo) {
      setup.videoFactory = [this](const ImVideoPlaces& places) {
        EXPECT_TRUE(places.friendVideo && places.ownVideo && places.settings);
        return std::make_unique<FakeVideoPart>(&videoStarted, &videoStopped);
      };
    }
    // Built after the hooks are set and before the login, so the records received below fill its
    // tree.
    window = std::make_unique<TfrmimMainForm>(*im, std::move(setup));
    window->resize(230, 400);
    window->show();
    im->LoginIM(kServerIp, kServerPort, QStringLiteral("pw"), kOwnId, QStringLiteral("我"));
    wire::TIMLoginAnswer a;
    a.sessionKey = 5;
    a.user = Brief(kOwnId, "我");
    a.profile.money = 500;
    // Each Receive handles every queued record before returning, so the tree is complete when
    // SetUp ends.
    Receive(a);
    wire::TIMFriendList list;
    list.friends = {Brief(7, "七"), Brief(8, "八")};
    Receive(list);
    wire::TIMFriendStates states;
    wire::TIMFriendState on;
    on.userId = 7;
    on.state = 1;
    states.states = {on};
    Receive(states);
  }
  void TearDown() override {
    // The window holds a reference to *im, so it must go first.
    window.reset();
    im.reset();
  }

  template <class R>
  void Receive(const R& record) {
    Receive(wire::encode(record));
  }
  void Receive(const wire::Bytes& bytes) {
    ASSERT_TRUE(client->Deliver(kServerIp, kServerPort, bytes));
    // HandleOne is called until it reports nothing left, so each record is handled synchronously
    // here.
    while (im->HandleOne()) {
    }
  }
  wire::TIMChatText Text(std::int32_t from, const QString& html) {
    wire::TIMChatText t;
    t.userId = from;
    t.receiverId = kOwnId;
    // The hostile-text test expects this value to appear as 12:00:00 in the friend's header line.
    t.sentAt = 46369.5;
    t.text = html.toStdString();
    return t;
  }
  QVariant Eval(room::TEwebView& view, const QString& script) {
    QVariant result;
    bool done = false;
    // The result arrives asynchronously: the event loop is spun until the callback runs. If that
    // never happens, the expectation fails and a null QVariant is returned.
    view.RunInOwnWorld(script, [&](const QVariant& v) {
      result = v;
      done = true;
    });
    EXPECT_TRUE(RunUntil([&] { return done; }));
    return result;
  }
  QString Body(room::TEwebView& view) { return Eval(view, QStringLiteral("document.body.innerHTML")).toString(); }
  bool Shows(room::TEwebView& view, const QString& text) {
    // Waits until the view is ready and nothing is pending, because lines still queued would be
    // missing from the body.
    return RunUntil([&] { return view.Ready() && view.PendingCount() == 0 && Body(view).contains(text); });
  }

  bool withVideo = false;
  QTemporaryDir dir;
  std::shared_ptr<FakePacketClient> client;
  std::unique_ptr<ImController> im;
  std::unique_ptr<TfrmimMainForm> window;
  orv::testing::RecordingBoxes boxes;
  std::vector<QString> questions;
  bool answerYes = true;
  QString typed;
  int videoStarted = 0;
  int videoStopped = 0;
  // Each skin call is stored with the widget and its child count at that moment.
  std::vector<std::pair<QWidget*, qsizetype>> skinned;
};

class ImWindowsWithVideo : public ImWindows {
 protected:
  void SetUp() override {
    // Must be set before the base SetUp, which is where the video factory is installed.
    withVideo = true;
    ImWindows::SetUp();
  }
};

// Faces are numbered by their place among the pictures found; each comes in
// colour and in grey.
TEST(ImFaces, MissingFacesAreSkippedAndEachHasAGreyTwin) {
  orv::testing::EnsureApp();
  QTemporaryDir program;
  QDir(program.path()).mkpath(QStringLiteral("face"));
  for (int n : {0, 2}) {
    QImage face(20, 20, QImage::Format_RGB32);
    face.fill(Qt::white);  // the corner's colour is the transparent one
    for (int y = 5; y < 15; ++y)
      for (int x = 5; x < 15; ++x) face.setPixelColor(x, y, QColor(200, 40, 40));
    // Only 0 and 2 exist, so the file numbered 2 becomes the second face, index 1.
    ASSERT_TRUE(face.save(program.filePath(QStringLiteral("face/%1-3.BMP").arg(n)), "BMP"));
  }
  const ImFaceImages faces = ImFaceImages::Load(program.path() + QStringLiteral("/"));
  ASSERT_EQ(faces.coloured.size(), 2u);
  ASSERT_EQ(faces.grey.size(), 2u);
  const QImage grey = faces.grey[1].toImage();
  const QColor c = grey.pixelColor(10, 10);
  EXPECT_EQ(c.red(), c.green());
  EXPECT_EQ(c.green(), c.blue());
  EXPECT_EQ(c.red(), 88);  // round(0.3 × 200 + 0.59 × 40 + 0.11 × 40)
  EXPECT_EQ(grey.pixelColor(1, 1).alpha(), 0) << "the corner's colour is transparent";
}

TEST_F(ImWindows, TreeShowsFriendsOnAndOffLineAndFollowsTheirStates) {
  QTreeWidget& tree = window->Tree();
  ASSERT_EQ(tree.topLevelItemCount(), 1);
  EXPECT_EQ(tree.topLevelItem(0)->text(0), QStringLiteral("我的好友"));
  ASSERT_EQ(tree.topLevelItem(0)->childCount(), 2);
  QTreeWidgetItem* seven = window->FriendNode(7);
  QTreeWidgetItem* eight = window->FriendNode(8);
  ASSERT_TRUE(seven && eight);
  EXPECT_EQ(seven->text(0), QStringLiteral("七(7)"));
  EXPECT_EQ(seven->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("online"));
  EXPECT_EQ(eight->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("offline"));
  // A state answer with no entries turns 七 off line: anyone it does not list counts as off line.
  wire::TIMFriendStates none;
  Receive(none);
  EXPECT_EQ(seven->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("offline"));
}

TEST_F(ImWindows, MenuOpensChatsDeletesAfterAskingAndAddsById) {
  QTreeWidget& tree = window->Tree();
  // Menu actions act on the current tree item, here 八.
  tree.setCurrentItem(window->FriendNode(8));
  FindChild<QAction>(window.get(), "A_Chat")->trigger();
  TIMChatForm* form = window->ChatForms().FindForm(8);
  ASSERT_TRUE(form);
  EXPECT_TRUE(form->isVisible());
  EXPECT_EQ(form->windowTitle(), QStringLiteral("和八对话中"));
  // Off line: the window says so once a fresh state answer still has him
  // off line (the list's may be 10 s old).
  wire::TIMFriendStates fresh;
  wire::TIMFriendState on;
  on.userId = 7;
  on.state = 1;
  fresh.states = {on};
  // The fresh answer still lacks 八, so his open window now shows the off-line note.
  Receive(fresh);
  EXPECT_TRUE(Shows(form->View(), QStringLiteral("对方当前不在线，可能无法收到您的消息")));

  // With No, the question is asked but no delete record (2041) leaves.
  answerYes = false;
  FindChild<QAction>(window.get(), "A_delFriend")->trigger();
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], QStringLiteral("确定删除好友[八]"));
  EXPECT_TRUE(client->SentWith(2041).empty());
  answerYes = true;
  FindChild<QAction>(window.get(), "A_delFriend")->trigger();
  EXPECT_EQ(client->SentWith(2041).size(), 1u);
  wire::TIMDeleteFriendAnswer done;
  done.friendId = 8;
  // The server's answer, not the request, removes his node.
  Receive(done);
  EXPECT_FALSE(window->FriendNode(8));

  // 99 is no friend, so an add request (2031) goes. 7 already is, so no second request goes and a
  // box says so.
  typed = QStringLiteral("99");
  FindChild<QPushButton>(window.get(), "B_AddFriend")->click();
  EXPECT_EQ(client->SentWith(2031).size(), 1u);
  typed = QStringLiteral("7");
  FindChild<QPushButton>(window.get(), "B_AddFriend")->click();
  EXPECT_EQ(client->SentWith(2031).size(), 1u);
  EXPECT_TRUE(boxes.Shown(QStringLiteral("七(7)已经是您的好友")));
}

// A friend's state in the list may be up to 10 s old: the text he sends
// proves him on line, and neither his window nor the tree says otherwise.
TEST_F(ImWindows, ATextFromAFriendShownOffLineOpensHisWindowWithoutCallingHimOffLine) {
  // The list's state says off line before the text arrives.
  ASSERT_EQ(window->FriendNode(8)->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("offline"));
  Receive(Text(8, QStringLiteral("我上线了")));
  TIMChatForm* form = window->ChatForms().FindForm(8);
  ASSERT_TRUE(form);
  ASSERT_TRUE(Shows(form->View(), QStringLiteral("我上线了")));
  EXPECT_FALSE(Body(form->View()).contains(QStringLiteral("不在线")));
  EXPECT_EQ(window->FriendNode(8)->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("online"));
}

TEST_F(ImWindows, TheContactListAndEachNewChatWindowAreSkinnedOnceBuilt) {
  ASSERT_FALSE(skinned.empty());
  // The contact list is built first, so its entry comes first.
  EXPECT_EQ(skinned.front().first, window.get());
  EXPECT_GT(skinned.front().second, 0) << "skinned with its components in place";
  TIMChatForm* form = window->ChatForms().OpenForm(7);
  ASSERT_TRUE(form);
  const auto count = [&](QWidget* w) {
    return std::count_if(skinned.begin(), skinned.end(), [w](const auto& s) { return s.first == w; });
  };
  ASSERT_EQ(count(form), 1);
  EXPECT_EQ(skinned.back().first, form);
  EXPECT_GT(skinned.back().second, 0) << "skinned with its components in place";
  // Opening an existing friend's window returns the same form without skinning it again.
  window->ChatForms().OpenForm(7);
  EXPECT_EQ(count(form), 1) << "once, when it is built";
}

TEST_F(ImWindows, IncomingRequestAsksAndRefusalIsShown) {
  // Refusing still sends the answer record (2032).
  answerYes = false;
  wire::TIMFriendRequest r;
  r.userId = 99;
  r.nickName = "甲";
  Receive(r);
  ASSERT_EQ(questions.size(), 1u);
  EXPECT_EQ(questions[0], QStringLiteral("甲(99)请求加您为好友，如果您接受请点[是]"));
  ASSERT_EQ(client->SentWith(2032).size(), 1u);
  wire::TIMFriendReply no;
  no.userId = 99;
  no.answererId = 99;
  no.nickName = "甲";
  // An answer of 1 is shown as a refusal.
  no.answer = 1;
  Receive(no);
  EXPECT_TRUE(boxes.Shown(QStringLiteral("甲(99)拒绝了您的好友请求")));
}

// Received text with scripts, event handlers and remote pictures: nothing of
// it runs or loads in the chat window, the text around it is shown.
TEST_F(ImWindows, HostileTextNeitherRunsNorLoadsInTheChatWindow) {
  QTcpServer remote;
  // Any attempt to load one of the hostile URLs would show up as a connection here.
  ASSERT_TRUE(remote.listen(QHostAddress::LocalHost));
  int connections = 0;
  QObject::connect(&remote, &QTcpServer::newConnection, [&] { ++connections; });
  const QString host = QStringLiteral("http://127.0.0.1:%1").arg(remote.serverPort());
  const QString hostile[] = {
      QStringLiteral("<script>document.body.setAttribute('data-ran','script')</script>one"),
      QStringLiteral("<img src=\"%1/a.png\" onerror=\"document.body.setAttribute('data-ran','onerror')\">two")
          .arg(host),
      QStringLiteral("<div id=hover onmouseover=\"document.body.setAttribute('data-ran','hover')\">three</div>"),
      QStringLiteral("<iframe src=\"%1/f.html\"></iframe><span style=\"background:url(%1/bg.png)\">four</span>")
          .arg(host),
      QStringLiteral("<a href=\"javascript:document.body.setAttribute('data-ran','link')\">last</a>"),
  };
  // The first text opens the friend's window; the later ones go into it.
  for (const QString& h : hostile) Receive(Text(7, h));
  TIMChatForm* form = window->ChatForms().FindForm(7);
  ASSERT_TRUE(form) << "a text opens the friend's window";
  room::TEwebView& view = form->View();
  // "last" is in the final text, so this waits for all five.
  ASSERT_TRUE(Shows(view, QStringLiteral("last")));
  // Fires the hover handler and clicks every link, giving any surviving handler or javascript:
  // link its chance to run.
  Eval(view,
       QStringLiteral("var h = document.getElementById('hover'); if (h) h.dispatchEvent(new MouseEvent('mouseover'));"
                      "Array.from(document.links).forEach(l => l.click());"));
  const QString body = Body(view);
  for (const char* word : {"one", "two", "three", "four"}) EXPECT_TRUE(body.contains(QLatin1String(word))) << word;
  EXPECT_FALSE(body.contains(QStringLiteral("<script"), Qt::CaseInsensitive));
  EXPECT_FALSE(body.contains(QStringLiteral("onerror"), Qt::CaseInsensitive));
  EXPECT_FALSE(body.contains(QStringLiteral("onmouseover"), Qt::CaseInsensitive));
  EXPECT_FALSE(body.contains(QStringLiteral("127.0.0.1")));
  EXPECT_FALSE(body.contains(QStringLiteral("javascript:"), Qt::CaseInsensitive));
  // No handler set the marker attribute, so getAttribute's null comes back as an empty string.
  EXPECT_EQ(Eval(view, QStringLiteral("document.body.getAttribute('data-ran')")).toString(), QString());
  // Lets any pending connection signal arrive before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(connections, 0);
  // The friend's header line in blue with his time.
  EXPECT_TRUE(body.contains(QStringLiteral("七 12:00:00")));
}

TEST_F(ImWindows, TooLongTextStaysInTheBoxAndAShortOneGoes) {
  TIMChatForm* form = window->ChatForms().OpenForm(7);
  ASSERT_TRUE(form);
  room::TQvRichEdit& input = form->Input();
  // One character over the 800 allowed.
  input.setPlainText(QString(801, QLatin1Char('x')));
  FindChild<QPushButton>(form, "SendMsg")->click();
  EXPECT_TRUE(client->SentWith(4010).empty());
  // The refused text stays in the box so it can be shortened.
  EXPECT_EQ(input.toPlainText().size(), 801);
  EXPECT_TRUE(Shows(form->View(), QStringLiteral("发送失败，您发送的文字太长")));
  input.setPlainText(QStringLiteral("你好"));
  FindChild<QPushButton>(form, "SendMsg")->click();
  ASSERT_EQ(client->SentWith(4010).size(), 1u);
  EXPECT_TRUE(input.toPlainText().isEmpty());
  EXPECT_TRUE(Shows(form->View(), QStringLiteral("你好")));
  // Own header line: own nickname followed by the time.
  EXPECT_TRUE(Shows(form->View(), QStringLiteral("我 ")));
}

TEST_F(ImWindows, VideoSignallingWithoutAVideoPartSaysSo) {
  wire::TIMVideoInvite invite;
  invite.userId = 7;
  invite.inviteeId = kOwnId;
  Receive(invite);
  TIMChatForm* form = window->ChatForms().FindForm(7);
  ASSERT_TRUE(form);
  // The received invite opens the window with Accept shown and Stop hidden until the call is
  // accepted.
  auto* accept = FindChild<QPushButton>(form, "B_Accept");
  ASSERT_TRUE(accept);
  EXPECT_TRUE(accept->isVisible());
  EXPECT_FALSE(FindChild<QPushButton>(form, "B_Stop")->isVisible());
  accept->click();
  ASSERT_EQ(client->SentWith(4302).size(), 1u);
  EXPECT_TRUE(FindChild<QPushButton>(form, "B_Stop")->isVisible());
  wire::TIMVideoStart start;
  start.userId = 7;
  Receive(start);
  // With no video factory, the start is answered in the window instead of starting a part.
  EXPECT_TRUE(Shows(form->View(), texts::kNoVideoPart));
}

TEST_F(ImWindowsWithVideo, VideoPartStartsOnTheAgreedCallAndStopsWhenTheWindowCloses) {
  TIMChatForm* form = window->ChatForms().OpenForm(7);
  ASSERT_TRUE(form);
  // The invite (4301) leaves; the reply and the start below make the part run once.
  FindChild<QPushButton>(form, "btnVideoChat")->click();
  ASSERT_EQ(client->SentWith(4301).size(), 1u);
  wire::TIMVideoReply yes;
  yes.userId = 7;
  yes.inviterId = kOwnId;
  Receive(yes);
  wire::TIMVideoStart start;
  start.userId = 7;
  Receive(start);
  EXPECT_EQ(videoStarted, 1);
  answerYes = false;
  // Closing during a call asks first: No keeps the window and the running part.
  form->close();
  EXPECT_TRUE(window->ChatForms().FindForm(7)) << "No keeps the window and the call";
  EXPECT_EQ(videoStopped, 0);
  answerYes = true;
  // Yes stops the part once, sends the stop record (4303), and the form then goes away; the test
  // waits because this happens only once events have run.
  form->close();
  EXPECT_EQ(videoStopped, 1);
  EXPECT_EQ(client->SentWith(4303).size(), 1u);
  EXPECT_TRUE(RunUntil([&] { return window->ChatForms().FindForm(7) == nullptr; }));
}

}  // namespace
}  // namespace orv::im
