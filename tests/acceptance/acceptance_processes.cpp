/*
 * Runs the server and client programs as child processes and drives each client over its control
 * socket, one compact JSON line per request and one line per answer. ServerProcess::Start restarts
 * the server and waits for its listening line in the merged output; Stop ends it with SIGTERM,
 * then a kill. ClientProcess::Start builds the client's folders and program copy with a Global.ini
 * pointing at RunAddress(), launches the program with XDG folders inside its own folder, and then
 * needs Reconnect to succeed. Ask only works while the socket is connected, and every wait polls
 * through PollUntil because nothing here runs an event loop.
 */
#include "acceptance/acceptance_processes.h"

#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLocalSocket>
#include <QProcessEnvironment>
#include <QThread>

namespace orv::acceptance {
namespace {

// Sleep between two checks of a PollUntil condition; a wait can overrun its limit by up to this
// much plus the time of one check.
constexpr int kPollMs = 50;

QString ServerBinary() { return QStringLiteral(ORV_SERVER_BIN); }
QString DeployDir() { return QStringLiteral(ORV_DEPLOY_DIR); }

QString ReadAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace

// The condition is checked before the deadline, so one that already holds returns true even with a
// limit of 0.
bool PollUntil(const std::function<bool()>& done, int limitMs) {
  QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(kPollMs);
  }
  return true;
}

QString RunAddress() {
  // The process id spelled out in the address (ids stay below 2^22): tests
  // running at the same time never share one, and none is 127.0.x.y.
  const auto pid = static_cast<unsigned>(::getpid());
  return QStringLiteral("127.%1.%2.%3").arg(32 + ((pid >> 16) & 0x3F)).arg((pid >> 8) & 0xFF).arg(pid & 0xFF);
}

// The server.

ServerProcess::ServerProcess(QString folder) : folder_(std::move(folder)) {}

ServerProcess::~ServerProcess() { Stop(); }

bool ServerProcess::Start() {
  Stop();
  process_ = std::make_unique<QProcess>();
  // Merged channels, so the listening line is found whichever stream the server writes it to.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->start(ServerBinary(),
                  {QStringLiteral("--db"), folder_ + QStringLiteral("/server.db"), QStringLiteral("--address"),
                   RunAddress(), QStringLiteral("--pwhash"), QStringLiteral("min")});
  // On failure process_ stays set, so Stop and the destructor still clean it up.
  if (!process_->waitForStarted(10000)) return false;
  QDeadlineTimer deadline(30000);
  while (!output_.contains(QStringLiteral("orvella-server listening:"))) {
    // Gives up after 30 s, or at once if the server already exited.
    if (deadline.hasExpired() || process_->state() != QProcess::Running) return false;
    if (process_->waitForReadyRead(1000)) output_ += QString::fromUtf8(process_->readAll());
  }
  // The list of ports follows the line; it is complete once "web" or the last line came.
  process_->waitForReadyRead(500);
  output_ += QString::fromUtf8(process_->readAll());
  return true;
}

void ServerProcess::Stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    // SIGTERM first; kill only if the server has not ended after 10 s, and the second wait reaps
    // it.
    process_->terminate();
    if (!process_->waitForFinished(10000)) process_->kill();
    process_->waitForFinished(5000);
  }
  // Collects what is still buffered before the QProcess goes, so Output() shows it after Stop.
  output_ += QString::fromUtf8(process_->readAll());
  process_.reset();
}

bool ServerProcess::Running() {
  return process_ && process_->state() != QProcess::NotRunning && !process_->waitForFinished(1);
}

// A client.

ClientProcess::ClientProcess(const QString& root, const QString& name, QStringList arguments)
    : root_(root), folder_(root + QLatin1Char('/') + name), arguments_(std::move(arguments)) {
  // Start builds this folder only when it is absent, so a restarted client reuses the copy and its
  // rewritten Global.ini.
  programDir_ = folder_ + QStringLiteral("/program");
}

ClientProcess::~ClientProcess() { Quit(); }

bool ClientProcess::Start() {
  QDir().mkpath(folder_);
  for (const char* sub : {"config", "state", "data", "runtime"}) QDir(folder_).mkpath(QLatin1String(sub));
  // Owner-only access for the runtime folder, which holds the control socket.
  QFile::setPermissions(folder_ + QStringLiteral("/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (!QDir(programDir_).exists()) {
    // The build's program folder, linked file by file; its configuration
    // copied and pointed at this run's server.
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-al"), DeployDir(), programDir_}) != 0) return false;
    // Config and dat are hard links after "cp -al"; removing them keeps edits from writing through
    // into the build's own files.
    QDir(programDir_ + QStringLiteral("/Config")).removeRecursively();
    QDir(programDir_ + QStringLiteral("/dat")).removeRecursively();
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), DeployDir() + QStringLiteral("/Config"),
                                                 programDir_ + QStringLiteral("/Config")}) != 0)
      return false;
    QFile ini(programDir_ + QStringLiteral("/Config/Global.ini"));
    if (!ini.open(QIODevice::ReadOnly)) return false;
    QByteArray text = ini.readAll();
    ini.close();
    // GBK's second bytes are never digits or dots: the address is replaced byte for byte.
    text.replace("127.0.0.1", RunAddress().toLatin1());
    // Removing, then writing, yields a new file rather than altering a linked one; a short write
    // counts as failure.
    if (!ini.remove() || !ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size()) return false;
  }
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_ + QStringLiteral("/config"));
  env.insert(QStringLiteral("XDG_STATE_HOME"), folder_ + QStringLiteral("/state"));
  env.insert(QStringLiteral("XDG_DATA_HOME"), folder_ + QStringLiteral("/data"));
  env.insert(QStringLiteral("XDG_RUNTIME_DIR"), folder_ + QStringLiteral("/runtime"));
  // The same path Reconnect connects to.
  env.insert(QStringLiteral("ORV_TEST_CONTROL"), folder_ + QStringLiteral("/runtime/control"));
  // Without a display the windows are drawn offscreen.
  if (!env.contains(QStringLiteral("DISPLAY")))
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  process_ = std::make_unique<QProcess>();
  process_->setProcessEnvironment(env);
  // Appending keeps the output of earlier runs in the same folder; Output() reads stderr.txt.
  process_->setStandardOutputFile(folder_ + QStringLiteral("/stdout.txt"), QIODevice::Append);
  process_->setStandardErrorFile(folder_ + QStringLiteral("/stderr.txt"), QIODevice::Append);
  process_->start(programDir_ + QStringLiteral("/OrvellaClient"), arguments_);
  if (!process_->waitForStarted(10000)) return false;
  // Start succeeds only once the control socket connects.
  return Reconnect();
}

bool ClientProcess::Reconnect(int limitMs) {
  // A new socket on every call; any earlier connection is dropped.
  socket_ = std::make_unique<QLocalSocket>();
  const QString path = folder_ + QStringLiteral("/runtime/control");
  return PollUntil(
             [&] {
               // A crash ends the wait early, but the state check below then makes the result
               // false; a normal exit keeps polling, since a successor may take the path.
               if (process_ && process_->state() == QProcess::NotRunning &&
                   process_->exitStatus() == QProcess::CrashExit)
                 return true;  // gave up: it crashed
               socket_->connectToServer(path);
               return socket_->waitForConnected(200);
             },
             limitMs) &&
         socket_->state() == QLocalSocket::ConnectedState;
}

void ClientProcess::Quit() {
  if (socket_ && socket_->state() == QLocalSocket::ConnectedState) {
    // Ask waits for the program's answer to the quit request before disconnecting.
    Ask({{"op", "quit"}});
    socket_->disconnectFromServer();
  }
  socket_.reset();
  if (!process_) return;
  // Up to 15 s for the program to end by itself, then a kill.
  if (process_->state() != QProcess::NotRunning && !process_->waitForFinished(15000)) {
    process_->kill();
    process_->waitForFinished(5000);
  }
}

bool ClientProcess::Running() {
  // Without an event loop the process's end is noticed only inside a wait.
  return process_ && process_->state() != QProcess::NotRunning && !process_->waitForFinished(1);
}
// -1 when the program was never started.
int ClientProcess::ExitCode() const { return process_ ? process_->exitCode() : -1; }
QProcess::ExitStatus ClientProcess::ExitStatus() const {
  return process_ ? process_->exitStatus() : QProcess::NormalExit;
}

// Missing files add nothing, so the result may be empty.
QString ClientProcess::Output() const {
  return ReadAll(folder_ + QStringLiteral("/stderr.txt")) +
         ReadAll(folder_ + QStringLiteral("/state/Orvella/orvella-client.log"));
}

QJsonObject ClientProcess::Ask(const QJsonObject& request) {
  // An empty object makes the helpers' "ok" read as false.
  if (!socket_ || socket_->state() != QLocalSocket::ConnectedState) return {};
  // Compact JSON holds no newline, so the newline alone ends the request.
  socket_->write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
  socket_->flush();
  QDeadlineTimer deadline(20000);
  // Up to 20 s for one whole line; losing the connection ends the wait early.
  while (!socket_->canReadLine()) {
    if (deadline.hasExpired() || socket_->state() != QLocalSocket::ConnectedState) return {};
    socket_->waitForReadyRead(200);
  }
  // An answer that is not a JSON object gives an empty object.
  return QJsonDocument::fromJson(socket_->readLine()).object();
}

bool ClientProcess::Click(const QString& name) {
  // False when there was no answer or it lacks a true "ok".
  return Ask({{"op", "click"}, {"name", name}}).value(QStringLiteral("ok")).toBool();
}

bool ClientProcess::Set(const QString& name, const QString& text) {
  return Ask({{"op", "set"}, {"name", name}, {"text", text}}).value(QStringLiteral("ok")).toBool();
}

bool ClientProcess::Answer(const QString& button) {
  return Ask({{"op", "answer"}, {"button", button}}).value(QStringLiteral("ok")).toBool();
}

QString ClientProcess::View(const QString& which) {
  return Ask({{"op", "view"}, {"which", which}}).value(QStringLiteral("text")).toString();
}

bool ClientProcess::LogIn(const QString& user, const QString& password) {
  // The login button is usable once a server answered the probe.
  if (!PollUntil([&] { return Find(QStringLiteral("TfrmLoginForm/btnLogin")).value("enabled").toBool(); }, 30000))
    return false;
  // An empty user takes the guest button and sends no password.
  if (user.isEmpty()) {
    Click(QStringLiteral("TfrmLoginForm/btnGuest"));
  } else {
    Set(QStringLiteral("TfrmLoginForm/E_No"), user);
    Set(QStringLiteral("TfrmLoginForm/E_PassWord"), password);
    Click(QStringLiteral("TfrmLoginForm/btnLogin"));
  }
  // In the hall once the room list can be used (the right tables came).
  return PollUntil(
      [&] {
        // Both checks are needed: logged in alone does not yet mean the room list can be used.
        return State().value("loggedIn").toBool() &&
               Find(QStringLiteral("TfrmHallForm/pnlRoomList")).value("enabled").toBool();
      },
      30000);
}

bool ClientProcess::EnterRoom(int roomId) {
  // The tab's click result is ignored; failing to set the number or to press the button ends at
  // once.
  Click(QStringLiteral("TfrmHallForm/tab1"));
  if (!Set(QStringLiteral("TfrmHallForm/E_RoomID"), QString::number(roomId))) return false;
  if (!Click(QStringLiteral("TfrmHallForm/B_QGoRoom"))) return false;
  return PollUntil(
      [&] {
        const QJsonObject s = State();
        // The room number must match too, so being still in an earlier room does not count.
        return s.value("inRoom").toInt() == 1 && s.value("roomId").toInt() == roomId &&
               View(QStringLiteral("public")).contains(QStringLiteral("成功登陆房间"));
      },
      30000);
}

bool ClientProcess::SendChat(const QString& text) {
  // Nothing is sent when setting the text fails.
  return Set(QStringLiteral("frmbMainForm/E_Msg"), text) && Click(QStringLiteral("frmbMainForm/SendMsg"));
}

}  // namespace orv::acceptance
