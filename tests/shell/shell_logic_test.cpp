// The shell's decisions that need no window: server choice, saved ids, link
// commands, game start, favourites, dialog checks, the updater.
#include <gtest/gtest.h>

#include <algorithm>

#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QListWidget>
#include <QProcess>
#include <QTemporaryDir>

#include "foundation/configuration.h"
#include "shell/data_module.h"
#include "shell/favourite_rooms.h"
#include "shell/hall_links.h"
#include "shell/login_logic.h"
#include "shell/password_window.h"
#include "shell/registration_window.h"
#include "shell/settings_window.h"
#include "shell/start_up.h"
#include "shell/web_view.h"
#include "shell_test_env.h"
#include "support/scoped_environment.h"
#include "wheel/rotora_parameters.h"

namespace orv::shell {
namespace {

// Fills the first slots in order with server index n and port 6000 + n. The slots after them stay
// value-initialised, and the chooser does not count those as answered.
std::array<foundation::TServerSlot, 10> Answered(std::initializer_list<int> entries) {
  std::array<foundation::TServerSlot, 10> slotArray{};
  std::size_t i = 0;
  for (int n : entries) slotArray[i++] = {n, 100 + n, static_cast<std::uint16_t>(6000 + n), 0};
  return slotArray;
}

// The last digit of the second, taken modulo the number of answered slots, picks one. For example,
// second 37 gives 7, and 7 mod 2 = 1, the second answered slot, server 5. With none answered there
// is no choice.
TEST(ServerChoice, LastDigitOfTheSecondsPicksAmongTheAnsweredServers) {
  struct Case {
    std::initializer_list<int> answered;
    int second;
    std::optional<int> chosenEntry;
  };
  const Case cases[] = {
      {{2, 5}, 37, 5},     // 7 mod 2 = 1: the second server
      {{2, 5}, 40, 2},     // 0 mod 2 = 0
      {{1, 3, 4}, 59, 1},  // 9 mod 3 = 0
      {{1, 3, 4}, 8, 4},   // 8 mod 3 = 2
      {{7}, 13, 7},       {{}, 37, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto slotArray = Answered(c.answered);
    const auto chosen = ChooseAnsweredSlot(slotArray, c.second);
    if (!c.chosenEntry) {
      EXPECT_FALSE(chosen);
      continue;
    }
    ASSERT_TRUE(chosen);
    // The result is an index into the slot array, so the server index is read back from that slot.
    EXPECT_EQ(slotArray[static_cast<std::size_t>(*chosen)].ServerIndex, *c.chosenEntry) << "second " << c.second;
  }
}

// Every view shares at most two renderer processes; flags given in the
// environment are kept and win.
TEST(WebEngine, FlagsShareRendererProcesses) {
  struct Case {
    const char* given;
    const char* expected;
  };
  // Given flags come first. Only missing flags are appended: a given limit of 5 stays, and only
  // --disable-gpu is added after it.
  const Case cases[] = {
      {"", "--disable-gpu --renderer-process-limit=2"},
      {"--disable-gpu", "--disable-gpu --renderer-process-limit=2"},
      {"--foo --renderer-process-limit=5", "--foo --renderer-process-limit=5 --disable-gpu"},
  };
  for (const auto& c : cases) EXPECT_EQ(WebEngineFlags(c.given), QByteArray(c.expected)) << c.given;
}

// Qt's own dialogs and buttons speak the interface's language.
TEST(QtTranslations, DialogButtonsAreChinese) {
  orv::testing::EnsureApp();
  // Without Qt's Chinese catalogue there is nothing to check, so the test is skipped rather than
  // failed.
  if (!QFileInfo::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + "/qtbase_zh_CN.qm"))
    GTEST_SKIP() << "Qt's translations (qt6-translations-l10n) are not installed";
  // The caller owns the returned translator.
  QTranslator* translator = InstallQtTranslations(*QCoreApplication::instance());
  ASSERT_NE(translator, nullptr);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("取消"));
  // The other tests of this program see Qt's own texts again.
  QCoreApplication::removeTranslator(translator);
  delete translator;
}

// The windows reach the X server without shared memory unless the
// environment already says otherwise.
TEST(StartUp, WindowDrawingLeavesSharedMemoryAloneOnlyWhenTheEnvironmentSaysSo) {
  // The cases set and unset the variable, so its state before the test is put back when the test
  // ends.
  const orv::testing::ScopedEnvironmentVariable restored("QT_XCB_NO_MITSHM");
  const struct {
    const char* given;  // null: not set
    const char* after;
  } cases[] = {{nullptr, "1"}, {"0", "0"}, {"1", "1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.given ? c.given : "unset");
    if (c.given)
      qputenv("QT_XCB_NO_MITSHM", c.given);
    else
      qunsetenv("QT_XCB_NO_MITSHM");
    // Sets 1 only when the variable is unset. An explicit 0 or 1 is left as it was.
    PrepareWindowDrawing();
    EXPECT_EQ(qgetenv("QT_XCB_NO_MITSHM"), QByteArray(c.after));
  }
}

// Inside the web views "宋体" finds the same CJK font as in the widgets
// (fontconfig alone gives a Latin font without Chinese characters).
TEST(WebEngine, FontConfigGivesTheTextsFontsACjkStandIn) {
  orv::testing::EnsureApp();
  const QString xml = WebFontConfig();
  EXPECT_TRUE(xml.contains(QStringLiteral("<family>宋体</family><prefer><family>WenQuanYi Micro Hei</family>")));
  const QStringList cjk = Tdm::CjkFonts();
  // The match below can only name a CJK font if one is installed.
  if (std::none_of(cjk.begin(), cjk.end(), [](const QString& f) { return QFontDatabase::hasFamily(f); }))
    GTEST_SKIP() << "no CJK font installed";
  QTemporaryDir dir;
  QFile file(dir.filePath("fonts.conf"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(xml.toUtf8());
  file.close();
  QProcess match;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // The generated configuration is given only to the fc-match child process, not to this process.
  env.insert("FONTCONFIG_FILE", file.fileName());
  match.setProcessEnvironment(env);
  match.start("fc-match", {"-f", "%{family}", QStringLiteral("宋体")});
  if (!match.waitForFinished(10000) || match.exitCode() != 0) GTEST_SKIP() << "no fc-match";
  const QString family = QString::fromUtf8(match.readAllStandardOutput());
  // Checked with contains, since the printed family text may hold more than one name.
  EXPECT_TRUE(std::any_of(cjk.begin(), cjk.end(), [&](const QString& f) { return family.contains(f); }))
      << family.toStdString();
}

// The list is split at commas and order is kept. Zero, negative, empty and non-numeric items are
// dropped, so "0" and an empty text both give no ids.
TEST(SavedUserIds, OnlyPositiveIntegersInOrder) {
  EXPECT_EQ(SavedUserIds(QStringLiteral("111,222,333")), (QStringList{"111", "222", "333"}));
  EXPECT_EQ(SavedUserIds(QStringLiteral("0")), QStringList{});
  EXPECT_EQ(SavedUserIds(QString()), QStringList{});
  EXPECT_EQ(SavedUserIds(QStringLiteral("5,abc,-3,,0,7")), (QStringList{"5", "7"}));
}

TEST(SavedUserIds, ALoginMovesOrAddsItsIdToTheFront) {
  const QStringList listed{"111", "222", "333"};
  // 222 was second; it moves to the front and the others keep their order.
  QString saved = UpdatedSavedUserIds(QStringLiteral("111,222,333"), listed, QStringLiteral("222"));
  EXPECT_EQ(saved, QStringLiteral("222,111,333"));
  saved = UpdatedSavedUserIds(saved, listed, QStringLiteral("444"));
  EXPECT_EQ(saved, QStringLiteral("444,222,111,333"));
  // The first entry stays; an id that is no number is not saved.
  EXPECT_EQ(UpdatedSavedUserIds(QStringLiteral("111,222"), {"111", "222"}, QStringLiteral("111")),
            QStringLiteral("111,222"));
  // A login id that is not a number leaves the saved text untouched.
  EXPECT_EQ(UpdatedSavedUserIds(QStringLiteral("111"), {"111"}, QStringLiteral("abc")), QStringLiteral("111"));
  // After "清除记录" the list is "0"; the next login starts it again.
  EXPECT_EQ(SavedUserIds(UpdatedSavedUserIds(QStringLiteral("0"), {}, QStringLiteral("10001"))), QStringList{"10001"});
}

// Blanks around the digits are trimmed, and 0 means refused. The largest accepted value,
// 4294967295, is compared as unsigned 32-bit.
TEST(TypedUserId, DigitsOnlyAndWithinTheIdRange) {
  EXPECT_EQ(TypedUserId(QStringLiteral("10001")), 10001);
  EXPECT_EQ(TypedUserId(QStringLiteral(" 42 ")), 42);
  EXPECT_EQ(TypedUserId(QStringLiteral("abc")), 0);
  EXPECT_EQ(TypedUserId(QStringLiteral("12a")), 0);
  EXPECT_EQ(TypedUserId(QStringLiteral("-5")), 0);
  EXPECT_EQ(TypedUserId(QStringLiteral("12345678901")), 0);  // 11 digits
  // Ten digits, yet above 4294967295, so it is refused like the 11-digit case.
  EXPECT_EQ(TypedUserId(QStringLiteral("9999999999")), 0);   // above 32 bits
  EXPECT_EQ(static_cast<std::uint32_t>(TypedUserId(QStringLiteral("4294967295"))), 4294967295u);
}

TEST(HallLinks, GroupLinksSwitchTheRoomListOrStartAGame) {
  // %5B decodes to "[", so the path carries the group between three opening and three closing
  // brackets.
  auto c = ParseGroupLink(QStringLiteral("http://127.0.0.1:8088/%5B%5B%5B12%5D%5D%5D"));
  EXPECT_EQ(c.kind, GroupLinkCommand::Group);
  EXPECT_EQ(c.group, QStringLiteral("12"));
  EXPECT_EQ(GroupRoomListUrl(QStringLiteral("http://h/room"), c.group),
            QStringLiteral("http://h/room?GroupID=12&page=1"));
  // A "game|" prefix inside the brackets makes a game command whose program is the text after the
  // bar.
  c = ParseGroupLink(QStringLiteral("http://h/[[[game|Rotora]]]"));
  EXPECT_EQ(c.kind, GroupLinkCommand::Game);
  EXPECT_EQ(c.program, QStringLiteral("Rotora"));
  EXPECT_EQ(ParseGroupLink(QStringLiteral("http://h/hall")).kind, GroupLinkCommand::None);
  // A group text is put into the address encoded, never as raw query text.
  c = ParseGroupLink(QStringLiteral("http://h/[[[1&x=2]]]"));
  // The "&" and "=" of the group are percent-encoded, so they add no query fields of their own.
  EXPECT_EQ(GroupRoomListUrl(QStringLiteral("http://h/room"), c.group),
            QStringLiteral("http://h/room?GroupID=1%26x%3D2&page=1"));
}

TEST(HallLinks, RoomLinksNameTheRoomBetweenTheUnderscores) {
  struct Case {
    const char* address;
    bool cancelled;
    std::optional<int> room;
  };
  // Any bracketed link is cancelled. A GO link yields the number between its first two
  // underscores, or -1 when that part is missing or not a number. A bracketed link that is not GO
  // yields no room.
  const Case cases[] = {
      {"http://h/%5B%5B%5BGO_x_305_y%5D%5D%5D", true, 305},
      {"http://h/[[[GO_x_305_y]]]", true, 305},
      {"http://h/[[[GO_305]]]", true, -1},
      {"http://h/[[[GO_x_abc_y]]]", true, -1},
      {"http://h/[[[12]]]", true, std::nullopt},  // cancelled, no room
      {"http://h/room?GroupID=1", false, std::nullopt},
  };
  for (const auto& c : cases) {
    const auto command = ParseRoomLink(QString::fromLatin1(c.address));
    EXPECT_EQ(command.has_value(), c.cancelled) << c.address;
    if (command) {
      EXPECT_EQ(command->roomId, c.room) << c.address;
    }
  }
}

TEST(GameStart, TheParameterTextReachesTheProgramAsTwoArguments) {
  // The token is id|password|address, repeated once after a blank.
  const QString text = wheel::RotoraParameterText(10001, QStringLiteral("123456"), 16777343u);
  EXPECT_EQ(text, QStringLiteral("10001|123456|16777343 10001|123456|16777343"));
  EXPECT_EQ(wheel::SplitCommandLine(text), (QStringList{"10001|123456|16777343", "10001|123456|16777343"}));
  // The same token twice even with an empty password.
  EXPECT_EQ(wheel::SplitCommandLine(wheel::RotoraParameterText(5, QString(), 0)), (QStringList{"5||0", "5||0"}));
  // The Windows rules: blanks split, quotes group, backslashes escape only quotes.
  EXPECT_EQ(wheel::SplitCommandLine(QStringLiteral("a  \"b c\" d\\\"e f\\\\g")),
            (QStringList{"a", "b c", "d\"e", "f\\\\g"}));
  // A pair of quotes yields an empty argument rather than nothing.
  EXPECT_EQ(wheel::SplitCommandLine(QStringLiteral("\"\" x")), (QStringList{"", "x"}));
}

TEST(GameStart, OnlyAPlainProgramNameOfTheProgramFolderIsStarted) {
  QTemporaryDir dir;
  const QString app = dir.path() + QLatin1Char('/');
  QFile program(app + QStringLiteral("Rotora"));
  ASSERT_TRUE(program.open(QIODevice::WriteOnly));
  program.write("#!/bin/sh\n");
  program.close();
  program.setPermissions(program.permissions() | QFile::ExeOwner);
  QFile data(app + QStringLiteral("notes.txt"));
  ASSERT_TRUE(data.open(QIODevice::WriteOnly));
  data.close();
  QDir(dir.path()).mkpath(QStringLiteral("sub"));
  // This link sits in the folder and leads to an executable, yet it is refused below.
  QFile::link(QStringLiteral("/bin/sh"), app + QStringLiteral("outside"));

  EXPECT_EQ(GameProgramPath(app, QStringLiteral("Rotora")), app + QStringLiteral("Rotora"));
  // Only a plain name of an executable file directly in the folder passes. Paths, drive or
  // backslash forms, other names, files that are not executable, hidden names, missing files,
  // links and folders all give an empty path.
  for (const char* refused : {"", "../Rotora", "/bin/sh", "sub/Rotora", "Rotora.exe", "notes.txt", ".hidden", "missing",
                              "outside", "sub", "C:Rotora", "..\\Rotora"})
    EXPECT_TRUE(GameProgramPath(app, QString::fromLatin1(refused)).isEmpty()) << refused;
}

// A second add of the same room is ignored, and removing an id that is not listed changes nothing.
// A new manager over the same file lists the rooms again in order, with the id in UserRole.
TEST(Favorites, ARoomIsListedOnceAndTheListSurvivesTheHall) {
  testing::EnsureApp();
  QTemporaryDir dir;
  const QString file = dir.path() + QStringLiteral("/Config/Rooms.dat");
  {
    QListWidget list;
    TRoomSaveMng favorites(&list, file, QString());
    favorites.AddRoom(301, QStringLiteral("欢乐大厅"));
    favorites.AddRoom(301, QStringLiteral("欢乐大厅"));
    favorites.AddRoom(305, QStringLiteral("一个名字很长很长很长很长很长很长很长很长很长很长的房间"));
    EXPECT_EQ(list.count(), 2);
    favorites.RemoveRoom(999);
    EXPECT_EQ(list.count(), 2);
  }
  QListWidget list;
  TRoomSaveMng again(&list, file, QString());
  ASSERT_EQ(list.count(), 2);
  EXPECT_EQ(list.item(0)->data(Qt::UserRole).toInt(), 301);
  EXPECT_EQ(list.item(0)->text(), QStringLiteral("欢乐大厅"));
  // The long name is cut to 50 GBK bytes, 25 characters of 2 bytes, which take at most 75 bytes in
  // UTF-8.
  EXPECT_LE(list.item(1)->text().toStdString().size(), 75u);  // 25 characters of 50 GBK bytes
  again.RemoveRoom(301);
  EXPECT_EQ(list.count(), 1);
}

// Each check returns the first failing message, or an empty text when all pass. A blank nick name
// counts as empty. The e-mail check runs before the repeat check: "ab.c" fails on the e-mail
// though the passwords differ, while ".a@b" passes it and reaches the repeat check.
TEST(DialogChecks, RegistrationAndPasswordChangeInTheirOrder) {
  EXPECT_EQ(
      TfrmRegForm::CheckFields(QStringLiteral(" "), QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("a@b.c")),
      QStringLiteral("昵称和密码不能为空"));
  EXPECT_EQ(
      TfrmRegForm::CheckFields(QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("ab.c")),
      QStringLiteral("请输入你真实的邮箱地址"));
  EXPECT_EQ(
      TfrmRegForm::CheckFields(QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("q"), QStringLiteral(".a@b")),
      QStringLiteral("重复密码不一致"));
  EXPECT_EQ(
      TfrmRegForm::CheckFields(QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("p"), QStringLiteral("a@b.c")),
      QString());
  // Blanks alone count as an empty password before the two entries are compared.
  EXPECT_EQ(TfrmChangePassForm::CheckFields(QStringLiteral("old"), QStringLiteral("  "), QStringLiteral("  ")),
            QStringLiteral("密码不能为空"));
  EXPECT_EQ(TfrmChangePassForm::CheckFields(QStringLiteral("old"), QStringLiteral("a"), QStringLiteral("b")),
            QStringLiteral("重复密码不一致"));
  EXPECT_EQ(TfrmChangePassForm::CheckFields(QStringLiteral("old"), QStringLiteral("a"), QStringLiteral("a")),
            QString());
}

TEST(LoginTime, DayCountsAsYearMonthDayAndTime) {
  // The whole part counts days and the fraction is the time of day. Day 1 is 1899-12-31, so 1.25
  // gives 06:00 that day.
  EXPECT_EQ(TfrmSetForm::FormatLoginTime(45000.5), QStringLiteral("23-03-15 12:00:00"));
  EXPECT_EQ(TfrmSetForm::FormatLoginTime(1.25), QStringLiteral("99-12-31 06:00:00"));
  // Zero and values out of date range both give an empty text.
  EXPECT_EQ(TfrmSetForm::FormatLoginTime(0), QString()) << "no previous login";
  EXPECT_EQ(TfrmSetForm::FormatLoginTime(1e300), QString()) << "a wild value from the network shows nothing";
}

TEST(Updater, StartedOnlyWithoutParametersAndWhenPresent) {
  testing::ClientFolder folder;
  // Nothing named update exists yet, so nothing starts.
  EXPECT_FALSE(StartUpdater({}, folder.Path())) << "no updater beside the program";
  QFile updater(folder.Path() + QStringLiteral("update"));
  ASSERT_TRUE(updater.open(QIODevice::WriteOnly));
  updater.close();
  updater.setPermissions(updater.permissions() | QFile::ExeOwner);
  // With any parameter the updater is not started even though it is present. The recording folder
  // shows that nothing was launched.
  EXPECT_FALSE(StartUpdater({QStringLiteral("-x")}, folder.Path()));
  EXPECT_TRUE(folder.started.empty());
  EXPECT_TRUE(StartUpdater({}, folder.Path()));
  ASSERT_EQ(folder.started.size(), 1u);
  // The updater runs from the program folder, with that folder as its working directory.
  EXPECT_EQ(folder.started[0].program, folder.Path() + QStringLiteral("update"));
  EXPECT_EQ(folder.started[0].workDir, folder.Path());
}

}  // namespace
}  // namespace orv::shell
