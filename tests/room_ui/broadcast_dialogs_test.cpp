// The compose dialogs of the loudspeaker and the placard, the emotion picker
// they open, the auto-reply window and the about window, offscreen.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "room/auto_reply.h"
#include "room/ui/about_window.h"
#include "room/ui/auto_reply_window.h"
#include "room/ui/emotion_picker.h"
#include "room/ui/loudspeaker_window.h"
#include "room/ui/placard_window.h"
#include "support/test_app.h"

namespace orv::room {
namespace {

// A folder with the deployed emotion 0 copied to the given numbers.
QString EmotionFolder(QTemporaryDir& dir, const std::vector<int>& numbers) {
  const QString folder = dir.path() + "/Emotion2/";
  QDir().mkpath(folder);
  for (int n : numbers)
    QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/deploy/Emotion/0.gif"), folder + QString::number(n) + ".gif");
  return folder;
}

BroadcastDialogSetup DialogSetup(const QString& appDir, bool guest, std::vector<QString>* refusals,
                                 std::vector<QString>* sent, BroadcastSendOutcome answer) {
  BroadcastDialogSetup s;
  s.appDir = appDir + "/";
  s.emotionDir = QStringLiteral(ORV_SOURCE_DIR "/deploy/Emotion/");
  s.emotion2Dir = appDir + "/Emotion2/";
  s.guest = guest;
  s.limit = RoomLoudspeaker::kMaxLoudspeakerBytes;
  s.send = [sent, answer](const QString& html) {
    sent->push_back(html);
    return answer;
  };
  s.refusalBox = [refusals](const QString& text) { refusals->push_back(text); };
  return s;
}

// The member emotions: a guest gets the refusal and the folder is never read;
// a member gets the picker over the member folder.
TEST(BroadcastDialogs, MemberEmotionsByUserKind) {
  testing::EnsureApp();
  QTemporaryDir dir;
  EmotionFolder(dir, {0, 1, 2});
  struct Case {
    bool guest;
    bool picker;
  };
  for (const Case k : {Case{true, false}, Case{false, true}}) {
    std::vector<QString> refusals, sent;
    TfrmXiaoLaba d(DialogSetup(dir.path(), k.guest, &refusals, &sent, BroadcastSendOutcome::Sent),
                   QStringLiteral("(每条100金币,所有房间能收到)"));
    TEmotionForm* picker = d.OpenEmotions(true, QPoint(300, 300));
    EXPECT_EQ(picker != nullptr, k.picker);
    if (k.guest) {
      EXPECT_EQ(refusals, std::vector<QString>{QStringLiteral("游客不能发送大表情，请及时联系代理升级!")});
    } else {
      ASSERT_NE(picker, nullptr);
      EXPECT_EQ(picker->EmotionCount(), 3);
      EXPECT_TRUE(refusals.empty());
      // A pick puts the emotion into the box and closes the picker.
      picker->PickCell(1);
      EXPECT_FALSE(picker->isVisible());
      EXPECT_TRUE(d.Box().GetHtml().contains(QStringLiteral("1.gif"))) << d.Box().GetHtml().toStdString();
    }
  }
}

TEST(BroadcastDialogs, TheEmotionPickerCountsWithoutGapsAndPages) {
  testing::EnsureApp();
  QTemporaryDir dir;
  std::vector<int> numbers;
  for (int n = 0; n < 100; ++n) numbers.push_back(n);
  numbers.push_back(101);  // after the gap: never shown
  TEmotionForm picker(EmotionFolder(dir, numbers));
  picker.LoadEmotions();
  EXPECT_EQ(picker.EmotionCount(), 100);
  EXPECT_EQ(picker.PageCount(), 2);
  auto* next = picker.findChild<QPushButton*>(QStringLiteral("bttnNext"));
  next->click();
  next->click();
  EXPECT_EQ(picker.Page(), 1);
  EXPECT_EQ(picker.findChild<QLabel*>(QStringLiteral("lblPages"))->text(), QStringLiteral("2/2"));
  // An empty cell does nothing.
  int picks = 0;
  picker.SetOnPick([&](int, const QString&) { ++picks; });
  picker.PickCell(20);  // number 110
  EXPECT_EQ(picks, 0);
  picker.PickCell(9);  // number 99
  EXPECT_EQ(picks, 1);
  // An empty folder: one empty page.
  TEmotionForm empty(dir.path() + "/none/");
  empty.LoadEmotions();
  EXPECT_EQ(empty.EmotionCount(), 0);
  EXPECT_EQ(empty.PageCount(), 1);
}

// The emotion under the mouse plays in the preview, in the grid's corner away
// from it: over the first columns at the right, over the last at the left,
// in between where it was.
TEST(BroadcastDialogs, ThePreviewKeepsClearOfTheMouse) {
  testing::EnsureApp();
  QTemporaryDir dir;
  std::vector<int> numbers;
  for (int n = 0; n < 30; ++n) numbers.push_back(n);
  TEmotionForm picker(EmotionFolder(dir, numbers));
  picker.LoadEmotions();
  picker.PopUpAt(QPoint(400, 400));
  const int right = picker.Grid().width() - picker.PreviewPanel().width();
  struct Step {
    int index, x;
  } steps[] = {{0, right}, {14, 0}, {7, 0}, {16, right}, {22, right}};
  for (const auto& s : steps) {
    picker.HoverOver(s.index);
    EXPECT_TRUE(picker.PreviewPanel().isVisible()) << s.index;
    EXPECT_EQ(picker.PreviewIndex(), s.index);
    EXPECT_EQ(picker.PreviewPanel().x(), s.x) << s.index;
  }
  picker.HoverOver(40);  // an empty cell: no preview
  EXPECT_EQ(picker.PreviewIndex(), 22);
  picker.hide();
  picker.PopUpAt(QPoint(400, 400));
  EXPECT_FALSE(picker.PreviewPanel().isVisible()) << "each showing starts without a preview";
}

// The dialog closes only when its text went out; otherwise the text stays
// and the reason is shown under it.
TEST(BroadcastDialogs, ARefusedTextStaysInTheBox) {
  testing::EnsureApp();
  QTemporaryDir dir;
  std::vector<QString> refusals, sent;
  TfrmPlaCardForm d(DialogSetup(dir.path(), false, &refusals, &sent, BroadcastSendOutcome::TooLong));
  d.show();
  d.Box().setPlainText(QString(500, QLatin1Char('x')));
  QTest::mouseClick(&d.OkButton(), Qt::LeftButton);
  EXPECT_TRUE(d.isVisible());
  EXPECT_EQ(d.result(), 0);
  EXPECT_EQ(sent.size(), 1u);
  EXPECT_TRUE(d.Hint().text().startsWith(QStringLiteral("消息未发送"))) << d.Hint().text().toStdString();
  EXPECT_EQ(d.Box().toPlainText(), QString(500, QLatin1Char('x')));
  // Typing again brings the hint back.
  d.Box().setPlainText(QStringLiteral("短"));
  EXPECT_EQ(d.Hint().text(), QStringLiteral("本房间所有用户均可收到"));
  EXPECT_EQ(d.CharCount().text(), QStringLiteral("你还可以输入196个字符"));
}

// The room gives the dialogs its font, which the skin sets in pixels: the
// text goes out in the points of that size ("-1pt" reached the other rooms
// at the smallest size a received line may have).
TEST(BroadcastDialogs, TextInTheSkinsPixelFontIsSentInPoints) {
  testing::EnsureApp();
  QTemporaryDir dir;
  std::vector<QString> refusals, sent;
  BroadcastDialogSetup setup = DialogSetup(dir.path(), false, &refusals, &sent, BroadcastSendOutcome::Sent);
  setup.font = QFont(QStringLiteral("WenQuanYi Micro Hei"));
  setup.font.setPixelSize(12);
  TfrmXiaoLaba d(std::move(setup), QStringLiteral("(每条100金币,所有房间能收到)"));
  d.show();
  d.Box().setPlainText(QStringLiteral("大家好"));
  QTest::mouseClick(&d.OkButton(), Qt::LeftButton);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_TRUE(sent[0].contains(QStringLiteral("FONT-SIZE: 9pt"))) << sent[0].toStdString();
}

// The about window names the program's version, the project's version of the build.
TEST(AboutWindow, ShowsTheProgramsVersionAndALargerName) {
  testing::EnsureApp();
  QFile project(QStringLiteral(ORV_SOURCE_DIR "/CMakeLists.txt"));
  ASSERT_TRUE(project.open(QIODevice::ReadOnly));
  const auto match = QRegularExpression(QStringLiteral("project\\(\\w+ VERSION ([0-9.]+)"))
                         .match(QString::fromUtf8(project.readAll()));
  ASSERT_TRUE(match.hasMatch());
  // The room window under the skin: its font in pixels.
  QWidget room;
  QFont skin(QStringLiteral("WenQuanYi Micro Hei"));
  skin.setPixelSize(12);
  room.setFont(skin);
  TfrmAboutForm about(QStringLiteral("聊天大厅"), &room);
  about.setFont(skin);  // as the skin does to every dialog of the room once made
  auto* version = about.findChild<QLabel*>(QStringLiteral("L_Version"));
  ASSERT_NE(version, nullptr);
  EXPECT_EQ(version->text(), QStringLiteral("版本 ") + match.captured(1));
  auto* name = about.findChild<QLabel*>(QStringLiteral("L_Name"));
  ASSERT_NE(name, nullptr);
  EXPECT_GT(QFontInfo(name->font()).pixelSize(), QFontInfo(version->font()).pixelSize());
}

TEST(AutoReplyWindow, ConfirmingKeepsTheTextAndAddsANewEntryOnce) {
  testing::EnsureApp();
  AutoReply reply;
  for (int round = 0; round < 2; ++round) {
    TfrmAutoReply w(reply);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("自动回复"));
    // What the last confirmation chose is shown again.
    EXPECT_EQ(w.Switch().isChecked(), round == 1);
    w.MessageBox().setEditText(QStringLiteral("马上回来"));
    w.Switch().setChecked(true);
    QTest::mouseClick(&w.OkButton(), Qt::LeftButton);
    EXPECT_EQ(reply.Entries(), QStringList{QStringLiteral("马上回来")});
    EXPECT_TRUE(reply.Active());
  }
  TfrmAboutForm about(QStringLiteral("聊天大厅"));
  EXPECT_TRUE(about.windowTitle().contains(QStringLiteral("聊天大厅")));
  ASSERT_NE(about.findChild<QPushButton*>(QStringLiteral("B_OK")), nullptr);
}

}  // namespace
}  // namespace orv::room
