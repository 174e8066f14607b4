// Attention for a whisper while the window is in the background: a desktop
// notification through the tray where one shows messages, else the flash.
#include "foundation/desktop_attention.h"

#include <gtest/gtest.h>

#include <QWidget>

#include "support/test_app.h"

namespace orv::foundation {
namespace {

// An active window gets no attention in these rows; a background window gets a tray message only
// when a tray exists and shows messages, and the urgency hint otherwise.
TEST(DesktopAttention, ChoosesTheTrayOnlyForABackgroundWindowAndATrayThatShowsMessages) {
  struct Case {
    bool active, tray, messages;
    Attention expected;
  } const cases[] = {
      {true, true, true, Attention::None},          {true, false, false, Attention::None},
      {false, true, true, Attention::TrayMessage},  {false, true, false, Attention::UrgencyHint},
      {false, false, true, Attention::UrgencyHint}, {false, false, false, Attention::UrgencyHint},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseAttention(c.active, c.tray, c.messages), c.expected)
        << "active " << c.active << " tray " << c.tray << " messages " << c.messages;
}

TEST(DesktopAttention, ABackgroundWindowNotifiesThroughTheTrayWithItsTitleAndFlashesWithoutOne) {
  // A QWidget needs an application object, so one is made before the window.
  orv::testing::EnsureApp();
  QWidget room;
  room.setWindowTitle(QStringLiteral("音乐大厅"));
  QStringList shown;
  TrayPresence presence{true, true};
  SetTrayMessenger([&](const QString& title, const QString& text) { shown << title + QLatin1Char('|') + text; },
                   [&] { return presence; });
  EXPECT_EQ(DrawAttention(&room, QStringLiteral("您有新的私聊消息")), Attention::TrayMessage);
  // The window title is used as the message title.
  EXPECT_EQ(shown, QStringList{QStringLiteral("音乐大厅|您有新的私聊消息")});

  presence.showsMessages = false;
  EXPECT_EQ(DrawAttention(&room, QStringLiteral("x")), Attention::UrgencyHint);
  SetTrayMessenger({}, {});  // the tray window is gone
  EXPECT_EQ(DrawAttention(&room, QStringLiteral("x")), Attention::UrgencyHint);
  EXPECT_EQ(DrawAttention(nullptr, QStringLiteral("x")), Attention::None);
  // Only the first call reached the tray; the later calls flashed or did nothing.
  EXPECT_EQ(shown.size(), 1);
}

}  // namespace
}  // namespace orv::foundation
