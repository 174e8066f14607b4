#pragma once
// What the shell's tests share: the application object, a program folder
// with its own "Global.ini", boxes that record instead of asking, and a
// scripted peer that stands in for the servers behind a packet client.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "foundation/host_resolver.h"
#include "foundation/message_boxes.h"
#include "shell/shell_env.h"
#include "shell/skin_dialogs.h"
#include "shell/web_view.h"
#include "support/fake_packet_client.h"
#include "support/find_child.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"
#include "transport/packet_client.h"
#include "wire/bytes.h"
#include "wire/record.h"

namespace orv::shell::testing {

using ::orv::testing::EnsureApp;
using ::orv::testing::FakePacketClient;
using ::orv::testing::FindChild;
using ::orv::testing::RecordingBoxes;
using ::orv::testing::RunUntil;
using ::orv::testing::SentRecord;

inline std::uint32_t Address(const char* dotted) { return inet_addr(dotted); }

class DottedResolver final : public foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString& host) override { return inet_addr(host.toLatin1().constData()); }
};

// Skinned questions answered by the test.
class ScriptedDialogs final : public SkinDialogs {
 public:
  ScriptedDialogs() { previous_ = setSkinDialogs(this); }
  ~ScriptedDialogs() override { setSkinDialogs(previous_); }
  bool confirm(QWidget*, const QString&, const QString& text) override {
    questions << text;
    return confirmAnswer;
  }
  bool input(QWidget*, const QString& caption, const QString& prompt, QString& value, bool) override {
    inputs << caption + QLatin1Char('|') + prompt;
    if (!nextInputs.isEmpty()) {
      value = nextInputs.takeFirst();
      return true;
    }
    if (!inputAnswer) return false;
    value = *inputAnswer;
    return true;
  }
  bool confirmAnswer = true;
  std::optional<QString> inputAnswer;
  QStringList nextInputs;  // typed at the first inputs, before `inputAnswer`
  QStringList questions;
  QStringList inputs;

 private:
  SkinDialogs* previous_;
};

// A program folder of the client with its "Global.ini" (servers 1 … n at
// 127.0.0.1 … 127.0.0.n unless given), its own per-user settings and data,
// and the shell's environment pointed at it. Restores the environment after.
class ClientFolder {
 public:
  explicit ClientFolder(const QString& globalIni = DefaultIni(1)) {
    EnsureApp();
    QDir root(dir_.path());
    root.mkpath(QStringLiteral("Config"));
    root.mkpath(QStringLiteral("face"));
    root.mkpath(QStringLiteral("settings"));
    QFile ini(root.filePath(QStringLiteral("Config/Global.ini")));
    if (ini.open(QIODevice::WriteOnly)) ini.write(globalIni.toUtf8());
    saved_ = shellEnv();
    ShellEnv& env = shellEnv();
    env = ShellEnv{};
    env.appDir = Path();
    env.dataDir = Path();
    env.places.configDir = root.filePath(QStringLiteral("Config"));
    env.places.skinDir = Path() + QStringLiteral("skin/");
    env.places.settingsDir = root.filePath(QStringLiteral("settings"));
    env.places.resolver = &resolver_;
    env.webViews = false;
    env.quitApplication = [this] { ++quits; };
    env.openUrl = [this](const QUrl& url) { opened << url; };
    env.startProgram = [this](const QString& program, const QStringList& args, const QString& workDir) {
      started.push_back({program, args, workDir});
      return true;
    };
  }
  ~ClientFolder() { shellEnv() = saved_; }

  static QString DefaultIni(int servers) {
    QString ini = QStringLiteral("[app]\nAppName=OrvellaShellTest\nIMServerHost=127.0.0.1\nGameServerHost=127.0.0.1\n");
    for (int n = 1; n <= servers; ++n)
      ini += QStringLiteral(
                 "[server%1]\nHost=127.0.0.%1\nhall_url=http://127.0.0.1:1/hall\ngroup_url=http://127.0.0.1:1/group\n"
                 "room_url=http://127.0.0.1:1/room\npaihangbang_url=http://127.0.0.1:1/ranking\n"
                 "getloginpwd_url=http://127.0.0.1:1/password\n")
                 .arg(n);
    return ini;
  }
  QString Path() const { return dir_.path() + QLatin1Char('/'); }
  // Draws face n ("-2.bmp", 40 x 40) into the folder.
  void DrawFace(int n, QColor colour) const {
    QImage face(40, 40, QImage::Format_RGB32);
    face.fill(colour);
    face.save(Path() + QStringLiteral("face/%1-2.bmp").arg(n), "BMP");
  }

  struct Started {
    QString program;
    QStringList arguments;
    QString workDir;
  };
  int quits = 0;
  QList<QUrl> opened;
  std::vector<Started> started;

 private:
  QTemporaryDir dir_;
  DottedResolver resolver_;
  ShellEnv saved_;
};

}  // namespace orv::shell::testing
