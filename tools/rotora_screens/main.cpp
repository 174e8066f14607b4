// rotora_screens PROGRAM_FOLDER OUT_FOLDER
// Starts a reference server with a throw-away database on free ports, opens
// the game window on the program folder's pictures as user 10001, and saves
// "rest.png", "spinning.png" and "after.png" into OUT_FOLDER. Run it under
// Xvfb to see what a user sees.
#include <arpa/inet.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

#include "rotora/ui/game_window.h"
#include "server/app/server_app.h"

namespace {

// The condition is checked before the deadline, so a condition that is already true returns true
// at once. Each pass waits at most 20 ms for events. The function returns false only when the
// limit passes while done is still false.
bool RunUntil(const std::function<bool()>& done, int limitMs) {
  const QDeadlineTimer deadline(limitMs);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
  }
  return true;
}

void Wait(int ms) {
  // The condition is never true, so this always runs the full time while still handling events.
  RunUntil([] { return false; }, ms);
}

bool Save(QWidget& w, const QString& file) {
  const bool ok = w.grab().save(file);
  std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(file));
  return ok;
}

orv::rotora::RotoraSetup Setup(const QString& folder, std::int32_t user, std::uint16_t port) {
  orv::rotora::RotoraSetup s;
  s.programFolder = folder;
  // inet_addr returns the address as a 32-bit value in network byte order, and that value is
  // written here as a decimal number.
  s.arguments << QStringLiteral("%1|123456|%2").arg(user).arg(inet_addr("127.0.0.1"));
  s.gamePort = port;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: rotora_screens PROGRAM_FOLDER OUT_FOLDER\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]) + QLatin1Char('/');
  const QDir out(QString::fromLocal8Bit(argv[2]));
  out.mkpath(QStringLiteral("."));

  QTemporaryDir data;
  orv::server::ServerOptions o;
  o.dbPath = data.filePath(QStringLiteral("screens.db")).toStdString();
  // A port of 0 lets the server choose a free port. GamePort() is read after Start for that
  // reason.
  o.probePort = o.hallPort = o.auxPort = o.gamePort = o.imPort = o.presencePort = 0;
  o.anyRoomPorts = true;
  o.media = false;
  o.web = false;
  o.hashCost = orv::server::HashCost::Minimal;
  orv::server::ServerApp server(o);
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "rotora_screens: %s\n", error.c_str());
    return 1;
  }

  // Another player whose win shows in the history.
  orv::rotora::TfrmRotora_Client other(Setup(folder, 10004, server.GamePort()));
  // The other client is only prepared, not shown. It needs to log in and spin but is never saved.
  other.PrepareWindow();
  orv::rotora::TfrmRotora_Client w(Setup(folder, 10001, server.GamePort()));
  w.show();
  if (!RunUntil([&] { return w.LoggedInGame() && other.LoggedInGame(); }, 20000)) {
    std::fprintf(stderr, "rotora_screens: no login answer\n");
    return 1;
  }
  // Each round presses start, waits until the server has named a target sector, presses again to
  // stop, and then waits until the wheel is idle. This gives three finished spins of user 10004
  // before the first picture.
  for (int i = 0; i < 3; ++i) {
    other.StartClick();
    RunUntil([&] { return other.Spin()->TargetSector() != 0; }, 5000);
    other.StartClick();  // stop at once
    RunUntil([&] { return other.Spin()->SpinState() == orv::wheel::TWheelSpin::kIdle; }, 20000);
  }
  // The short waits before each save let the last repaint happen.
  Wait(300);
  bool ok = Save(w, out.filePath(QStringLiteral("rest.png")));
  w.StartClick();
  Wait(1000);
  ok = Save(w, out.filePath(QStringLiteral("spinning.png"))) && ok;
  RunUntil([&] { return w.Spin()->SpinState() == orv::wheel::TWheelSpin::kIdle; }, 30000);
  Wait(300);
  ok = Save(w, out.filePath(QStringLiteral("after.png"))) && ok;
  return ok ? 0 : 1;
}
