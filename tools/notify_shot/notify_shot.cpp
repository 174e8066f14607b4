// orv_notify_shot <deploy folder> <picture.png>: a room window fed as if by a
// room server, another window in front of it, then a whisper to the user; saves
// a picture of the whole screen a moment later and prints how the user was
// told (tray notification or the flash alone). Run under Xvfb with a tray
// (for example trayer) for the notification; without one, only the flash.
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "app/tray_notifications.h"
#include "demo_art.h"
#include "foundation/configuration.h"
#include "foundation/desktop_attention.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "room/ui/room_window.h"
#include "transport/dropping_packet_client.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_session.h"
#include "wire/records/room_users.h"

namespace {

// Answers every host name with the same fixed address, so the configuration never looks a name up.
class NoResolver : public orv::foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString&) override { return 0x0100007F; }
};

// Encodes the record, stamps server 0 and the session's room id, and pushes it into the room's
// incoming queue as if it had arrived; 7001 is the same port as the session's roomPort set in
// main.
template <class R>
void Feed(orv::room::TfrmbMainForm& w, const R& record) {
  auto b = orv::wire::encode(record);
  orv::wire::stampServerAndRoom(b, 0, w.Room().Session().RoomInfo.roomId);
  w.Room().Queue().Push(1, 0, b.data(), static_cast<std::int32_t>(b.size()), 7001);
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // Flags set by the caller are kept; otherwise the GPU is turned off.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  // Must be set before the QApplication exists, as Qt WebEngine requires.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: orv_notify_shot <deploy folder> <picture.png>\n");
    return 2;
  }
  // Absolute and ending in a slash, because files are named by concatenation.
  const QString deploy = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
  const QString picture = QString::fromLocal8Bit(argv[2]);

  // The tray as the client's main window has it.
  QSystemTrayIcon tray(QIcon(deploy + "tray.ico"));
  tray.show();
  // Kept for the whole run, tied to the tray shown above.
  const orv::app::TrayNotifications notifications(&tray);

  QTemporaryDir data;
  NoResolver resolver;
  orv::foundation::TCFGPlaces places;
  places.configDir = deploy + "Config";
  places.settingsDir = data.filePath("settings");
  places.resolver = &resolver;
  orv::foundation::TCFG cfg(places);
  // No engine is passed; this run needs no audio or video.
  auto session = orv::foundation::TBChatCFG::Create({}, deploy, data.path());
  session->SetUserId(10001);
  session->RoomInfo.roomId = 305;
  session->RoomInfo.roomPort = 7001;
  orv::room::TRoomCmd roomRights;
  orv::room::TMngCmd mngRights;
  orv::protocol::RoomNetParts parts;
  // No server is contacted; everything the room receives comes through Feed.
  parts.client = std::make_shared<orv::transport::DroppingPacketClient>();
  parts.pause = [](int) {};
  orv::room::TfrmbMainForm window(cfg, *session, roomRights, mngRights, std::move(parts),
                                  orv::room_demo::MakeArt(deploy));
  window.resize(900, 600);
  window.move(20, 20);
  window.show();
  // The room is started before any record is fed.
  window.StartRoom();
  orv::wire::RoomLoginAnswer login;
  login.user.userId = 10001;
  login.user.nickName = "小明";
  login.user.userType = 3;
  login.room.roomId = 305;
  login.room.roomName = "欢乐大厅 一号房";
  login.room.roomPort = 7001;
  Feed(window, login);
  orv::wire::RoomUserList list;
  for (const auto& [id, nick] : {std::pair{10001u, "小明"}, std::pair{20004u, "蓝色海洋"}}) {
    orv::wire::TRoomUserEntry e;
    e.user.userId = id;
    e.user.nickName = nick;
    e.user.userType = 3;
    // Both users are off the mics.
    e.state.micIndex = -1;
    list.entries.push_back(e);
  }
  Feed(window, list);

  // Another program's window in front: the room is in the background.
  QLabel other(QStringLiteral("另一个程序的窗口 (the active window)"));
  other.setAlignment(Qt::AlignCenter);
  other.resize(520, 300);
  other.move(420, 330);

  // Ticks every 100 ms: step 20 is 2 s in (the other window takes focus), step 35 is 3.5 s (report
  // and whisper), step 60 is 6 s (the picture, 2.5 s after the whisper).
  int step = 0;
  QTimer steps;
  QObject::connect(&steps, &QTimer::timeout, [&] {
    ++step;
    if (step == 20) {
      other.show();
      other.raise();
      other.activateWindow();
    } else if (step == 35) {
      std::printf("room window active: %d; tray available: %d, shows messages: %d\n", window.isActiveWindow(),
                  QSystemTrayIcon::isSystemTrayAvailable(), QSystemTrayIcon::supportsMessages());
      // Computed only to be printed, from the same three facts printed on the line above.
      const auto way = orv::foundation::ChooseAttention(
          window.isActiveWindow(), QSystemTrayIcon::isSystemTrayAvailable(), QSystemTrayIcon::supportsMessages());
      std::printf("attention: %s\n", way == orv::foundation::Attention::TrayMessage   ? "tray notification"
                                     : way == orv::foundation::Attention::UrgencyHint ? "urgency hint"
                                                                                      : "none");
      orv::wire::ChatMessage whisper;
      whisper.sender.userId = 20004;
      whisper.targetId = 10001;
      whisper.whisper = 1;
      whisper.kind = orv::wire::ChatKind::Message;
      whisper.text = "小明，等会儿一起上麦吗？";
      // Fed after the other window took focus, so the whisper arrives while the room is in the
      // background.
      Feed(window, whisper);
    } else if (step == 60) {
      steps.stop();
      // Window id 0 grabs the whole screen, so the tray and any notification are in the picture.
      const bool saved = QGuiApplication::primaryScreen()->grabWindow(0).save(picture);
      std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(picture));
      // Exit status 0 only when the picture was written.
      app.exit(saved ? 0 : 1);
    }
  });
  steps.start(100);
  return app.exec();
}
