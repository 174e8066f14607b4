// Two users' IM windows (offscreen) against the reference server's IM
// service on loopback: each client is the contact list `TfrmimMainForm` on
// its own `ImController` and UDP packet client, with its chat windows. They
// find each other and become friends, see each other on line, chat both
// ways; one logs out, is shown off line, gets two texts while away and
// receives them once and in order at his next login; a request is refused.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPushButton>
#include <QTreeWidget>
#include <chrono>
#include <memory>
#include <vector>

#include "im/im_controller.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "room/ui/chat_input.h"
#include "room/ui/chat_view.h"
#include "support/find_child.h"
#include "support/recording_boxes.h"
#include "support/reference_server.h"
#include "support/test_app.h"
#include "transport/pack_udp_client.h"

namespace orv::im {
namespace {

using orv::testing::RunUntil;

// One user's client: the IM logic on a real packet client, its contact list
// and the answers its questions get.
class ImUser {
 public:
  ImUser(std::uint16_t imPort, std::int32_t userId, const QString& password) : userId_(userId) {
    transport::PacketClientOptions o;
    o.bindAddress = "127.0.0.1";
    o.reliability.firstResend = std::chrono::milliseconds(20);
    o.reliability.maxResend = std::chrono::milliseconds(200);
    ImController::Parts parts;
    parts.client = std::make_shared<transport::PackUdpClient>(o);
    parts.clock = [this] { return now; };
    im = std::make_unique<ImController>(std::move(parts));
    ImChatWindowSetup setup;
    setup.dialogs.confirm = [this](QWidget*, const QString&, const QString& text) {
      questions.push_back(text);
      return acceptRequests;
    };
    window = std::make_unique<TfrmimMainForm>(*im, std::move(setup));
    window->resize(230, 400);
    window->show();
    im->LoginIM(inet_addr("127.0.0.1"), imPort, password, userId);
  }
  ~ImUser() {
    window.reset();
    im.reset();  // the logout
  }
  bool LoggedIn() {
    const bool ok = RunUntil([&] { return im->Config().LoggedIn && im->FriendListArrived(); });
    if (!ok)
      ADD_FAILURE() << userId_ << " logged in " << im->Config().LoggedIn << " status "
                    << window->StatusText().toStdString();
    return ok;
  }
  // The next periodic state query goes out now.
  void QueryStates() {
    now += ImController::kLoginAnswerMs;  // well past the 10 s period
    im->Tick();
  }
  bool ShowsOnline(std::int32_t friendId, bool online) {
    return RunUntil([&] {
      QTreeWidgetItem* node = window->FriendNode(friendId);
      return node && node->data(0, Qt::AccessibleDescriptionRole).toString() ==
                         (online ? QStringLiteral("online") : QStringLiteral("offline"));
    });
  }
  TIMChatForm* Chat(std::int32_t friendId) {
    TIMChatForm* form = nullptr;
    RunUntil([&] { return (form = window->ChatForms().FindForm(friendId)) != nullptr; });
    return form;
  }
  void Send(std::int32_t friendId, const QString& text) {
    TIMChatForm* form = window->ChatForms().OpenForm(friendId);
    ASSERT_TRUE(form);
    form->Input().setPlainText(text);
    orv::testing::FindChild<QPushButton>(form, "SendMsg")->click();
    EXPECT_TRUE(form->Input().toPlainText().isEmpty()) << "sent";
  }

  std::int32_t userId_;
  std::uint32_t now = 1;
  bool acceptRequests = true;
  std::vector<QString> questions;
  std::unique_ptr<ImController> im;
  std::unique_ptr<TfrmimMainForm> window;
};

QString Body(room::TEwebView& view) {
  QString body;
  bool done = false;
  view.ReadBody([&](const QString& b) {
    body = b;
    done = true;
  });
  EXPECT_TRUE(RunUntil([&] { return done; }));
  return body;
}

bool Shows(room::TEwebView& view, const QString& text) {
  return RunUntil([&] { return view.Ready() && view.PendingCount() == 0 && Body(view).contains(text); });
}

class ImWindowsE2e : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    orv::testing::EnsureApp();
    server_ = new orv::testing::ReferenceServer;
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(server_->Started()); }
  std::unique_ptr<ImUser> User(std::int32_t id, const QString& password = QStringLiteral("123456")) {
    return std::make_unique<ImUser>(server_->App().ImPort(), id, password);
  }

  static orv::testing::ReferenceServer* server_;
  orv::testing::RecordingBoxes boxes;
};
orv::testing::ReferenceServer* ImWindowsE2e::server_ = nullptr;

TEST_F(ImWindowsE2e, FriendsMadeChatBothWaysAndOffLineTextsArriveOnceInOrder) {
  constexpr std::int32_t kA = 10003;  // 阿强
  constexpr std::int32_t kB = 10006;  // 小穷: nobody's friend in the demo data
  auto a = User(kA);
  auto b = User(kB);
  ASSERT_TRUE(a->LoggedIn());
  ASSERT_TRUE(b->LoggedIn());
  EXPECT_FALSE(a->window->FriendNode(kB));

  // A adds B by his id; B is asked and confirms.
  a->window->ChatForms();  // the window is up
  ASSERT_TRUE(a->im->AddFriend(kB));
  ASSERT_TRUE(RunUntil([&] { return !b->questions.empty(); }));
  EXPECT_EQ(b->questions[0], QStringLiteral("阿强(10003)请求加您为好友，如果您接受请点[是]"));

  // Each sees the other on line in the tree.
  ASSERT_TRUE(a->ShowsOnline(kB, true));
  ASSERT_TRUE(b->ShowsOnline(kA, true));
  EXPECT_EQ(a->window->FriendNode(kB)->text(0), QStringLiteral("小穷(10006)"));
  EXPECT_EQ(b->window->FriendNode(kA)->text(0), QStringLiteral("阿强(10003)"));

  // Chat both ways, with the header lines: own green, the friend's blue.
  a->Send(kB, QStringLiteral("你好，小穷"));
  TIMChatForm* bChat = b->Chat(kA);
  ASSERT_TRUE(bChat) << "the text opens B's window with A";
  ASSERT_TRUE(Shows(bChat->View(), QStringLiteral("你好，小穷")));
  const QString bBody = Body(bChat->View());
  EXPECT_TRUE(bBody.contains(QStringLiteral("阿强 "))) << bBody.toStdString();
  EXPECT_TRUE(bBody.contains(QStringLiteral("color: rgb(0, 0, 255)"), Qt::CaseInsensitive) ||
              bBody.contains(QStringLiteral("#0000FF"), Qt::CaseInsensitive));
  b->Send(kA, QStringLiteral("hello，阿强"));
  TIMChatForm* aChat = a->Chat(kB);
  ASSERT_TRUE(aChat);
  ASSERT_TRUE(Shows(aChat->View(), QStringLiteral("hello，阿强")));
  const QString aBody = Body(aChat->View());
  EXPECT_TRUE(aBody.contains(QStringLiteral("小穷 ")));
  EXPECT_TRUE(aBody.contains(QStringLiteral("阿强 ")));
  EXPECT_LT(aBody.indexOf(QStringLiteral("你好，小穷")), aBody.indexOf(QStringLiteral("hello，阿强")));

  // B logs out: A's tree shows him off line at the next state query.
  b.reset();
  a->QueryStates();
  ASSERT_TRUE(a->ShowsOnline(kB, false));

  // A writes twice while B is away; the window says where the texts go.
  a->Send(kB, QStringLiteral("first-while-away"));
  a->Send(kB, QStringLiteral("second-while-away"));
  ASSERT_TRUE(Shows(aChat->View(), QStringLiteral("second-while-away")));
  EXPECT_TRUE(Shows(aChat->View(), texts::kSentWhileOffline));

  // B logs in again: both texts, once each, in order.
  b = User(kB);
  ASSERT_TRUE(b->LoggedIn());
  bChat = b->Chat(kA);
  ASSERT_TRUE(bChat);
  ASSERT_TRUE(Shows(bChat->View(), QStringLiteral("second-while-away")));
  // Nothing more comes afterwards.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  const QString later = Body(bChat->View());
  EXPECT_EQ(later.count(QStringLiteral("first-while-away")), 1);
  EXPECT_EQ(later.count(QStringLiteral("second-while-away")), 1);
  EXPECT_LT(later.indexOf(QStringLiteral("first-while-away")), later.indexOf(QStringLiteral("second-while-away")));
  EXPECT_FALSE(later.contains(QStringLiteral("你好，小穷"))) << "a new window starts a new conversation";
  EXPECT_TRUE(b->ShowsOnline(kA, true));
}

// What the sender's window says about his texts: nothing for one relayed to
// a friend on line, "kept until he logs in" once for one to a friend off
// line, and never that the server was silent when it took them. The kept
// text opens the receiver's window at his next login without calling the
// sender (on line) off line.
TEST_F(ImWindowsE2e, EachTextGetsAtMostOneNoticeThatSaysWhatBecameOfIt) {
  constexpr std::int32_t kA = 10002;  // 阿红
  constexpr std::int32_t kB = 10004;  // 贵宾老王, her friend in the demo data
  auto a = User(kA);
  auto b = User(kB);
  ASSERT_TRUE(a->LoggedIn());
  ASSERT_TRUE(b->LoggedIn());
  a->QueryStates();  // B may have logged in after A's first query
  ASSERT_TRUE(a->ShowsOnline(kB, true));
  const auto past = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(11); };

  a->Send(kB, QStringLiteral("relayed-now"));
  TIMChatForm* aChat = a->Chat(kB);
  ASSERT_TRUE(aChat);
  TIMChatForm* bChat = b->Chat(kA);
  ASSERT_TRUE(bChat);
  ASSERT_TRUE(Shows(bChat->View(), QStringLiteral("relayed-now")));
  ASSERT_TRUE(RunUntil([&] { return a->im->PendingDeliveries() == 0; })) << "the server acknowledged it";
  a->im->CheckDeliveries(past());
  ASSERT_TRUE(Shows(aChat->View(), QStringLiteral("relayed-now")));
  QString body = Body(aChat->View());
  EXPECT_FALSE(body.contains(texts::kServerSilent));
  EXPECT_FALSE(body.contains(QStringLiteral("不在线")));

  b.reset();
  a->QueryStates();
  ASSERT_TRUE(a->ShowsOnline(kB, false));
  a->Send(kB, QStringLiteral("kept-for-later"));
  ASSERT_TRUE(Shows(aChat->View(), texts::kSentWhileOffline));
  ASSERT_TRUE(RunUntil([&] { return a->im->PendingDeliveries() == 0; }));
  a->im->CheckDeliveries(past());
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  body = Body(aChat->View());
  EXPECT_EQ(body.count(texts::kSentWhileOffline), 1) << body.toStdString();
  EXPECT_FALSE(body.contains(texts::kServerSilent));
  EXPECT_FALSE(body.contains(texts::kFriendOffline));

  // B logs in again: the kept text opens his window, and A, on line, is not called off line.
  b = User(kB);
  ASSERT_TRUE(b->LoggedIn());
  bChat = b->Chat(kA);
  ASSERT_TRUE(bChat);
  ASSERT_TRUE(Shows(bChat->View(), QStringLiteral("kept-for-later")));
  ASSERT_TRUE(b->ShowsOnline(kA, true));
  EXPECT_FALSE(Body(bChat->View()).contains(QStringLiteral("不在线")));
}

// B's list shows A off line until his next state query; A logs in again
// and writes at once: B's window opens without calling him off line, and
// B's tree shows him on line without waiting for the query.
TEST_F(ImWindowsE2e, ATextFromAFriendShownOffLineShowsHimOnLine) {
  constexpr std::int32_t kA = 10001;  // 小明
  constexpr std::int32_t kB = 10003;  // 阿强, his friend in the demo data
  auto a = User(kA);
  auto b = User(kB);
  ASSERT_TRUE(a->LoggedIn());
  ASSERT_TRUE(b->LoggedIn());
  b->QueryStates();  // A may have logged in after B's first query
  ASSERT_TRUE(b->ShowsOnline(kA, true));
  a.reset();
  b->QueryStates();
  ASSERT_TRUE(b->ShowsOnline(kA, false));

  a = User(kA);
  ASSERT_TRUE(a->LoggedIn());
  ASSERT_TRUE(a->ShowsOnline(kB, true));
  a->Send(kB, QStringLiteral("我又上线了"));
  TIMChatForm* bChat = b->Chat(kA);
  ASSERT_TRUE(bChat);
  ASSERT_TRUE(Shows(bChat->View(), QStringLiteral("我又上线了")));
  EXPECT_FALSE(Body(bChat->View()).contains(QStringLiteral("不在线")));
  EXPECT_TRUE(b->ShowsOnline(kA, true));
}

TEST_F(ImWindowsE2e, RefusedFriendRequestIsShownToTheAsker) {
  constexpr std::int32_t kAsker = 10005;
  constexpr std::int32_t kAsked = 10000;
  auto asker = User(kAsker);
  auto asked = User(kAsked, QStringLiteral("admin888"));
  ASSERT_TRUE(asker->LoggedIn());
  ASSERT_TRUE(asked->LoggedIn());
  asked->acceptRequests = false;
  ASSERT_TRUE(asker->im->AddFriend(kAsked));
  EXPECT_TRUE(asker->window->StatusText().contains(QStringLiteral("10000")));
  ASSERT_TRUE(RunUntil([&] { return boxes.Shown(QStringLiteral("站长(10000)拒绝了您的好友请求")); }));
  EXPECT_FALSE(asker->window->FriendNode(kAsked));
  EXPECT_FALSE(asked->window->FriendNode(kAsker));
}

}  // namespace
}  // namespace orv::im
