// The hall's friends tab: after the login it holds the IM contact list on the
// IM logic the hall created, which logs in to the IM server; the room's
// "加为好友" reaches the IM server through the hall, or says why it cannot;
// the chat and profile windows wear the skin.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTreeWidget>

#include "app/im_video_wiring.h"
#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "im/av/ui/user_info_window.h"
#include "im/ui/chat_form_mng.h"
#include "im/ui/chat_window.h"
#include "im/ui/contact_list_window.h"
#include "shell/data_module.h"
#include "shell/hall_window.h"
#include "shell_test_env.h"
#include "wire/records/im.h"

namespace orv::shell {
namespace {

using testing::Address;

// Each test gets a hall whose session is filled as after a login answer (server 1, hall port 6211,
// key 77, user 10001) before CompleteLogin. The test below shows that CompleteLogin sends the IM
// login through `im_`.
class HallFriends : public ::testing::Test {
 protected:
  void SetUp() override {
    shellEnv().hallClient = [] { return std::make_shared<testing::FakePacketClient>(); };
    // Every IM client the hall asks for is this one shared fake, so tests can read what the IM
    // logic sent and feed it answers.
    shellEnv().imClient = [this] { return im_; };
    hall_ = std::make_unique<TfrmHallForm>();
    hall_->Session().ServerId = 1;
    hall_->Session().HallPort = 6211;
    hall_->Session().SessionKey = 77;
    hall_->Session().SetUserId(10001);
    hall_->Session().Password = QStringLiteral("pw");
    hall_->Config().CurrentServer = 1;
    hall_->Config().ImServerIp = Address("127.0.0.1");
    hall_->CompleteLogin();
  }
  void DeliverIm(const wire::Bytes& record) {
    // The record comes as if from the IM server address set in SetUp at port 12001. Delivery must
    // succeed, or the test stops here.
    ASSERT_TRUE(im_->Deliver(Address("127.0.0.1"), 12001, record));
    // The condition is never true, so this simply runs the event loop for 50 ms and lets the
    // delivered record be handled.
    testing::RunUntil([] { return false; }, 50);
  }

  testing::ClientFolder folder_;
  testing::RecordingBoxes boxes_;
  testing::ScriptedDialogs dialogs_;
  std::shared_ptr<testing::FakePacketClient> im_ = std::make_shared<testing::FakePacketClient>();
  std::unique_ptr<TfrmHallForm> hall_;
};

TEST_F(HallFriends, FriendsTabShowsTheContactListThatAnswersTheImLogin) {
  im::TfrmimMainForm* contacts = hall_->ImWindow();
  ASSERT_TRUE(contacts);
  // The contact list exists as soon as the login completes, but it stays hidden until the friends
  // tab, index 2, is shown.
  EXPECT_FALSE(contacts->isVisibleTo(hall_.get()));
  hall_->ShowTab(2);
  EXPECT_TRUE(contacts->isVisibleTo(hall_.get()));
  // CompleteLogin alone produced exactly one IM login, sent to port 12001.
  const auto logins = im_->SentWith(wire::TIMLogin::kCmd);
  ASSERT_EQ(logins.size(), 1u);
  EXPECT_EQ(logins[0].port, 12001);

  // Before the IM login answer the room's "加为好友" says why nothing goes.
  hall_->AddFriend(10002);
  // Without an IM login answer, the request is refused with a message box, and no friend request
  // goes out.
  EXPECT_TRUE(boxes_.Shown(QStringLiteral("尚未登录好友服务器，暂时无法添加好友，请稍后重试")));
  EXPECT_TRUE(im_->SentWith(wire::TIMFriendRequest::kCmd).empty());

  wire::TIMLoginAnswer answer;
  // The friend request later in this test must carry this IM session key, not the hall's key 77.
  answer.sessionKey = 9;
  answer.user.userId = 10001;
  DeliverIm(wire::encode(answer));
  wire::TIMFriendList list;
  wire::TIMUserBrief red;
  red.userId = 10002;
  red.nickName = "阿红";
  list.friends = {red};
  DeliverIm(wire::encode(list));
  ASSERT_TRUE(testing::RunUntil([&] { return contacts->FriendNode(10002) != nullptr; }));
  EXPECT_EQ(contacts->FriendNode(10002)->text(0), QStringLiteral("阿红(10002)"));

  // Now that the login answer has arrived, the same call sends a single request that names the
  // target and echoes key 9.
  hall_->AddFriend(10003);
  const auto requests = im_->SentWith(wire::TIMFriendRequest::kCmd);
  ASSERT_EQ(requests.size(), 1u);
  const auto request = wire::decodeExact<wire::TIMFriendRequest>(wire::view(requests[0].record));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->targetId, 10003);
  EXPECT_EQ(request->sessionKey, 9);
}

// The chat windows the friends tab opens and the profile windows wear the
// data module's skin like every other window of the program.
TEST_F(HallFriends, ChatAndProfileWindowsWearTheSkin) {
  // The centre pixel differs from the rest of the background, and the check below expects the
  // skin's panel colour to be that pixel's colour.
  const QColor panel(200, 100, 50);
  QImage background(100, 100, QImage::Format_RGB32);
  background.fill(QColor(10, 20, 30));
  background.setPixelColor(50, 50, panel);
  ASSERT_TRUE(QDir(folder_.Path()).mkpath(QStringLiteral("FormSkin")));
  ASSERT_TRUE(background.save(folder_.Path() + QStringLiteral("FormSkin/back.bmp")));
  QFile ini(folder_.Path() + QStringLiteral("FormSkin/skin.ini"));
  ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
  ini.write("[Skin]\nBackground=back.bmp\n");
  ini.close();
  // The data module reads FormSkin/skin.ini from the folder. It lives until the end of the test,
  // so both windows are opened while it exists.
  Tdm data(folder_.Path());
  ASSERT_EQ(data.Skin().panelColor, panel);

  wire::TIMLoginAnswer answer;
  answer.sessionKey = 9;
  answer.user.userId = 10001;
  DeliverIm(wire::encode(answer));
  wire::TIMFriendList list;
  wire::TIMUserBrief red;
  red.userId = 10002;
  red.nickName = "阿红";
  list.friends = {red};
  DeliverIm(wire::encode(list));
  im::TfrmimMainForm* contacts = hall_->ImWindow();
  ASSERT_TRUE(testing::RunUntil([&] { return contacts->FriendNode(10002) != nullptr; }));

  im::TIMChatForm* chat = contacts->ChatForms().OpenForm(10002);
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->palette().color(QPalette::Window), panel);
  EXPECT_TRUE(chat->autoFillBackground());
  chat->close();

  wire::TIMProfileNotice profile;
  profile.user = red;
  // The hook opens the profile window as a child of the contact list, which is where findChild
  // looks for it.
  app::ImProfileHook()(contacts, profile);
  auto* info = contacts->findChild<im::TfrmUserInfoForm*>();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->palette().color(QPalette::Window), panel);
  EXPECT_TRUE(info->autoFillBackground());
  info->close();
}

TEST_F(HallFriends, ClosingTheHallLogsOutOfTheIm) {
  im_->ClearSent();
  // Destroying the hall is the only step between clearing the records and counting the IM logouts
  // it sent.
  hall_.reset();
  EXPECT_EQ(im_->SentWith(wire::TIMLogout::kCmd).size(), 5u);
}

}  // namespace
}  // namespace orv::shell
