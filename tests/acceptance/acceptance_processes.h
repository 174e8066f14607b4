#pragma once
// The programs as users run them, for the acceptance tests: the reference
// server `orvella-server` in its own process, and `OrvellaClient` processes,
// each with its own program folder (the build's, linked, with a "Global.ini"
// pointing at the server), its own settings, state and runtime folders, and
// the control socket through which the test uses its windows.
//
// Every run takes its own loopback address (127.x.y.z), so the fixed ports of
// the hall (6201), the IM (12001) and the game (18001) never meet those of
// another test running at the same time.
#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class QLocalSocket;

namespace orv::acceptance {

// Polls `done` until it holds or `limitMs` ran out; the programs are other
// processes, so there is no event of theirs to wait on here.
bool PollUntil(const std::function<bool()>& done, int limitMs = 20000);

// A loopback address of this test run, as dotted text.
QString RunAddress();

class ServerProcess {
 public:
  // The database lives in `folder`; it survives Stop() and Start().
  explicit ServerProcess(QString folder);
  ~ServerProcess();
  bool Start();
  // SIGTERM and wait: the server stops cleanly.
  void Stop();
  bool Running();
  QString Output() const { return output_; }

 private:
  QString folder_;
  std::unique_ptr<QProcess> process_;
  QString output_;
};

class ClientProcess {
 public:
  // `name` names the client's folders inside `root`; `arguments` go to the program.
  ClientProcess(const QString& root, const QString& name, QStringList arguments = {"--test-devices"});
  ~ClientProcess();
  bool Start();
  // Asks the program to end and waits; kills it when it does not.
  void Quit();
  bool Running();
  int ExitCode() const;
  QProcess::ExitStatus ExitStatus() const;
  // What the program wrote to standard error and its log, for a failure message.
  QString Output() const;

  // One request of the control socket and its answer (an "error" member when
  // it failed; empty when the program did not answer).
  QJsonObject Ask(const QJsonObject& request);
  // The socket again (a successor program listens at the same path).
  bool Reconnect(int limitMs = 30000);

  // Conveniences over Ask.
  QJsonObject State() { return Ask({{"op", "state"}}); }
  QJsonObject Find(const QString& name) { return Ask({{"op", "find"}, {"name", name}}); }
  bool Click(const QString& name);
  bool Set(const QString& name, const QString& text);
  // The box in front (texts and buttons), empty when none.
  QJsonObject Box() { return Ask({{"op", "modal"}}); }
  bool Answer(const QString& button);
  // The room's public or private chat as text; empty while it is being written.
  QString View(const QString& which);

  // Logs in as `user` (empty: as a guest) and waits for the hall.
  bool LogIn(const QString& user, const QString& password);
  // Types the room's number into the hall and enters it; waits for the room's welcome.
  bool EnterRoom(int roomId);
  bool SendChat(const QString& text);

  QString Folder() const { return folder_; }

 private:
  QString root_;
  QString folder_;      // this client's own folders
  QString programDir_;  // its program folder
  QStringList arguments_;
  std::unique_ptr<QProcess> process_;
  std::unique_ptr<QLocalSocket> socket_;
};

}  // namespace orv::acceptance
