// The client's log file: bounded by rotation, one record a line, secrets
// hidden, message boxes written.
#include "foundation/client_log.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "support/scoped_environment.h"
#include "support/test_app.h"

namespace orv::foundation {
namespace {

// Returns an empty string when the file cannot be opened, so a missing log makes the content
// checks fail instead of crashing.
QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

TEST(ClientLog, RotatesAtItsSizeAndKeepsOnlyItsOldFiles) {
  QTemporaryDir dir;
  // 200 short lines against a 400-byte file size force several rotations. The file list expects
  // the current file plus exactly two older ones.
  ClientLog log(dir.path(), ClientLogLimits{400, 2, 100});
  ASSERT_TRUE(log.IsOpen());
  for (int i = 0; i < 200; ++i) log.Write(QStringLiteral("test"), QStringLiteral("line %1").arg(i));
  const QStringList files = QDir(dir.path()).entryList(QDir::Files, QDir::Name);
  EXPECT_EQ(files, (QStringList{QStringLiteral("orvella-client.log"), QStringLiteral("orvella-client.log.1"),
                                QStringLiteral("orvella-client.log.2")}));
  // The 200-byte slack lets a file end somewhat past the 400-byte limit before it is rotated.
  for (const QString& f : files) EXPECT_LT(QFileInfo(dir.filePath(f)).size(), 400 + 200) << f.toStdString();
  EXPECT_TRUE(ReadAll(log.FilePath() + QStringLiteral(".1")).contains(QStringLiteral("line 1")));
  // Only two old files are kept, so after 200 lines the earliest lines are gone from every file.
  EXPECT_FALSE(ReadAll(log.FilePath() + QStringLiteral(".2")).contains(QStringLiteral("line 0\n")))
      << "the oldest lines are gone";
  // Neither the group nor others may read the log.
  EXPECT_EQ(QFileInfo(log.FilePath()).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
}

TEST(ClientLog, OneRecordALineCutToLength) {
  QTemporaryDir dir;
  ClientLog log(dir.path(), ClientLogLimits{1 << 20, 1, 30});
  // Embedded newlines and carriage returns become spaces, so one Write stays one line and message
  // text cannot start a record of its own.
  log.Write(QStringLiteral("net"), QStringLiteral("first\nforged 00:00 line\r"));
  log.Write(QStringLiteral("net"), QString(500, QLatin1Char('x')));
  const QStringList lines = ReadAll(log.FilePath()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(lines[0].endsWith(QStringLiteral("net: first forged 00:00 line "))) << lines[0].toStdString();
  // With a 30-character cut, the 500 x's end as 30 x's followed by a space and an ellipsis.
  EXPECT_TRUE(lines[1].endsWith(QString(30, QLatin1Char('x')) + QStringLiteral(" …")));
}

TEST(ClientLog, RedactsWhatLooksLikeASecret) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"GET /login?uid=10001&pwd=abc123&x=1", "GET /login?uid=10001&pwd=***&x=1"},
      {"password: hunter2 rest", "password: *** rest"},
      {"{\"sessionKey\":\"998877\"}", "{\"sessionKey\":\"***\"}"},
      {"SessionKey=42, next", "SessionKey=***, next"},
      {"token = abc", "token = ***"},
      {"connection to 127.0.0.1:6211 lost", "connection to 127.0.0.1:6211 lost"},
  };
  // In each case only the value after a secret-looking key (pwd, password, sessionKey, SessionKey,
  // token) is replaced. Separators and the text that follows are kept, and an address with a port
  // is left alone.
  for (const auto& c : cases) EXPECT_EQ(RedactSecrets(QString::fromUtf8(c.in)).toStdString(), c.out);
  // A non-ASCII key is redacted the same way, up to the next space.
  EXPECT_EQ(RedactSecrets(QStringLiteral("密码=秘密值 ok")), QStringLiteral("密码=*** ok"));
}

TEST(ClientLog, MessageBoxesAndQtWarningsReachTheInstalledLog) {
  orv::testing::EnsureApp();
  QTemporaryDir dir;
  ClientLog log(dir.path());
  // While installed, the log receives message-box records and Qt warnings. Installing nullptr
  // stops this, so the event logged afterwards must not appear.
  InstallClientLog(&log);
  struct Inner final : MessageBoxes {
    int shown = 0;
    void show(const QString&, const QString&, BoxIcon) override { ++shown; }
  } inner;
  // LoggingMessageBoxes must still show the box through the inner implementation exactly once,
  // besides writing a box record.
  LoggingMessageBoxes boxes(inner);
  boxes.show(QStringLiteral("错误"), QStringLiteral("连接服务器失败"), BoxIcon::Error);
  qWarning("engine stopped: no device");
  InstallClientLog(nullptr);
  LogEvent(QStringLiteral("after"), QStringLiteral("not written"));
  EXPECT_EQ(inner.shown, 1);
  const QString text = ReadAll(log.FilePath());
  EXPECT_TRUE(text.contains(QStringLiteral("box: error \"错误\": 连接服务器失败"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("qt: engine stopped: no device")));
  EXPECT_FALSE(text.contains(QStringLiteral("not written")));
}

TEST(ClientLog, TheStateFolderFollowsXdgStateHome) {
  // Restores the variable's earlier value when the test ends.
  const orv::testing::ScopedEnvironmentVariable restored("XDG_STATE_HOME");
  qputenv("XDG_STATE_HOME", "/tmp/state-test");
  EXPECT_EQ(ClientStateFolder(), QStringLiteral("/tmp/state-test/Orvella"));
  // A relative XDG_STATE_HOME is ignored in favour of the default under the home folder, as the
  // XDG base directory rules treat relative paths as invalid.
  qputenv("XDG_STATE_HOME", "relative/path");
  EXPECT_EQ(ClientStateFolder(), QDir::homePath() + QStringLiteral("/.local/state/Orvella"));
}

}  // namespace
}  // namespace orv::foundation
