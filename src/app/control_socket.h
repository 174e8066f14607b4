#pragma once
// The acceptance tests' way into the running program: with ORV_TEST_CONTROL
// naming a socket path, the client listens there (user-only) for one JSON
// request per line and answers each with one JSON line. A request acts on the
// windows as a user would (click a button, type into a box, answer a question
// box) or reads what they show (texts, the room and balances, a chat view, a
// video window's picture). Nothing listens without the variable.
//
// Requests ("op" and its fields):
//   windows                       the visible top-level windows
//   modal                         the question or message box in front, if any
//   answer  button                clicks that button of the box in front
//   find    name                  a widget's or action's class, text, state
//   click   name                  clicks it (button, action, or a mouse click)
//   set     name text             types into it (line edit, combo, text box, check box)
//   key     name key             sends Return, Enter or Escape to it
//   select  name text [double]    presses (or double-clicks) the first row of a list or
//                                 tree showing that text
//   grab    name file             saves what the widget shows as a PNG
//   picture name                  a summary of what it shows (for video windows)
//   quit                          ends the program
//   state                         the hall, the room and the balances
//   view    which                 the room's "public" or "private" chat as text
// `name` is an objectName, optionally behind the objectName of an ancestor
// ("TfrmLoginForm/btnLogin"); visible widgets are preferred.
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

namespace orv::app {

class ClientApplication;

class ControlSocket final : public QObject {
 public:
  // Listens at `path` (a stale socket there is replaced).
  ControlSocket(ClientApplication& client, const QString& path, QObject* parent = nullptr);
  ~ControlSocket() override;
  bool Listening() const;

  // The control socket the environment asks for, or null.
  static std::unique_ptr<ControlSocket> FromEnvironment(ClientApplication& client);

  using Reply = std::function<void(const QJsonObject&)>;
  // Handles one request; the reply may come later (chat views are read
  // asynchronously). Public for the unit tests of the requests.
  void Handle(const QJsonObject& request, const Reply& reply);

 private:
  void OnConnection();
  void OnReadable(QLocalSocket* socket);

  ClientApplication& client_;
  QLocalServer* server_;
};

}  // namespace orv::app
