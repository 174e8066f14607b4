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
#include "transport/packet_client.h"
#include "wire/bytes.h"
#include "wire/record.h"

namespace orv::shell::testing {

inline QApplication& EnsureApp() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "orv_shell_tests";
  static char* argv[] = {name, nullptr};
  // Every test program may show web views; the web engine wants this first.
  PrepareWebEngine();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  return *new QApplication(argc, argv);  // never destroyed: outlives every static
}

// Turns the event loop until `done` holds; false after `limitMs` (a safety
// net against a hang, not a timing check).
inline bool RunUntil(const std::function<bool()>& done, int limitMs = 20000) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents();
  }
  return true;
}

inline std::uint32_t Address(const char* dotted) { return inet_addr(dotted); }

class DottedResolver final : public foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString& host) override { return inet_addr(host.toLatin1().constData()); }
};

// Message boxes that record what the user would have been shown.
class RecordingBoxes final : public foundation::MessageBoxes {
 public:
  struct Box {
    QString caption;
    QString text;
    foundation::BoxIcon icon;
  };
  RecordingBoxes() { previous_ = foundation::setMessageBoxes(this); }
  ~RecordingBoxes() override { foundation::setMessageBoxes(previous_); }
  void show(const QString& caption, const QString& text, foundation::BoxIcon icon) override {
    boxes.push_back({caption, text, icon});
  }
  bool Shown(const QString& text) const {
    for (const auto& b : boxes)
      if (b.text == text) return true;
    return false;
  }
  std::vector<Box> boxes;

 private:
  foundation::MessageBoxes* previous_;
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
    if (!inputAnswer) return false;
    value = *inputAnswer;
    return true;
  }
  bool confirmAnswer = true;
  std::optional<QString> inputAnswer;
  QStringList questions;
  QStringList inputs;

 private:
  SkinDialogs* previous_;
};

// A packet client with scripted servers behind it: every record handed to
// Send is kept, and the responder may answer it; answers arrive on a later
// turn of the event loop, as from the network.
class ScriptedPeer final : public transport::IPacketClient {
 public:
  struct Sent {
    std::uint32_t address;
    std::uint16_t port;
    wire::Bytes record;
  };
  using Responder = std::function<void(ScriptedPeer& peer, const Sent& sent)>;

  void SetActive(int flag) override { active_ = flag != 0; }
  bool IsActive() const override { return active_; }
  void SetReceiveHandler(ReceiveHandler handler) override {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
  }
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t, const void* data,
                    std::int32_t length) override {
    if (!active_ || address == 0 || port == 0) return -1;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Sent sent{address, port, wire::Bytes(bytes, bytes + length)};
    {
      std::lock_guard lock(mutex_);
      sentRecords_.push_back(sent);
    }
    if (responder) {
      QMetaObject::invokeMethod(
          QCoreApplication::instance(), [this, sent, alive = std::weak_ptr<bool>(alive_)] {
            if (alive.lock() && responder) responder(*this, sent);
          },
          Qt::QueuedConnection);
    }
    return length;
  }
  // A record arriving from address:port.
  bool Deliver(std::uint32_t address, std::uint16_t port, const wire::Bytes& record) {
    ReceiveHandler handler;
    {
      std::lock_guard lock(mutex_);
      handler = handler_;
    }
    return handler && handler(address, port, record.data(), static_cast<std::int32_t>(record.size()));
  }
  template <class R>
  bool Answer(const Sent& to, const R& record) {
    return Deliver(to.address, to.port, wire::encode(record));
  }
  std::vector<Sent> SentWith(std::int32_t cmd) const {
    std::lock_guard lock(mutex_);
    std::vector<Sent> found;
    for (const auto& s : sentRecords_)
      if (wire::peekCmd(wire::view(s.record)) == cmd) found.push_back(s);
    return found;
  }

  Responder responder;

 private:
  mutable std::mutex mutex_;
  ReceiveHandler handler_;
  std::vector<Sent> sentRecords_;
  bool active_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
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
      ini += QStringLiteral("[server%1]\nHost=127.0.0.%1\nhall_url=http://127.0.0.1:1/hall\ngroup_url=http://127.0.0.1:1/group\n"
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
