// The personal settings dialog, the face picker and the user information window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include "foundation/session_state.h"
#include "shell/face_picker_window.h"
#include "shell/settings_window.h"
#include "shell/web_view.h"
#include "shell/web_windows.h"
#include "shell_test_env.h"

namespace orv::shell {
namespace {

using testing::RunUntil;

// Each test gets a fresh client folder and a session whose program and data folders are both that
// folder.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Only faces 0, 3, 40 and 61 get pictures, each in its own hue. Face 3 is the user's, 40 is
    // chosen in the picker, 61 is the last face, and 7 is left without one.
    for (int n : {0, 3, 40, 61}) folder_.DrawFace(n, QColor::fromHsv(n * 5, 200, 200));
    session_ = foundation::TBChatCFG::Create({}, folder_.Path(), folder_.Path());
  }
  // Face 3 has a picture, so the dialog's face label is filled. 45000.5 is a day count whose half
  // day shows as noon.
  wire::TChatUserInfo User() const {
    wire::TChatUserInfo u;
    u.userId = 10001;
    u.nickName = "小明";
    u.faceIndex = 3;
    u.gold = 1000;
    u.score = 25;
    u.lastLoginIp = testing::Address("10.1.2.3");
    u.lastLoginTime = 45000.5;
    return u;
  }

  testing::ClientFolder folder_;
  std::unique_ptr<foundation::TBChatCFG> session_;
};

TEST_F(SettingsTest, TheDialogShowsTheUserBlock) {
  TfrmSetForm form(*session_);
  form.SetUserInfo(User());
  EXPECT_EQ(orv::testing::FindChild<QLineEdit>(&form, "E_UserID")->text(), QStringLiteral("10001"));
  EXPECT_EQ(orv::testing::FindChild<QLineEdit>(&form, "E_NickName")->text(), QStringLiteral("小明"));
  EXPECT_EQ(orv::testing::FindChild<QLineEdit>(&form, "E_UserMoney")->text(), QStringLiteral("1000"));
  EXPECT_EQ(orv::testing::FindChild<QLineEdit>(&form, "E_Score")->text(), QStringLiteral("25"));
  EXPECT_EQ(orv::testing::FindChild<QLineEdit>(&form, "E_LastLoginIP")->text(), QStringLiteral("10.1.2.3"));
  EXPECT_EQ(orv::testing::FindChild<QLineEdit>(&form, "E_LastLoginTime")->text(), QStringLiteral("23-03-15 12:00:00"));
  EXPECT_FALSE(orv::testing::FindChild<QLabel>(&form, "imgMyFace")->pixmap().isNull());
}

TEST_F(SettingsTest, OkCutsTheNickNameTo16AndSavesTheFriendCondition) {
  // Written in upper case: the check box still comes on because the stored text is compared in
  // lower case.
  ASSERT_TRUE(session_->WriteFriendCondition(QStringLiteral("TRUE")));
  TfrmSetForm form(*session_);
  EXPECT_TRUE(orv::testing::FindChild<QCheckBox>(&form, "c_friends")->isChecked()) << "compared in lower case";
  form.SetUserInfo(User());
  orv::testing::FindChild<QLineEdit>(&form, "E_NickName")->setText(QStringLiteral("abcdefghijklmnopqrst"));
  // Edited here but not expected back: only the nick name leaves the dialog on OK.
  orv::testing::FindChild<QLineEdit>(&form, "E_UserMoney")->setText(QStringLiteral("999999"));
  orv::testing::FindChild<QCheckBox>(&form, "c_friends")->setChecked(false);
  orv::testing::FindChild<QPushButton>(&form, "B_OK")->click();
  EXPECT_EQ(form.result(), QDialog::Accepted);
  // Twenty letters are cut to the first 16, one byte each.
  EXPECT_EQ(form.UserInfo().nickName, "abcdefghijklmnop");
  EXPECT_EQ(form.UserInfo().gold, 1000) << "the other edits are not copied back";
  EXPECT_EQ(session_->ReadFriendCondition(), QStringLiteral("false"));

  // Chinese nick names are cut between characters within 16 GBK bytes.
  TfrmSetForm again(*session_);
  again.SetUserInfo(User());
  orv::testing::FindChild<QLineEdit>(&again, "E_NickName")->setText(QStringLiteral("一二三四五六七八九十"));
  orv::testing::FindChild<QPushButton>(&again, "B_OK")->click();
  // Each of these characters takes 2 GBK bytes, so 16 bytes hold exactly eight of them and no
  // character is split.
  EXPECT_EQ(again.UserInfo().nickName, "一二三四五六七八");
}

// Faces 0 to 61 make 62 faces, which fill two pages. Prior on the first page and Next on the last
// page are both no-ops.
TEST_F(SettingsTest, ThePickerPagesThroughTwoPages) {
  TfrmSetForm form(*session_);
  TfrmHeaderForm* picker = form.OpenFacePicker();
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->PageCount(), 2);
  EXPECT_EQ(picker->PagesText(), QStringLiteral("1/2"));
  orv::testing::FindChild<QPushButton>(picker, "bttnPrior")->click();
  EXPECT_EQ(picker->PagesText(), QStringLiteral("1/2")) << "上页 on the first page changes nothing";
  orv::testing::FindChild<QPushButton>(picker, "bttnNext")->click();
  EXPECT_EQ(picker->PagesText(), QStringLiteral("2/2"));
  orv::testing::FindChild<QPushButton>(picker, "bttnNext")->click();
  // Page counts from 0, while the text counts from 1.
  EXPECT_EQ(picker->Page(), 1);
  EXPECT_EQ(picker->PagesText(), QStringLiteral("2/2"));
  picker->close();
}

// The cells are 50 pixels square. Face 40 at row 0, column 4 and face 71 at row 3, column 8 of
// page 2 fit 9 columns and 36 faces a page: 36 + 3 × 9 + 8 = 71.
TEST_F(SettingsTest, ChoosingFaceFortyOnPageTwoAndCellsBeyondTheLastFace) {
  TfrmSetForm form(*session_);
  form.SetUserInfo(User());
  TfrmHeaderForm* picker = form.OpenFacePicker();
  QSignalSpy destroyed(picker, &QObject::destroyed);
  picker->NextPage();
  // Row 3, column 8 of page 2 is face 71: beyond the last face (61).
  picker->ClickAt(8 * 50 + 10, 3 * 50 + 10);
  EXPECT_EQ(picker->HoverIndex(), 71);
  EXPECT_TRUE(picker->isVisible()) << "an empty cell chooses nothing";
  EXPECT_EQ(form.UserInfo().faceIndex, 3);
  // Face 40 lies in row 0, column 4 of page 2.
  picker->ClickAt(4 * 50 + 25, 25);
  EXPECT_EQ(form.UserInfo().faceIndex, 40);
  // The picker is gone only after the event loop has run, so the test waits for destroyed to fire
  // once.
  ASSERT_TRUE(RunUntil([&] { return destroyed.count() == 1; }));
}

TEST_F(SettingsTest, AFaceWithoutItsPictureIsStillChosen) {
  TfrmSetForm form(*session_);
  form.SetUserInfo(User());
  const QPixmap before = orv::testing::FindChild<QLabel>(&form, "imgMyFace")->pixmap();
  form.OnFaceChosen(7);  // no "7-2.bmp"
  EXPECT_EQ(form.UserInfo().faceIndex, 7);
  EXPECT_EQ(orv::testing::FindChild<QLabel>(&form, "imgMyFace")->pixmap().cacheKey(), before.cacheKey())
      << "the previous picture stays";
}

// The id is added as a UserID query to the base address. Refresh loads the base address without
// it.
TEST_F(SettingsTest, UserInformationShowsTheUsersPageAndRefreshShowsThePageItself) {
  TfrmUserMsg window(QStringLiteral("http://127.0.0.1:1/user"));
  window.SetUserId(10005);
  window.show();
  EXPECT_EQ(window.Browser()->Address().toString(), QStringLiteral("http://127.0.0.1:1/user?UserID=10005"));
  orv::testing::FindChild<QPushButton>(&window, "BtnRefresh")->click();
  EXPECT_EQ(window.Browser()->Address().toString(), QStringLiteral("http://127.0.0.1:1/user"));
  window.close();
  // With no base address the browser stays empty even once shown.
  TfrmUserMsg empty{QString()};
  empty.show();
  EXPECT_TRUE(empty.Browser()->Address().isEmpty());
}

}  // namespace
}  // namespace orv::shell
