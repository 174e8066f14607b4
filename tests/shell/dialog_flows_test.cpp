// The modal dialogs end to end against the reference server: registration
// from the login window, then the password change and the personal settings
// from the hall.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "foundation/session_state.h"
#include "shell/hall_window.h"
#include "shell/login_window.h"
#include "shell/password_window.h"
#include "shell/registration_window.h"
#include "shell/settings_window.h"
#include "shell_test_env.h"
#include "support/reference_server.h"

namespace orv::shell {
namespace {

using testing::RunUntil;

// Fills the next modal dialog named `name` once it is open (a modal exec
// blocks the caller; this runs inside its event loop).
void AnswerModal(const QString& name, std::function<void(QWidget*)> fill) {
  // The timer polls every 20 ms because the dialog exists only once the caller's blocking exec has
  // started. It has no parent, so it outlives this function, and it deletes itself after the first
  // match.
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, name, fill] {
    QWidget* modal = QApplication::activeModalWidget();
    // Any other modal, or no modal at all, leaves the timer running, so each call answers only the
    // dialog with the given object name.
    if (!modal || modal->objectName() != name) return;
    // Stopping before `fill` runs keeps a later tick from answering the same dialog a second time
    // while `fill` is still clicking inside it.
    timer->stop();
    timer->deleteLater();
    fill(modal);
  });
  timer->start(20);
}

using orv::testing::FindChild;

// Each test gets a hall whose hall clients all come from the reference server and whose IM client
// is a fake, so no IM record leaves the process.
class ReferenceDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.Started());
    shellEnv().hallClient = [this] { return server_.Client(); };
    shellEnv().imClient = [] { return std::make_shared<testing::FakePacketClient>(); };
    hall_ = std::make_unique<TfrmHallForm>();
    hall_->ShowFirst();
    // Tests may click the login window only after the hall has created it and enabled its login
    // button. SetUp fails here otherwise.
    ASSERT_TRUE(RunUntil(
        [&] { return hall_->LoginForm() && FindChild<QPushButton>(hall_->LoginForm(), "btnLogin")->isEnabled(); }));
  }

  testing::ClientFolder folder_;
  testing::RecordingBoxes boxes_;
  orv::testing::ReferenceServer server_;
  // Declared last, so it is destroyed first, while the server, the boxes and the folder still
  // exist.
  std::unique_ptr<TfrmHallForm> hall_;
};

TEST_F(ReferenceDialogs, RegisterThenLogInChangeThePasswordAndTheNickName) {
  TfrmLoginForm* login = hall_->LoginForm();
  EXPECT_TRUE(FindChild<QLabel>(login, "L_Reg")->isHidden());
  // Emitting the signal stands in for a click on the link. The folder records the single URL the
  // hall then opens.
  emit FindChild<QLabel>(login, "HotLable1")->linkActivated(QStringLiteral("#"));
  ASSERT_EQ(folder_.opened.size(), 1);
  EXPECT_EQ(folder_.opened[0].toString(), QStringLiteral("http://127.0.0.1:1/password"));

  // A mismatch keeps the dialog open; the corrected fields register.
  AnswerModal(QStringLiteral("TfrmRegForm"), [this](QWidget* reg) {
    FindChild<QLineEdit>(reg, "E_NickName")->setText(QStringLiteral("新朋友"));
    FindChild<QLineEdit>(reg, "E_Pass")->setText(QStringLiteral("pass1"));
    FindChild<QLineEdit>(reg, "E_Pass2")->setText(QStringLiteral("pass2"));
    FindChild<QLineEdit>(reg, "E_Email")->setText(QStringLiteral("a@b.cn"));
    FindChild<QPushButton>(reg, "B_Reg")->click();
    EXPECT_TRUE(boxes_.Shown(QStringLiteral("重复密码不一致")));
    EXPECT_TRUE(reg->isVisible());
    FindChild<QLineEdit>(reg, "E_Pass2")->setText(QStringLiteral("pass1"));
    FindChild<QPushButton>(reg, "B_Reg")->click();
  });
  // The answer is armed before this click because the click blocks in the dialog's exec until
  // `fill` closes it.
  FindChild<QPushButton>(login, "btnRegNo")->click();
  // Two boxes are expected: the mismatch from the first click and the success message.
  ASSERT_TRUE(RunUntil([&] { return boxes_.boxes.size() == 2; }));
  // The id the server assigned is read from the login combo, which registration filled along with
  // the password.
  const QString newId = FindChild<QComboBox>(login, "E_No")->currentText();
  EXPECT_EQ(boxes_.boxes[1].text, QStringLiteral("注册帐号成功,您的帐号是%1,请牢记您的帐号和密码").arg(newId));
  EXPECT_EQ(FindChild<QLineEdit>(login, "E_PassWord")->text(), QStringLiteral("pass1"));
  EXPECT_EQ(FindChild<QLabel>(login, "L_State")->text(), QStringLiteral("请输入您的帐号和密码"));

  FindChild<QPushButton>(login, "btnLogin")->click();
  ASSERT_TRUE(RunUntil([&] { return hall_->LoggedIn(); }));
  EXPECT_EQ(QString::number(hall_->Session().GetUserId()), newId);

  // The answer for the password dialog is armed before ChangePassword opens it, the same way as
  // for registration.
  AnswerModal(QStringLiteral("TfrmChangePassForm"), [](QWidget* dialog) {
    FindChild<QLineEdit>(dialog, "E_oldPass")->setText(QStringLiteral("pass1"));
    FindChild<QLineEdit>(dialog, "E_NewPass")->setText(QStringLiteral("pass3"));
    FindChild<QLineEdit>(dialog, "E_NewPass2")->setText(QStringLiteral("pass3"));
    FindChild<QPushButton>(dialog, "B_OK")->click();
  });
  hall_->ChangePassword();
  ASSERT_TRUE(RunUntil([&] { return boxes_.boxes.size() == 3; }));
  EXPECT_EQ(boxes_.boxes[2].text, QStringLiteral("修改密码成功"));
  // Even after the change to pass3, the session still holds pass1.
  EXPECT_EQ(hall_->Session().Password, QStringLiteral("pass1")) << "the session keeps the password typed at login";

  AnswerModal(QStringLiteral("TfrmSetForm"), [](QWidget* dialog) {
    // The face is set through the handler directly, without the face picker. The session later
    // shows index 12.
    static_cast<TfrmSetForm*>(dialog)->OnFaceChosen(12);
    FindChild<QLineEdit>(dialog, "E_NickName")->setText(QStringLiteral("改过的名字"));
    FindChild<QPushButton>(dialog, "B_OK")->click();
  });
  hall_->ChangeUserInfo();
  ASSERT_TRUE(RunUntil([&] { return boxes_.boxes.size() == 4; }));
  EXPECT_EQ(boxes_.boxes[3].text, QStringLiteral("修改个人资料成功"));
  EXPECT_EQ(hall_->Session().CurrentUser.Info.faceIndex, 12);
  // The hall's name label shows the new nickname followed by the id in parentheses.
  EXPECT_EQ(FindChild<QLabel>(hall_.get(), "L_UserName")->text(), QStringLiteral("改过的名字(%1)").arg(newId));
}

}  // namespace
}  // namespace orv::shell
