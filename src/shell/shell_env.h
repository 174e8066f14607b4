#pragma once
// What the client's windows take from their surroundings: the program folder,
// where the configuration is read, the packet clients of the managers, the
// clock the login window chooses a server by, how programs and web addresses
// are started, and the hook that creates the room window. The program fills
// it with the real things; tests replace what they drive.
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

#include "av/av_engine.h"
#include "foundation/configuration.h"
#include "im/im_video_part.h"
#include "transport/packet_client.h"

class QWidget;

namespace orv::shell {

struct ShellEnv {
  // The program folder, ending in "/"; empty: the executable's folder.
  QString appDir;
  // Where "Global.ini" and the per-user values come from (empty members: the
  // program folder and the user's settings).
  foundation::TCFGPlaces places;
  // Where the files the program writes go; empty: the session state decides.
  QString dataDir;
  // Packet clients of the hall and IM managers; empty: new UDP clients.
  std::function<std::shared_ptr<transport::IPacketClient>()> hallClient;
  std::function<std::shared_ptr<transport::IPacketClient>()> imClient;
  // The audio/video engine; empty: the null engine.
  std::shared_ptr<av::AvEngine> engine;
  // Seconds (0 … 59) of the current time; empty: the wall clock.
  std::function<int()> currentSecond;
  // Starts a program detached; empty: QProcess::startDetached.
  std::function<bool(const QString& program, const QStringList& arguments, const QString& workDir)> startProgram;
  // Opens a web address outside the program; empty: the desktop's opener.
  std::function<void(const QUrl&)> openUrl;
  // The desktop's opener of web addresses, true when a browser took it;
  // empty: QDesktopServices::openUrl.
  std::function<bool(const QUrl&)> desktopOpener;
  // Creates the room window inside `parent` after a successful room entry
  // answer; empty: a placeholder page naming the room.
  std::function<QWidget*(QWidget* parent)> createRoomWindow;
  // Ends the program; empty: QCoreApplication::quit (queued).
  std::function<void()> quitApplication;
  // The video part of the IM chat windows; empty: the windows signal video
  // calls and say that no video can be shown.
  im::ImVideoPartFactory imVideoFactory;
  // Shows a friend's profile (3006); empty: profiles are not shown.
  im::ShowProfileHook imShowProfile;
  // False: the hall's web views are plain panels (tests of the hall's own
  // logic, which do not need pages).
  bool webViews = true;
};

// The one environment of the process.
ShellEnv& shellEnv();

// Helpers over the environment.
QString AppDir();  // with trailing "/"
int CurrentSecond();
bool StartProgram(const QString& program, const QStringList& arguments, const QString& workDir);
// True when the address was handed to a browser (or to the test's opener).
bool OpenUrl(const QUrl& url);
void QuitApplication();

}  // namespace orv::shell
