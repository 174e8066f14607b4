/*
 * Serves the test control protocol over a local socket. The constructor listens, OnConnection
 * wires each new client, and OnReadable splits incoming bytes into lines, turning each into a
 * parsed object plus a Reply callback for Handle, which dispatches on "op". Requests that need no
 * widget (windows, modal, answer, quit, state, view) are answered first; every other op resolves
 * "name" through FindNamed and acts on that object. Actions that may start a modal loop are
 * queued, so their reply is written before the loop begins. The helpers only read or describe
 * widgets, except MouseClick, which sends synthetic events.
 */
#include "app/control_socket.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QPointer>
#include <QSet>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <algorithm>

#include "app/client_application.h"
#include "foundation/session_state.h"
#include "room/room_controller.h"
#include "room/room_user_lists.h"
#include "room/ui/chat_view.h"
#include "room/ui/room_window.h"
#include "shell/hall_window.h"

namespace orv::app {
namespace {

// A request line longer than this is not a request.
constexpr qint64 kMaxRequestBytes = 64 * 1024;

// Every failure reply has this single "error" key, so a client can tell failures from results that
// carry "ok" or data.
QJsonObject Error(const QString& text) { return QJsonObject{{QStringLiteral("error"), text}}; }

// Objects that are neither widgets nor actions count as shown, so they are not pushed behind
// visible ones when matches are sorted.
bool Shown(const QObject* o) {
  if (const auto* w = qobject_cast<const QWidget*>(o)) return w->isVisible();
  if (const auto* a = qobject_cast<const QAction*>(o)) return a->isVisible();
  return true;
}

// The object named `name` ("ancestor/name" narrows the search), visible ones first.
QObject* FindNamed(const QString& path) {
  // Example: "TfrmLoginForm/btnLogin" gives two parts. The first is looked up under all top-level
  // widgets, the second only under the objects found for the first. Empty segments are dropped, so
  // "a//b" acts as "a/b".
  const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return nullptr;
  QList<QObject*> scopes;
  for (QWidget* top : QApplication::topLevelWidgets()) scopes << top;
  for (int i = 0; i < parts.size(); ++i) {
    QList<QObject*> found;
    for (QObject* scope : scopes) {
      // A scope whose own name matches counts as a match, as do its descendants of that name,
      // since findChildren searches recursively.
      if (scope->objectName() == parts[i]) found << scope;
      found << scope->findChildren<QObject*>(parts[i]);
    }
    if (found.isEmpty()) return nullptr;
    // Visible matches move to the front and keep their relative order, so front() is the first
    // visible match, or the first hidden one when none is visible.
    std::stable_partition(found.begin(), found.end(), [](QObject* o) { return Shown(o); });
    // Only the last part returns an object; earlier parts become the scopes of the next search.
    if (i + 1 == parts.size()) return found.front();
    scopes = found;
  }
  return nullptr;
}

// Order matters: buttons, labels, edits, combos and text edits give their content before the
// general widget fallback to the window title.
QString TextOf(QObject* o) {
  if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->text();
  if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
  if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
  if (auto* t = qobject_cast<QTextEdit*>(o)) return t->toPlainText();
  if (auto* a = qobject_cast<QAction*>(o)) return a->text();
  if (auto* w = qobject_cast<QWidget*>(o)) return w->windowTitle();
  return {};
}

QJsonObject Describe(QObject* o) {
  // class, name and text are always present; visible and enabled come from either the widget or
  // the action, and checked from an action or a button.
  QJsonObject d{{QStringLiteral("class"), QString::fromLatin1(o->metaObject()->className())},
                {QStringLiteral("name"), o->objectName()},
                {QStringLiteral("text"), TextOf(o)}};
  if (auto* w = qobject_cast<QWidget*>(o)) {
    d[QStringLiteral("visible")] = w->isVisible();
    d[QStringLiteral("enabled")] = w->isEnabled();
  } else if (auto* a = qobject_cast<QAction*>(o)) {
    d[QStringLiteral("visible")] = a->isVisible();
    d[QStringLiteral("enabled")] = a->isEnabled();
    d[QStringLiteral("checked")] = a->isChecked();
  }
  // This runs after the widget branch, so a button gets "checked" next to its visible and enabled
  // flags.
  if (auto* b = qobject_cast<QAbstractButton*>(o)) d[QStringLiteral("checked")] = b->isChecked();
  if (auto* c = qobject_cast<QComboBox*>(o)) {
    QJsonArray items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    d[QStringLiteral("items")] = items;
  }
  return d;
}

void MouseClick(QWidget* w) {
  // The press and release land at the centre in local coordinates, e.g. (40, 12) for an 80 by 24
  // button, with the matching screen position for handlers that read it.
  const QPointF at(w->width() / 2.0, w->height() / 2.0);
  const QPointF global = w->mapToGlobal(at);
  QMouseEvent press(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers synchronously, so the widget's click handlers have run when this returns.
  QCoreApplication::sendEvent(w, &press);
  QCoreApplication::sendEvent(w, &release);
}

// The box or dialog in front: the modal one, else the newest visible dialog.
QWidget* BoxInFront() {
  // An active modal widget wins. Otherwise the result is the first visible modal QDialog among the
  // top-level widgets, in the order Qt lists them.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (top->isVisible() && qobject_cast<QDialog*>(top) && top->isModal()) return top;
  }
  return nullptr;
}

QJsonObject DescribeBox(QWidget* box) {
  QJsonArray texts;
  for (QLabel* l : box->findChildren<QLabel*>())
    if (l->isVisible() && !l->text().isEmpty()) texts << l->text();
  QJsonArray buttons;
  for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
    if (b->isVisible()) buttons << QString(b->text()).remove(QLatin1Char('&'));
  return QJsonObject{{QStringLiteral("title"), box->windowTitle()},
                     {QStringLiteral("class"), QString::fromLatin1(box->metaObject()->className())},
                     {QStringLiteral("texts"), texts},
                     {QStringLiteral("buttons"), buttons}};
}

// What a video window shows, summed up: its size, how many grey levels and
// colours appear, the mean brightness, the share of bright pixels (the dark
// idle picture has few, the test camera's rings about half), and a hash.
QJsonObject PictureSummary(QWidget* w) {
  // Converting to RGB32 gives a fixed 4 bytes per pixel, which the scan-line cast to QRgb relies
  // on.
  const QImage image = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
  QSet<int> greys;
  QSet<QRgb> colours;
  double sum = 0;
  int bright = 0;
  for (int y = 0; y < image.height(); ++y) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      const int grey = qGray(row[x]);
      greys.insert(grey);
      // The alpha byte is masked off, so only the colour itself counts towards distinct colours.
      colours.insert(row[x] & 0xFFFFFF);
      sum += grey;
      if (grey >= 128) ++bright;
    }
  }
  // Clamping to 1 keeps an empty grab from dividing by zero; mean and bright are then 0. For a 4
  // by 2 grab with 3 pixels of grey 128 or more, bright is 3/8 = 0.375.
  const int pixels = std::max(1, image.width() * image.height());
  // The hash covers the raw image bytes, alpha included, so two grabs hash alike only when their
  // pixel data match byte for byte.
  const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
  return QJsonObject{
      {QStringLiteral("width"), image.width()},
      {QStringLiteral("height"), image.height()},
      {QStringLiteral("greys"), greys.size()},
      {QStringLiteral("colours"), colours.size()},
      {QStringLiteral("mean"), sum / pixels},
      {QStringLiteral("bright"), static_cast<double>(bright) / pixels},
      {QStringLiteral("hash"), QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex())}};
}

// Chat views hand back HTML; the reply carries only its plain text.
QString PlainText(const QString& html) { return QTextDocumentFragment::fromHtml(html).toPlainText(); }

}  // namespace

ControlSocket::ControlSocket(ClientApplication& client, const QString& path, QObject* parent)
    : QObject(parent), client_(client), server_(new QLocalServer(this)) {
  // UserAccessOption restricts the socket to the current user.
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  // Removing a leftover socket at the path first lets listen succeed after an earlier run left it
  // behind.
  QLocalServer::removeServer(path);
  // If listening fails, no connection is ever accepted and Listening() reports false.
  if (!server_->listen(path)) return;
  connect(server_, &QLocalServer::newConnection, this, &ControlSocket::OnConnection);
}

ControlSocket::~ControlSocket() = default;

bool ControlSocket::Listening() const { return server_->isListening(); }

std::unique_ptr<ControlSocket> ControlSocket::FromEnvironment(ClientApplication& client) {
  // Without the variable nothing is created, so ordinary runs open no socket.
  const QString path = qEnvironmentVariable("ORV_TEST_CONTROL");
  if (path.isEmpty()) return nullptr;
  auto control = std::make_unique<ControlSocket>(client, path);
  // A socket that could not listen is discarded rather than handed back.
  if (!control->Listening()) return nullptr;
  return control;
}

void ControlSocket::OnConnection() {
  // All pending connections are taken in one pass, since one newConnection signal may stand for
  // several.
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    // Each socket is owned by the server and deleted once its client disconnects.
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
  }
}

void ControlSocket::OnReadable(QLocalSocket* socket) {
  // Only complete lines are handled; a partial request stays buffered until its newline arrives.
  while (socket->canReadLine()) {
    const QByteArray line = socket->readLine(kMaxRequestBytes);
    // The reply holds a weak pointer because a "view" answer can arrive after the client has gone
    // and the socket was deleted; such an answer is dropped.
    QPointer<QLocalSocket> guard(socket);
    const Reply reply = [guard](const QJsonObject& answer) {
      if (!guard) return;
      // Replies are compact JSON, one per line, so the client reads them line by line as it writes
      // requests.
      guard->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
      guard->flush();
    };
    const QJsonDocument doc = QJsonDocument::fromJson(line);
    // Arrays, scalars and unparsable text all get this error, and the loop goes on with the next
    // line.
    if (!doc.isObject()) {
      reply(Error(QStringLiteral("not a JSON object")));
      continue;
    }
    Handle(doc.object(), reply);
  }
  // A client that sends more than the limit without a newline is disconnected instead of being
  // buffered without end.
  if (socket->bytesAvailable() > kMaxRequestBytes) socket->disconnectFromServer();
}

void ControlSocket::Handle(const QJsonObject& request, const Reply& reply) {
  // Missing fields read as empty strings, so an op without "name" fails at FindNamed with "no "
  // followed by nothing.
  const QString op = request.value(QStringLiteral("op")).toString();
  const QString name = request.value(QStringLiteral("name")).toString();
  const QString text = request.value(QStringLiteral("text")).toString();

  if (op == QLatin1String("windows")) {
    QJsonArray windows;
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->isVisible()) windows << Describe(top);
    return reply(QJsonObject{{QStringLiteral("windows"), windows}});
  }
  if (op == QLatin1String("modal")) {
    QWidget* box = BoxInFront();
    // With no box in front the reply is an empty object rather than an error.
    return reply(box ? DescribeBox(box) : QJsonObject{});
  }
  if (op == QLatin1String("answer")) {
    QWidget* box = BoxInFront();
    if (!box) return reply(Error(QStringLiteral("no box")));
    const QString button = request.value(QStringLiteral("button")).toString();
    // A button matches by its exact text or by its text with '&' removed; the first visible match
    // is clicked.
    for (QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
      // "是(&Y)" is the "是(Y)" the user reads.
      if (b->isVisible() && (b->text() == button || QString(b->text()).remove(QLatin1Char('&')) == button)) {
        // Queued: the box's own event loop ends after this reply went out.
        QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        return reply(QJsonObject{{QStringLiteral("ok"), true}});
      }
    }
    return reply(Error(QStringLiteral("no button ") + button));
  }
  if (op == QLatin1String("quit")) {
    // Ends every event loop, a question box's too: the program ends as after "关闭".
    reply(QJsonObject{{QStringLiteral("ok"), true}});
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    return;
  }
  if (op == QLatin1String("state")) {
    QJsonObject state;
    shell::TfrmHallForm* hall = client_.Hall();
    // Before the hall exists the reply is an empty object, which differs from a state with
    // loggedIn false.
    if (!hall) return reply(state);
    auto& session = hall->Session();
    state[QStringLiteral("loggedIn")] = hall->LoggedIn();
    state[QStringLiteral("userId")] = static_cast<qint64>(session.GetUserId());
    state[QStringLiteral("gold")] = static_cast<qint64>(session.CurrentUser.Info.gold);
    state[QStringLiteral("score")] = static_cast<qint64>(session.CurrentUser.Info.score);
    state[QStringLiteral("inRoom")] = static_cast<int>(session.InRoom);
    state[QStringLiteral("roomId")] = static_cast<qint64>(session.GetRoomId());
    state[QStringLiteral("entering")] = hall->Entering();
    // roomWindow is true only when the hall's room window is the room form; userTab then carries
    // the caption of the user list's tab.
    if (auto* room = qobject_cast<room::TfrmbMainForm*>(hall->RoomWindow())) {
      state[QStringLiteral("roomWindow")] = true;
      state[QStringLiteral("userTab")] = room->Room().Lists().UserTabCaption();
    } else {
      state[QStringLiteral("roomWindow")] = false;
    }
    return reply(state);
  }
  if (op == QLatin1String("view")) {
    shell::TfrmHallForm* hall = client_.Hall();
    auto* room = hall ? qobject_cast<room::TfrmbMainForm*>(hall->RoomWindow()) : nullptr;
    if (!room) return reply(Error(QStringLiteral("no room window")));
    // Any value other than "private", or none at all, reads the public view.
    const bool isPrivate = request.value(QStringLiteral("which")).toString() == QLatin1String("private");
    room::TEwebView& view = isPrivate ? room->PrivateView() : room->PublicView();
    if (!view.Ready() || view.PendingCount() > 0) {
      // Not written yet: ask again later rather than read a half-filled view.
      return reply(QJsonObject{{QStringLiteral("pending"), true}});
    }
    // The reply comes from the callback, possibly after Handle has returned; the guarded Reply
    // copes with the socket being gone by then.
    view.ReadBody([reply](const QString& html) { reply(QJsonObject{{QStringLiteral("text"), PlainText(html)}}); });
    return;
  }

  // Every op below needs a target, so an unknown op with an unknown name gets "no ..." rather than
  // "unknown op".
  QObject* target = FindNamed(name);
  if (!target) return reply(Error(QStringLiteral("no ") + name));
  // Null for actions and other non-widget objects; the ops that need a widget check this.
  auto* widget = qobject_cast<QWidget*>(target);

  if (op == QLatin1String("find")) return reply(Describe(target));
  if (op == QLatin1String("click")) {
    // Clicks are queued so the "ok" reply goes out before any dialog the click opens starts its
    // own event loop. Buttons and actions use their own slots; other widgets get a synthetic press
    // and release at their centre.
    if (auto* b = qobject_cast<QAbstractButton*>(target)) {
      QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
    } else if (auto* a = qobject_cast<QAction*>(target)) {
      QMetaObject::invokeMethod(a, &QAction::trigger, Qt::QueuedConnection);
    } else if (widget) {
      // The widget may be gone when the queued call runs; the QPointer then reads null and nothing
      // is sent.
      QPointer<QWidget> w(widget);
      QMetaObject::invokeMethod(
          this,
          [w] {
            if (w) MouseClick(w);
          },
          Qt::QueuedConnection);
    }
    // A target that is neither a button, an action nor a widget is not clicked, and the reply is
    // still ok.
    return reply(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (op == QLatin1String("set")) {
    if (auto* e = qobject_cast<QLineEdit*>(target)) {
      e->setText(text);
    } else if (auto* c = qobject_cast<QComboBox*>(target)) {
      // An editable combo takes the text as typed; a non-editable one is set through
      // setCurrentText, which selects an item by its text.
      if (c->isEditable())
        c->setEditText(text);
      else
        c->setCurrentText(text);
    } else if (auto* t = qobject_cast<QTextEdit*>(target)) {
      t->setPlainText(text);
    } else if (auto* b = qobject_cast<QAbstractButton*>(target)) {
      // Only "1" or "true" checks the button; every other text, the empty one included, unchecks
      // it.
      b->setChecked(text == QLatin1String("1") || text == QLatin1String("true"));
    } else {
      return reply(Error(QStringLiteral("cannot type into ") + name));
    }
    return reply(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (op == QLatin1String("key")) {
    if (!widget) return reply(Error(QStringLiteral("not a widget")));
    const QString key = request.value(QStringLiteral("key")).toString();
    // "Escape" and "Enter" map to their own keys; any other or missing key name sends Return.
    const int code = key == QLatin1String("Escape")  ? Qt::Key_Escape
                     : key == QLatin1String("Enter") ? Qt::Key_Enter
                                                     : Qt::Key_Return;
    QPointer<QWidget> w(widget);
    QMetaObject::invokeMethod(
        this,
        [w, code] {
          // The press handler may close and delete the widget, hence the second check before the
          // release.
          if (!w) return;
          QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier);
          QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier);
          QCoreApplication::sendEvent(w, &press);
          if (w) QCoreApplication::sendEvent(w, &release);
        },
        Qt::QueuedConnection);
    return reply(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (op == QLatin1String("select")) {
    // A row of a list, chosen as a press of the mouse would; "double": a
    // double click. A tree is searched through its groups.
    const bool twice = request.value(QStringLiteral("double")).toBool();
    if (auto* tree = qobject_cast<QTreeWidget*>(target)) {
      // The first match containing the text in column 0 is taken, searching into child items as
      // well.
      const auto items = tree->findItems(text, Qt::MatchContains | Qt::MatchRecursive);
      if (items.isEmpty()) return reply(Error(QStringLiteral("no row ") + text));
      QTreeWidgetItem* item = items.front();
      tree->setCurrentItem(item);
      // The item is made current before the signal is emitted directly, so handlers already see it
      // selected, as after a real mouse press.
      if (twice)
        QMetaObject::invokeMethod(tree, "itemDoubleClicked", Qt::DirectConnection, Q_ARG(QTreeWidgetItem*, item),
                                  Q_ARG(int, 0));
      else
        QMetaObject::invokeMethod(tree, "itemPressed", Qt::DirectConnection, Q_ARG(QTreeWidgetItem*, item),
                                  Q_ARG(int, 0));
      return reply(QJsonObject{{QStringLiteral("ok"), true}});
    }
    auto* view = qobject_cast<QAbstractItemView*>(target);
    if (!view || !view->model()) return reply(Error(QStringLiteral("not a list")));
    QAbstractItemModel* model = view->model();
    // Only rows directly under the view's root are searched, in column 0; an empty text matches
    // the first row.
    for (int row = 0; row < model->rowCount(view->rootIndex()); ++row) {
      const QModelIndex index = model->index(row, 0, view->rootIndex());
      if (!index.data().toString().contains(text)) continue;
      view->setCurrentIndex(index);
      QMetaObject::invokeMethod(view, twice ? "doubleClicked" : "pressed", Qt::DirectConnection,
                                Q_ARG(QModelIndex, index));
      return reply(QJsonObject{{QStringLiteral("ok"), true}});
    }
    return reply(Error(QStringLiteral("no row ") + text));
  }
  if (op == QLatin1String("grab")) {
    if (!widget) return reply(Error(QStringLiteral("not a widget")));
    const QString file = request.value(QStringLiteral("file")).toString();
    // An empty file name and a failed save both answer "not saved".
    if (file.isEmpty() || !widget->grab().save(file, "PNG")) return reply(Error(QStringLiteral("not saved")));
    return reply(QJsonObject{{QStringLiteral("ok"), true}});
  }
  if (op == QLatin1String("picture")) {
    if (!widget) return reply(Error(QStringLiteral("not a widget")));
    return reply(PictureSummary(widget));
  }
  // Reached only when the name resolved to an object but the op matched none of the branches.
  reply(Error(QStringLiteral("unknown op ") + op));
}

}  // namespace orv::app
