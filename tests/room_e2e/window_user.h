#pragma once
// One user of the room window's end-to-end tests: a program folder with the
// deployed templates and pictures, the client's own hall manager for the hall
// login and the room admission, and then a real room window (offscreen) that
// logs into the room with its own room manager.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

#include "../server_e2e/e2e_support.h"
#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "room/ui/room_window.h"
#include "server/app/server_app.h"
#include "support/test_app.h"
#include "wire/records/hall.h"

namespace orv::server {

class WindowUser {
 public:
  // `engine`: the session's audio/video engine (the null engine when empty).
  WindowUser(ServerApp& server, DottedResolver& resolver, std::shared_ptr<av::AvEngine> engine = {}) {
    ::orv::testing::EnsureApp();
    appDir_ = dir_.path() + "/";
    Deploy(server.PresencePort());
    foundation::TCFGPlaces places;
    places.configDir = appDir_ + "Config";
    places.skinDir = appDir_ + "skin/";
    places.settingsDir = appDir_ + "settings";
    places.resolver = &resolver;
    cfg_ = std::make_unique<foundation::TCFG>(places);
    session_ = foundation::TBChatCFG::Create(std::move(engine), appDir_, appDir_);
    hall_ = std::make_unique<protocol::THallNetMng>(*cfg_, *session_,
                                                    std::make_shared<ProbePortMapping>(server.ProbePort()));
    hall_->SetReceiver(hallInbox_.Receiver());
  }
  ~WindowUser() {
    window_.reset();
    hall_.reset();
  }

  // Probe and hall login; the login answer's result.
  int LogIn(std::int32_t userId, const QString& password = QStringLiteral("123456")) {
    return HallLogIn(*hall_, *cfg_, *session_, hallInbox_, userId, password);
  }

  // The two right tables as the hall loads them after its login (1032, 1034).
  bool LoadRights() {
    hall_->RequestMngTable();
    const auto mng = hallInbox_.Take(wire::MngRightTableAnswer::kCmd);
    hall_->RequestRoomTable();
    const auto room = hallInbox_.Take(wire::RoomRightTableAnswer::kCmd);
    if (!mng || !room) return false;
    const auto m = wire::decode<wire::MngRightTableAnswer>(wire::view(mng->second));
    const auto r = wire::decode<wire::RoomRightTableAnswer>(wire::view(room->second));
    if (!m || !r) return false;
    mngRights_.LoadMngRights(m->rec.entries);
    roomRights_.LoadRoomRights(r->rec.entries);
    return true;
  }

  // The gift table as the hall loads it after its login (5001 → 5002): entry i at position i + 1.
  bool LoadGifts() {
    hall_->RequestGiftList();
    const auto answer = hallInbox_.Take(wire::GiftListAnswer::kCmd);
    if (!answer) return false;
    const auto list = wire::decode<wire::GiftListAnswer>(wire::view(answer->second));
    if (!list) return false;
    const std::size_t n = std::min<std::size_t>(list->rec.gifts.size(), session_->GiftTable.size() - 1);
    for (std::size_t i = 0; i < n; ++i) session_->GiftTable[i + 1] = list->rec.gifts[i];
    return n > 0;
  }

  // The hall's room lookup and its entry (912); the entry's result.
  int Admit(std::int32_t roomId) { return HallAdmit(*hall_, *session_, hallInbox_, roomId); }

  // The room window as the hall makes it: created, shown, then the room login.
  ::orv::room::TfrmbMainForm& OpenWindow(::orv::room::UserListArt art = {}) {
    window_ = std::make_unique<::orv::room::TfrmbMainForm>(*cfg_, *session_, roomRights_, mngRights_,
                                                           protocol::RoomNetParts{}, std::move(art));
    window_->resize(900, 600);
    window_->show();
    window_->StartRoom();
    return *window_;
  }
  // Hall login, admission and the window's room login, up to the login answer.
  bool Enter(std::int32_t userId, std::int32_t roomId, const QString& password = QStringLiteral("123456"),
             ::orv::room::UserListArt art = {}) {
    if (LogIn(userId, password) != 0 || Admit(roomId) != 0) return false;
    OpenWindow(std::move(art));
    return ::orv::testing::RunUntil([&] { return session_->InRoom == 1; });
  }

  ::orv::room::TfrmbMainForm& Window() { return *window_; }
  // The client's hall manager (the loudspeaker request goes through it).
  protocol::THallNetMng& Hall() { return *hall_; }
  // The room right table the window consults (the hall loads it; these tests set it).
  ::orv::room::TRoomCmd& RoomRights() { return roomRights_; }
  void CloseWindow() { window_.reset(); }
  foundation::TBChatCFG& Session() { return *session_; }
  const QString& AppDir() const { return appDir_; }

  // The view's document body, read through the page.
  static QString Body(::orv::room::TEwebView& view) {
    QString body;
    bool done = false;
    view.ReadBody([&](const QString& b) {
      body = b;
      done = true;
    });
    EXPECT_TRUE(::orv::testing::RunUntil([&] { return done; }));
    return body;
  }
  // Waits until the view shows `text`.
  static bool Shows(::orv::room::TEwebView& view, const QString& text) {
    return ::orv::testing::RunUntil([&] { return Body(view).contains(text); }, 60000);
  }

 private:
  // The deployed templates, style sheet, filter file and pictures; the
  // configuration names the in-process server's presence port.
  void Deploy(std::uint16_t presencePort) {
    const QString from = QStringLiteral(ORV_SOURCE_DIR "/deploy/");
    for (const char* sub : {"Config", "Emotion", "pic"}) {
      QDir().mkpath(appDir_ + sub);
      for (const QString& f : QDir(from + sub).entryList(QDir::Files))
        QFile::copy(from + sub + "/" + f, appDir_ + sub + "/" + f);
    }
#ifdef ORV_DEPLOY_DIR
    // The room's pictures drawn at build time.
    for (const char* sub : {"pic/dice", "gift", "Emotion2"}) {
      const QString drawn = QStringLiteral(ORV_DEPLOY_DIR "/") + sub;
      QDir().mkpath(appDir_ + sub);
      for (const QString& f : QDir(drawn).entryList(QDir::Files))
        QFile::copy(drawn + "/" + f, appDir_ + sub + "/" + f);
    }
    for (const QString& f : QDir(QStringLiteral(ORV_DEPLOY_DIR "/pic")).entryList({"*.bmp"}, QDir::Files))
      QFile::copy(QStringLiteral(ORV_DEPLOY_DIR "/pic/") + f, appDir_ + "pic/" + f);
#endif
    QFile ini(appDir_ + "Config/Global.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray bytes = ini.readAll();
    ini.close();
    bytes.replace("tcpShakPort=6202", "tcpShakPort=" + QByteArray::number(presencePort));
    ini.setPermissions(ini.permissions() | QFileDevice::WriteOwner);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(bytes);
  }

  QTemporaryDir dir_;
  QString appDir_;
  std::unique_ptr<foundation::TCFG> cfg_;
  std::unique_ptr<foundation::TBChatCFG> session_;
  std::unique_ptr<protocol::THallNetMng> hall_;
  ::orv::room::TRoomCmd roomRights_;
  ::orv::room::TMngCmd mngRights_;
  std::unique_ptr<::orv::room::TfrmbMainForm> window_;
  Inbox hallInbox_;
};

}  // namespace orv::server
