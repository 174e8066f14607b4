// Shows the room window on its own, fed with a room login answer, a user list
// and some chat as if a room server had sent them, and saves a picture of it.
//   orv_room_demo <deploy folder> [picture.png [idle seconds]]
//   orv_room_demo <deploy folder> --server picture.png [idle seconds [WIDTHxHEIGHT]]
//   orv_room_demo <deploy folder> --server-mics picture.png [idle seconds [WIDTHxHEIGHT]]
// The second form enters a room of an in-process reference server instead;
// the third also runs its media relay, and three users send on the public mics.
// Without a picture name the window stays open. With idle seconds, the
// processor time the program uses while it sits idle in the room afterwards
// is measured and printed. Run under Xvfb for the
// views to be painted (the offscreen platform paints no web content).
#include <sys/resource.h>
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "demo_art.h"
#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "room/ui/room_window.h"
#include "server_room.h"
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
// incoming queue as if it had arrived; 7001 matches the session's roomPort set in main.
template <class R>
void Feed(orv::room::TfrmbMainForm& w, const R& record) {
  auto b = orv::wire::encode(record);
  orv::wire::stampServerAndRoom(b, 0, w.Room().Session().RoomInfo.roomId);
  w.Room().Queue().Push(1, 0, b.data(), static_cast<std::int32_t>(b.size()), 7001);
}

// Wraps the HTML in a `<tt>` with a fixed size, colour and font family; `whisper` marks a private
// line to `to`, and a `to` of 0 is used for lines to everybody.
orv::wire::ChatMessage Chat(std::int32_t from, std::int32_t to, std::uint8_t whisper, const std::string& html,
                            orv::wire::ChatKind kind = orv::wire::ChatKind::Message) {
  orv::wire::ChatMessage m;
  m.sender.userId = from;
  m.targetId = to;
  m.whisper = whisper;
  m.kind = kind;
  m.text = R"(<tt style="FONT-SIZE: 10pt; COLOR: #1F3A93; FONT-FAMILY: 宋体">)" + html + "</tt>";
  return m;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
  // As the client: the views drawn by Qt Quick's software renderer.
  if (qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
  // Must be set before the QApplication exists, as Qt WebEngine requires.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr,
                 "usage: orv_room_demo <deploy folder> [picture.png [idle seconds]] | <deploy folder> --server "
                 "picture.png [idle seconds [WIDTHxHEIGHT]] | <deploy folder> --server-mics picture.png ...\n");
    return 2;
  }
  const QString deploy = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + "/";
  // Both server forms need at least the picture name, so with three arguments or fewer this is the
  // fed-window form.
  const bool liveMics = argc >= 4 && QByteArray(argv[2]) == "--server-mics";
  if (argc >= 4 && (QByteArray(argv[2]) == "--server" || liveMics)) {
    QSize size(1100, 720);
    // "800x600" splits into 800 and 600; "800", "0x600" or "axb" fail the checks and keep
    // 1100x720.
    if (argc > 5) {
      const QList<QByteArray> wh = QByteArray(argv[5]).split('x');
      if (wh.size() == 2 && wh[0].toInt() > 0 && wh[1].toInt() > 0) size = QSize(wh[0].toInt(), wh[1].toInt());
    }
    // atoi gives 0 for a missing or non-numeric value, which means no idle measurement.
    return orv::room_demo::RunServerRoom(app, deploy, QString::fromLocal8Bit(argv[3]),
                                         argc > 4 ? std::atoi(argv[4]) : 0, size, liveMics);
  }
  QTemporaryDir data;
  NoResolver resolver;
  orv::foundation::TCFGPlaces places;
  places.configDir = deploy + "Config";
  places.settingsDir = data.filePath("settings");
  places.resolver = &resolver;
  orv::foundation::TCFG cfg(places);
  cfg.ChatFont.Name = QStringLiteral("WenQuanYi Micro Hei");
  cfg.ChatFont.Size = 10;
  const QColor typeColors[] = {Qt::darkGray, QColor(0x20, 0x20, 0x20), QColor(0x1F, 0x3A, 0x93), QColor(0x8B, 0, 0),
                               QColor(0xB8, 0x86, 0x0B)};
  // The five colours repeat over all user types: type 7 takes typeColors[2].
  for (std::size_t t = 0; t < cfg.UserListFontColors.size(); ++t) cfg.UserListFontColors[t] = typeColors[t % 5];
  auto session = orv::foundation::TBChatCFG::Create({}, deploy, data.path());
  session->SetUserId(10001);
  session->RoomInfo.roomId = 305;
  session->RoomInfo.roomPort = 7001;
  orv::room::TRoomCmd roomRights;
  roomRights.LoadRoomRights({{3, 17, 1}, {3, 18, 1}, {3, 16, 1}});
  orv::room::TMngCmd mngRights;

  const orv::room::UserListArt art = orv::room_demo::MakeArt(deploy);
  orv::protocol::RoomNetParts parts;
  parts.client = std::make_shared<orv::transport::DroppingPacketClient>();
  parts.pause = [](int) {};
  orv::room::TfrmbMainForm window(cfg, *session, roomRights, mngRights, std::move(parts), art);
  window.resize(1100, 720);
  window.show();
  window.StartRoom();

  orv::wire::RoomLoginAnswer login;
  login.user.userId = 10001;
  login.user.nickName = "小明";
  login.user.userType = 3;
  login.user.gold = 12800;
  login.user.score = 350;
  login.room.roomId = 305;
  login.room.roomName = "欢乐大厅 一号房";
  login.room.roomMessage = "欢迎来到欢乐大厅，请文明聊天！";
  login.room.roomPort = 7001;
  // Descending: index 0 gets 40, index 1 gets 39, and so on.
  for (std::size_t t = 0; t < login.userTypeOrder.size(); ++t)
    login.userTypeOrder[t] = static_cast<std::uint8_t>(40 - t);
  Feed(window, login);
  // One user for each mic state, managers with flags 1 and 2, a hidden user, two with video and
  // one with an empty nickname and a large id.
  const struct {
    std::uint32_t id;
    const char* nick;
    std::uint8_t type;
    orv::wire::MicState mic;
    std::uint8_t mng, hidden, video;
  } people[] = {{10001, "小明", 3, orv::wire::MicState::None, 0, 0, 1},
                {20002, "月光宝盒", 30, orv::wire::MicState::Public, 1, 0, 0},
                {20003, "清风", 12, orv::wire::MicState::Queued, 0, 0, 0},
                {20004, "蓝色海洋", 5, orv::wire::MicState::None, 0, 0, 1},
                {20005, "小雨点", 2, orv::wire::MicState::PrivateOpen, 0, 0, 0},
                {20006, "夜猫子", 1, orv::wire::MicState::None, 0, 0, 0},
                {20007, "快乐的鱼", 8, orv::wire::MicState::None, 2, 0, 0},
                {800000123, "", 0, orv::wire::MicState::None, 0, 0, 0},
                {20009, "隐身侠", 20, orv::wire::MicState::None, 0, 1, 0}};
  orv::wire::RoomUserList list;
  for (const auto& p : people) {
    orv::wire::TRoomUserEntry e;
    e.user.userId = p.id;
    e.user.nickName = p.nick;
    e.user.userType = p.type;
    // The face comes from the id: 20002 gives face 2.
    e.user.faceIndex = static_cast<std::uint16_t>(p.id % 40);
    e.state.micState = p.mic;
    e.state.mngFlag = p.mng;
    e.state.hidden = p.hidden;
    e.state.videoFlag = p.video;
    // No user has a mic slot.
    e.state.micIndex = -1;
    list.entries.push_back(e);
  }
  Feed(window, list);
  // A second list with one entry, copied from 20004's and given a new id, name and type, so the
  // window handles an arrival after the first list.
  orv::wire::RoomUserList newcomer;
  newcomer.entries.push_back(list.entries[3]);
  newcomer.entries[0].user.userId = 20010;
  newcomer.entries[0].user.nickName = "新来的";
  newcomer.entries[0].user.userType = 12;
  Feed(window, newcomer);
  Feed(window, Chat(20002, 0, 0, "大家晚上好！今晚的歌会马上开始 [0]"));
  Feed(window,
       Chat(20003, 0, 0, R"(支持！<IMG src="[[[APPPATH]]]Emotion/4.gif"><IMG src="[[[APPPATH]]]Emotion/4.gif">)"));
  Feed(window, Chat(20004, 10001, 1, "小明，等会儿一起上麦吗？"));
  Feed(
      window,
      Chat(
          20005, 0, 0,
          R"~(<script>alert('x')</script><img src="http://example.com/x.gif" onerror="alert(1)">这条消息里的脚本和远程图片已被去掉)~"));
  Feed(window, Chat(20006, 20004, 0, R"(<b>好久不见</b> <IMG src="[[[APPPATH]]]Emotion/77.gif"> 你的表情包我没有)"));
  Feed(window, Chat(20002, 0, 0, "请大家遵守房间规则", orv::wire::ChatKind::RoomNotice));
  // 20006 leaves after his chat line.
  orv::wire::UserLeftNotice left;
  left.userId = 20006;
  Feed(window, left);
  window.InputBox().setPlainText(QStringLiteral("好的，马上来 "));
  window.InputBox().moveCursor(QTextCursor::End);
  // The cursor is moved to the end first so the emotion comes after the text.
  window.InputBox().InsertEmotion(deploy + "Emotion/0.gif");

  // Without a picture name the window stays open until closed.
  if (argc < 3) return app.exec();
  const QString picture = QString::fromLocal8Bit(argv[2]);
  // Once the views have taken their pieces, a few turns for painting, then the picture.
  QTimer poll;
  int settled = 0;
  // Polls every 200 ms; `settled` counts only polls that find everything done and is never reset,
  // so the picture waits for the tenth such poll, at least 2 s after the first.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    const bool done = window.Room().Queue().Size() == 0 && window.PublicView().Ready() &&
                      window.PrivateView().Ready() && window.PublicView().PendingCount() == 0 &&
                      window.PrivateView().PendingCount() == 0;
    if (!done || ++settled < 10) return;
    poll.stop();
    // Only the window itself is grabbed, not the screen.
    const bool saved = window.grab().save(picture);
    std::printf("%s %s\n", saved ? "saved" : "could not save", qPrintable(picture));
    const int idleSeconds = argc > 3 ? std::atoi(argv[3]) : 0;
    if (idleSeconds <= 0) {
      app.exit(saved ? 0 : 1);
      return;
    }
    // User plus system time in milliseconds: 1 s and 250000 µs give 1250.
    const auto cpuMs = [] {
      rusage u{};
      getrusage(RUSAGE_SELF, &u);
      return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
    };
    const double start = cpuMs();
    // Captures by value (except the application), because the polling lambda returns long before
    // this fires.
    QTimer::singleShot(idleSeconds * 1000, &app, [&app, cpuMs, start, idleSeconds] {
      const double used = cpuMs() - start;
      // Milliseconds over seconds times 10 is the percentage of one core: 150 ms in 30 s gives
      // 0.50 %.
      std::printf("idle in the room for %d s: %.0f ms of processor time (%.2f %% of one core)\n", idleSeconds, used,
                  used / (idleSeconds * 10.0));
      app.exit(0);
    });
  });
  poll.start(200);
  return app.exec();
}
