#pragma once
// One orvella-server: the database, the sessions, the hall service and the
// web pages, started and stopped together. main() runs one; the end-to-end
// tests run one in-process on free ports. With roles (ServerOptions::roles)
// it runs only its parts of a site and talks to the others through the bus:
// a room process's SessionTable then holds the hall's sessions admitted to
// its rooms, and the hall's and the pages' RoomPresence the room processes'
// counts.
#include <cstdint>
#include <memory>
#include <string>

#include "server/app/server_options.h"
#include "server/common/media_grants.h"
#include "server/common/room_presence.h"
#include "server/common/session_table.h"
#include "server/game/game_handler.h"
#include "server/game/game_service.h"
#include "server/hall/hall_handler.h"
#include "server/hall/hall_service.h"
#include "server/im/im_handler.h"
#include "server/im/im_service.h"
#include "server/room/room_core.h"
#include "server/room/room_service.h"
#include "server/storage/storage.h"
#include "server/web/sqlite_directory.h"

namespace orv::server {

namespace web {
class WebServer;
}
namespace bus {
class Bus;
}
namespace site {
class HallSiteLink;
class RoomSiteLink;
class RoomBoard;
class BusMediaGrants;
}  // namespace site
namespace media {
class MediaRelay;
}

class ServerApp {
 public:
  // Opens (and on first start seeds) the database; throws DatabaseError.
  // With roles it connects to the bus first; throws std::runtime_error when
  // the NATS server cannot be reached.
  // `mediaGrants` (the room service's answers, outliving the app): without it
  // the media relay is not started.
  explicit ServerApp(const ServerOptions& options, const MediaGrants* mediaGrants = nullptr);
  ~ServerApp();  // Stop()
  ServerApp(const ServerApp&) = delete;
  ServerApp& operator=(const ServerApp&) = delete;

  // Binds every service; false with a reason, nothing left running.
  bool Start(std::string* error = nullptr);
  void Stop();

  std::uint16_t ProbePort() const { return hall_.ProbePort(); }
  std::uint16_t HallPort() const { return hall_.HallPort(); }
  std::uint16_t AuxPort() const { return hall_.AuxPort(); }
  std::uint16_t GamePort() const { return game_.Port(); }
  std::uint16_t ImPort() const { return im_.Port(); }
  int WebPort() const;  // 0 without web pages
  // One line per service and port, as printed at start.
  std::string ListeningSummary() const;

  Storage& Data() { return storage_; }
  SessionTable& Sessions() { return sessions_; }
  HallCounters HallStats() const { return hall_.Counters(); }
  RoomPresence& Presence() { return presence_; }
  HallService& Hall() { return hall_; }
  GameHandler& Game() { return gameHandler_; }
  im::ImHandler& Im() { return imHandler_; }
  room::RoomService& Rooms() { return rooms_; }
  room::RoomCore& RoomLogic() { return roomCore_; }
  // What the media relay asks the room service.
  MediaGrants& Grants() { return roomCore_; }
  std::uint16_t RoomPort(std::int32_t roomId) const { return rooms_.RoomPort(roomId); }
  std::uint16_t PresencePort() const { return rooms_.PresencePort(); }
  const ServerOptions& Options() const { return options_; }
  // The media relay while it runs; null without grants.
  media::MediaRelay* Media() { return media_.get(); }

 private:
  bool StartAll(std::string* error);
  bool StartRoles(std::string* error);

  ServerOptions options_;
  std::unique_ptr<bus::Bus> bus_;  // with roles only
  Storage storage_;
  SessionTable sessions_;
  RoomPresence presence_;
  HallHandler handler_;
  HallService hall_;
  room::RoomCore roomCore_;
  room::RoomService rooms_;
  GameHandler gameHandler_;
  GameService game_;
  im::ImHandler imHandler_;
  im::ImService im_;
  SqliteDirectory directory_;
  std::unique_ptr<web::WebServer> web_;
  const MediaGrants* mediaGrants_;
  std::unique_ptr<media::MediaRelay> media_;
  // With roles: the site's links, as the roles need them.
  std::unique_ptr<site::RoomBoard> board_;
  std::unique_ptr<site::HallSiteLink> hallLink_;
  std::unique_ptr<site::RoomSiteLink> roomLink_;
  // The media role's questions to the hall and the room processes.
  std::unique_ptr<site::BusMediaGrants> roomGrants_, imGrants_;
};

// The address (network order) written into room records for these options.
std::uint32_t AdvertisedAddress(const ServerOptions& options);

}  // namespace orv::server
