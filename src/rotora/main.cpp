// Rotora, the lucky-wheel game. Started by the chat client with the user's
// identity and the game server's address as its first argument; without an
// argument, or while another game runs, it ends at once and silently.
#include <QApplication>
#include <QScreen>

#include "rotora/single_instance.h"
#include "rotora/ui/game_window.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const orv::rotora::SingleInstance instance(QStringLiteral("aaaaa"));
  if (!instance.Acquired()) return 0;
  QStringList arguments = QApplication::arguments();
  arguments.removeFirst();
  if (arguments.isEmpty()) return 0;

  orv::rotora::RotoraSetup setup;
  setup.programFolder = QApplication::applicationDirPath() + QLatin1Char('/');
  setup.arguments = arguments;
  orv::rotora::TfrmRotora_Client window(std::move(setup));
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = window.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window.move(frame.topLeft());
  }
  window.show();
  return QApplication::exec();
}
