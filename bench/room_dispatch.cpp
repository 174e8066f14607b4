// Records per second from the room's receive queue to handled: one user list
// (1013) of 1,000 users, then a burst of 10,000 chat lines (1042), through the
// room's pump, dispatcher and handlers (reduction and templates included),
// into a sink that only keeps the lines, as the views' pending queues do.
// The event loop turns once per record, so the window's timers and input
// would interleave with the burst: the figure "longest turn" shows the
// longest time the loop was held by one record.
//   orv_bench_room_dispatch [users] [lines]
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "foundation/configuration.h"
#include "foundation/host_resolver.h"
#include "foundation/session_state.h"
#include "room/room_controller.h"
#include "transport/dropping_packet_client.h"
#include "wire/gbk.h"
#include "wire/records/room_chat.h"
#include "wire/records/room_users.h"

namespace {

class NoResolver : public orv::foundation::HostResolver {
 public:
  std::uint32_t resolve(const QString&) override { return 0; }
};

struct CountingSink : orv::room::RoomWindowSink {
  void AppendPublic(const QString& html) override { pending.push_back(html); }
  void AppendPrivate(const QString& html) override { pending.push_back(html); }
  void ClearChatViews() override {}
  std::vector<QString> pending;
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int users = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int lines = argc > 2 ? std::atoi(argv[2]) : 10000;
  QTemporaryDir dir;
  QDir().mkpath(dir.filePath("Config"));
  QFile::copy(QStringLiteral(ORV_SOURCE_DIR "/deploy/Config/chatFormTemplete.txt"),
              dir.filePath("Config/chatFormTemplete.txt"));
  NoResolver resolver;
  orv::foundation::TCFGPlaces places;
  places.configDir = dir.filePath("Config");
  places.settingsDir = dir.filePath("settings");
  places.resolver = &resolver;
  orv::foundation::TCFG cfg(places);
  auto session = orv::foundation::TBChatCFG::Create({}, dir.path(), dir.path());
  session->SetUserId(10001);
  orv::room::TRoomCmd roomRights;
  orv::room::TMngCmd mngRights;
  CountingSink sink;
  orv::protocol::RoomNetParts parts;
  parts.client = std::make_shared<orv::transport::DroppingPacketClient>();
  parts.pause = [](int) {};
  orv::room::RoomController room(cfg, *session, roomRights, mngRights, sink, std::move(parts));
  for (int t = 0; t < 41; ++t) session->UserTypeOrder[static_cast<std::size_t>(t)] = static_cast<std::uint8_t>(40 - t);

  orv::wire::RoomUserList list;
  for (int i = 0; i < users; ++i) {
    orv::wire::TRoomUserEntry e;
    e.user.userId = static_cast<std::uint32_t>(20000 + i);
    e.user.nickName = "用户" + std::to_string(i);
    e.user.userType = static_cast<std::uint8_t>(i % 41);
    e.state.micIndex = -1;
    list.entries.push_back(e);
  }
  auto listBytes = orv::wire::encode(list);
  orv::wire::stampServerAndRoom(listBytes, 0, session->RoomInfo.roomId);
  std::vector<orv::wire::Bytes> chat;
  for (int i = 0; i < lines; ++i) {
    orv::wire::ChatMessage m;
    m.sender.userId = 20000 + (i % users);
    m.targetId = i % 10 == 0 ? 10001 : 0;
    m.text = R"(<tt style="FONT-SIZE: 9pt; COLOR: #000000; FONT-FAMILY: 宋体">第)" + std::to_string(i) +
             R"(句 hello <IMG src="[[[APPPATH]]]Emotion/3.gif"> &nbsp;world</tt>)";
    chat.push_back(orv::wire::encode(m));
    orv::wire::stampServerAndRoom(chat.back(), 0, session->RoomInfo.roomId);
  }

  // The longest single turn of the event loop while the records are handled.
  qint64 longestTurnNs = 0;
  QElapsedTimer turn;
  turn.start();
  QTimer probe;
  probe.setInterval(0);
  QObject::connect(&probe, &QTimer::timeout, [&] {
    longestTurnNs = std::max(longestTurnNs, turn.nsecsElapsed());
    turn.restart();
  });

  auto run = [&](const std::vector<orv::wire::Bytes>& records, const char* what) {
    QElapsedTimer t;
    t.start();
    for (const auto& r : records) room.Queue().Push(1, 0, r.data(), static_cast<std::int32_t>(r.size()), 7001);
    const qint64 pushNs = t.nsecsElapsed();
    longestTurnNs = 0;
    turn.restart();
    probe.start();
    while (room.Queue().Size() > 0) QCoreApplication::processEvents();
    probe.stop();
    const double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    std::printf("%-28s %7zu records  %8.3f ms  %10.0f records/s  (push %.3f ms, longest turn %.3f ms)\n", what,
                records.size(), s * 1e3, static_cast<double>(records.size()) / s, static_cast<double>(pushNs) / 1e6,
                static_cast<double>(longestTurnNs) / 1e6);
  };
  run({listBytes}, ("1013 of " + std::to_string(users) + " users").c_str());
  run(chat, "burst of 1042 chat lines");
  std::printf("listed %d users, %zu lines for the views, queue dropped %llu\n", room.Lists().ListUser.rowCount(),
              sink.pending.size(), static_cast<unsigned long long>(room.Queue().Dropped()));
  return 0;
}
