#pragma once
// One user of the end-to-end room tests: the client's own hall and room
// managers with their configuration and session, and an inbox per manager.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "e2e_support.h"
#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "protocol/big_room_net_mng.h"
#include "protocol/hall_net_mng.h"
#include "server/app/server_app.h"
#include "wire/records/hall.h"
#include "wire/records/room.h"

namespace orv::server {

class RoomClient {
 public:
  RoomClient(ServerApp& server, DottedResolver& resolver)
      : RoomClient(server.ProbePort(), server.PresencePort(), resolver) {}
  // A server of other processes (a site's hall and the room process's presence port).
  RoomClient(std::uint16_t probePort, std::uint16_t presencePort, DottedResolver& resolver) {
    QDir(dir_.path()).mkpath(QStringLiteral("Config"));
    QFile ini(dir_.filePath(QStringLiteral("Config/Global.ini")));
    if (ini.open(QIODevice::WriteOnly)) {
      ini.write(QStringLiteral("[app]\nAppName=OrvellaRoomTest\n[server1]\nHost=127.0.0.1\ntcpShakPort=%1\n")
                    .arg(presencePort)
                    .toLatin1());
      ini.close();
    }
    foundation::TCFGPlaces places;
    places.configDir = dir_.filePath(QStringLiteral("Config"));
    places.skinDir = dir_.filePath(QStringLiteral("skin/"));
    places.settingsDir = dir_.filePath(QStringLiteral("settings"));
    places.resolver = &resolver;
    cfg_ = std::make_unique<foundation::TCFG>(places);
    session_ = foundation::TBChatCFG::Create({}, dir_.path(), dir_.path());
    hall_ = std::make_unique<protocol::THallNetMng>(*cfg_, *session_, std::make_shared<ProbePortMapping>(probePort));
    hall_->SetReceiver(hallInbox_.Receiver());
  }
  ~RoomClient() {
    room_.reset();
    hall_.reset();
  }

  // Probe and hall login; the login answer's result.
  int LogIn(std::int32_t userId, const QString& password) {
    return HallLogIn(*hall_, *cfg_, *session_, hallInbox_, userId, password);
  }

  // The hall's two entry steps; the 912 result (-1 without one).
  int Admit(std::int32_t roomId) { return HallAdmit(*hall_, *session_, hallInbox_, roomId); }

  // The room window's login: a new room manager sends 1001; the 1002 result.
  int EnterRoom() {
    room_ = std::make_unique<protocol::TBigRoomNetMng>(*cfg_, *session_);
    room_->SetReceiver(roomInbox_.Receiver());
    room_->EnterRoom();
    const auto a = Exactly<wire::RoomLoginAnswer>(roomInbox_.Take(1002));
    last1002_ = a;
    if (a.result == wire::LoginResult::Ok) {
      session_->CurrentUser.Info = a.user;
      session_->PresenceOn = 1;
      // The users present come right after the answer.
      const auto list = roomInbox_.Take(1013);
      const auto d = list ? wire::decode<wire::RoomUserList>(wire::view(list->second)) : std::nullopt;
      EXPECT_TRUE(d && d->exact) << "no user list after the room login";
      initialList_ = d ? d->rec : wire::RoomUserList{};
    }
    return static_cast<int>(a.result);
  }

  // Hall entry and room login together; the 1002 result.
  int Enter(std::int32_t roomId) {
    const int admitted = Admit(roomId);
    if (admitted != 0) return 100 + admitted;
    return EnterRoom();
  }

  std::int32_t Id() const { return session_->GetUserId(); }
  protocol::THallNetMng& Hall() { return *hall_; }
  protocol::TBigRoomNetMng& Room() { return *room_; }
  foundation::TBChatCFG& Session() { return *session_; }
  Inbox& RoomInbox() { return roomInbox_; }
  Inbox& HallInbox() { return hallInbox_; }
  const wire::RoomLoginAnswer& Last1002() const { return last1002_; }
  const wire::RoomUserList& InitialList() const { return initialList_; }

 private:
  QTemporaryDir dir_;
  std::unique_ptr<foundation::TCFG> cfg_;
  std::unique_ptr<foundation::TBChatCFG> session_;
  std::unique_ptr<protocol::THallNetMng> hall_;
  std::unique_ptr<protocol::TBigRoomNetMng> room_;
  Inbox hallInbox_, roomInbox_;
  wire::RoomLoginAnswer last1002_;
  wire::RoomUserList initialList_;
};

}  // namespace orv::server
