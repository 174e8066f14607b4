#pragma once
// What the room tests share: an application on the offscreen platform, a
// session and configuration in a temporary folder with the message templates
// and the filter file, the room logic with a packet client that only records,
// users built from wire entries, and a sink that keeps what the views got.
#include <QApplication>
#include <QDir>
#include <QFile>

#include <memory>
#include <string>
#include <vector>

#include "foundation/configuration.h"
#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "protocol/manager_test_env.h"
#include "room/room_controller.h"
#include "support/fake_packet_client.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"
#include "wire/gbk.h"
#include "wire/records/header.h"
#include "wire/records/room_users.h"

namespace orv::room::testing {

inline void writeGbk(const QString& path, const std::string& utf8) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write test file");
  const std::string gbk = wire::utf8ToGbk(utf8);
  f.write(gbk.data(), static_cast<qint64>(gbk.size()));
}

// Templates whose output names their arguments plainly.
inline const char* kTestTemplates =
    "[message]\r\n"
    "system_Message=SYS[%s]\r\n"
    "chat_message_pub=PUB[%d|%s|%d|%d|%s]\r\n"
    "chat_message_private=PRV[%d|%s|%d|%d|%s]\r\n"
    "chat_message_header_view_private=WATCH[%d|%s|%d|%d|%s]\r\n"
    "room_message=NOTICE[%s|%s|%d]\r\n"
    "login_Usertype_5=ENTER5[%s]\r\n"
    "login_Usertype_2=ENTER2[%s]\r\n"
    "VideoConn_message_open=OPEN[%d|%s|%d]\r\n"
    "VideoConn_message_Close=CLOSE[%d|%s|%d]\r\n";

inline wire::TRoomUserEntry Entry(std::uint32_t id, const std::string& nick, std::uint8_t type, std::uint8_t hidden = 0,
                                  std::uint8_t mng = 0) {
  wire::TRoomUserEntry e;
  e.user.userId = id;
  e.user.nickName = nick;
  e.user.userType = type;
  e.state.hidden = hidden;
  e.state.mngFlag = mng;
  e.state.micIndex = -1;
  return e;
}

inline wire::RoomUserList UserList(std::vector<wire::TRoomUserEntry> entries) {
  wire::RoomUserList l;
  l.entries = std::move(entries);
  return l;
}

struct RecordingSink : RoomWindowSink {
  void AppendPublic(const QString& html) override { publicView.push_back(html); }
  void AppendPrivate(const QString& html) override { privateView.push_back(html); }
  void ClearChatViews() override { ++clears; }
  void RoomEntered() override { ++entered; }
  void UsersChanged() override { ++usersChanged; }
  void CloseRoom() override { ++closed; }
  void SuspendRoom() override { ++suspended; }
  bool IsRoomActive() const override { return active; }
  void FlashRequested() override { ++flashes; }
  void AutoReplyTo(std::int32_t id) override { autoReplies.push_back(id); }
  void BalancesChanged(std::int32_t gold, std::uint32_t score) override { balances.emplace_back(gold, score); }
  std::vector<QString> publicView, privateView;
  std::vector<std::pair<std::int32_t, std::uint32_t>> balances;
  std::vector<std::int32_t> autoReplies;
  int clears = 0, entered = 0, usersChanged = 0, closed = 0, suspended = 0, flashes = 0;
  bool active = true;
};

// The room of the test session, as the room server writes it into every header.
inline constexpr std::int32_t kTestRoomId = 305;
inline wire::Bytes InRoom(wire::Bytes record, std::int32_t roomId = kTestRoomId) {
  wire::stampServerAndRoom(record, 0, roomId);
  return record;
}

// Session (user 10001 "小明" in room 305) with the test templates, and the
// room logic over a recording packet client.
struct RoomFixture {
  RoomFixture() {
    orv::testing::EnsureApp();
    writeGbk(s.session->ConfigDir + "chatFormTemplete.txt", kTestTemplates);
    client = std::make_shared<orv::testing::FakePacketClient>();
    protocol::RoomNetParts parts;
    parts.client = client;
    parts.pause = [](int) {};
    s.session->RoomInfo.roomPort = 7001;
    room = std::make_unique<RoomController>(*s.cfg, *s.session, roomRights, mngRights, sink, std::move(parts));
  }
  ~RoomFixture() { room.reset(); }
  foundation::TBChatCFG& session() { return *s.session; }
  RoomUserLists& lists() { return room->Lists(); }
  // Records the room's network manager sent with that command.
  std::vector<std::string> Sent(std::int32_t cmd) const {
    std::vector<std::string> out;
    for (const auto& c : client->SentWith(cmd)) out.emplace_back(c.record.begin(), c.record.end());
    return out;
  }

  protocol::testing::Session s;
  TRoomCmd roomRights;
  TMngCmd mngRights;
  RecordingSink sink;
  orv::testing::RecordingBoxes boxes;
  std::shared_ptr<orv::testing::FakePacketClient> client;
  std::unique_ptr<RoomController> room;
};

}  // namespace orv::room::testing
