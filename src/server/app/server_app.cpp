/*
 * Turns ServerOptions into each service's configuration and builds the services around one
 * storage, session table and presence. Start then runs either every service in this process (roles
 * 0) or only the chosen roles, which reach each other over the bus. In single-process mode the
 * hall routes economy records straight to the room service, and the relay takes its grants from
 * the room core. In role mode the site links and bus-backed grants take the place of those direct
 * calls. Start must follow construction, and Stop tears services down so that each feeder stops
 * before what it feeds.
 */
#include "server/app/server_app.h"

#include <algorithm>

#include <stdexcept>

#include "server/bus/nats_bus.h"
#include "server/media/media_relay.h"
#include "server/site/bus_media_grants.h"
#include "server/site/hall_site_link.h"
#include "server/site/room_board.h"
#include "server/site/room_site_link.h"
#include "server/web/web_server.h"
#include "transport/net_functions.h"
#include "wire/record.h"

namespace orv::server {
namespace {

StorageOptions StorageFor(const ServerOptions& o) {
  StorageOptions s;
  s.path = o.dbPath;
  s.hashCost = o.hashCost;
  s.roomPortBase = o.roomPortBase;
  return s;
}

LoginLimits LoginLimitsFor(const ServerOptions& o) {
  LoginLimits l;
  l.perAddressPerSecond = o.loginsPerSecond;
  // The burst is four seconds' worth of logins, with a minimum of one. A rate of 0.5 per second
  // gives a burst of 2, and 0.1 per second gives 1 rather than 0.4.
  l.burstPerAddress = std::max(1.0, 4 * o.loginsPerSecond);
  return l;
}

HallConfig HallConfigFor(const ServerOptions& o, std::function<std::uint16_t(std::int32_t)> servedRoomPort,
                         std::function<site::HallSiteLink*()> link) {
  HallConfig c;
  c.servedRoomPort = std::move(servedRoomPort);
  // Only role mode gets admit and servedRoomAddress. They call link() each time because the hall
  // link is made in StartRoles, after this config is built, and while it is null they answer empty
  // or 0.
  if (o.roles != 0) {
    // The link is made at start; nothing asks before that.
    c.admit = [link](const Session& s, std::int32_t roomId) {
      site::HallSiteLink* l = link();
      return l ? l->Admit(s, roomId) : std::optional<std::pair<std::uint32_t, std::uint16_t>>{};
    };
    c.servedRoomAddress = [link](std::int32_t roomId) {
      site::HallSiteLink* l = link();
      return l ? l->ServedAddress(roomId) : 0u;
    };
  }
  c.serverId = o.serverId;
  c.roomServerAddress = AdvertisedAddress(o);
  c.registrationsPerMinute = o.registrationsPerMinute;
  c.logins = LoginLimitsFor(o);
  return c;
}

HallServiceOptions HallOptionsFor(const ServerOptions& o) {
  HallServiceOptions h;
  h.bindAddress = o.address;
  h.probePort = o.probePort;
  h.hallPort = o.hallPort;
  h.auxPort = o.auxPort;
  h.workers = o.workers;
  return h;
}

GameConfig GameConfigFor(const ServerOptions& o) {
  GameConfig g;
  g.logins = LoginLimitsFor(o);
  g.spinPrice = o.gamePrice;
  g.table = o.gameTable;
  return g;
}

GameServiceOptions GameOptionsFor(const ServerOptions& o) {
  GameServiceOptions g;
  g.bindAddress = o.address;
  g.port = o.gamePort;
  g.workers = o.workers;
  return g;
}

im::ImConfig ImConfigFor(const ServerOptions& o) {
  im::ImConfig c;
  c.logins = LoginLimitsFor(o);
  c.timeout = std::chrono::seconds(o.imTimeoutSeconds);
  c.maxSessions = o.maxSessions;
  return c;
}

im::ImServiceOptions ImOptionsFor(const ServerOptions& o) {
  im::ImServiceOptions i;
  i.bindAddress = o.address;
  i.port = o.imPort;
  i.workers = o.workers;
  return i;
}

room::RoomConfig RoomConfigFor(const ServerOptions& o, bus::Bus* bus) {
  room::RoomConfig c;
  c.serverId = o.serverId;
  // An empty media address falls back to the advertised address.
  c.mediaAddress = o.mediaAddress.empty() ? AdvertisedAddress(o) : transport::TextToAddress(o.mediaAddress);
  // The bus hooks are set only in role mode, because ConnectBus returns no bus when roles is 0.
  if (bus) {
    c.toSite = [bus](const wire::Bytes& record, bool stampEach) { site::PublishSiteNotice(*bus, record, stampEach); };
    c.entered = [bus](std::int32_t userId, std::int32_t key, std::int32_t roomId) {
      site::PublishEntered(*bus, userId, key, roomId);
    };
    c.claimBroadcast = [bus](std::int32_t userId, std::int32_t roomId) {
      return site::ClaimBroadcast(*bus, userId, roomId);
    };
    c.releasedBroadcast = [bus](std::int32_t userId) { site::PublishBroadcastReleased(*bus, userId); };
  }
  return c;
}

std::unique_ptr<bus::Bus> ConnectBus(const ServerOptions& o) {
  if (o.roles == 0) return nullptr;
  std::string error;
  auto bus = bus::NatsBus::Connect(o.nats, "orvella-server", &error);
  // A failed connection throws, so constructing ServerApp in role mode fails outright rather than
  // running without the bus.
  if (!bus) throw std::runtime_error(error);
  return bus;
}

room::RoomServiceOptions RoomOptionsFor(const ServerOptions& o) {
  room::RoomServiceOptions r;
  r.bindAddress = o.address;
  r.anyPorts = o.anyRoomPorts;
  r.onlyRooms = o.rooms;
  r.presencePort = o.presencePort;
  r.workers = o.workers;
  return r;
}

}  // namespace

std::uint32_t AdvertisedAddress(const ServerOptions& o) {
  std::string text = o.advertiseAddress.empty() ? o.address : o.advertiseAddress;
  if (text == "0.0.0.0") text = "127.0.0.1";
  return transport::TextToAddress(text);
}

// Media grants are chosen in this order: the caller's grants if given, else the room core when
// media runs with roles 0, else none. With none, role mode builds bus-backed room grants in
// StartRoles.
ServerApp::ServerApp(const ServerOptions& options, const MediaGrants* mediaGrants)
    : options_(options),
      bus_(ConnectBus(options)),
      storage_(StorageFor(options)),
      sessions_(SessionLimits{.maxSessions = options.maxSessions,
                              .maxGuests = options.maxGuests,
                              .maxGuestsPerAddress = options.guestsPerAddress}),
      handler_(storage_, sessions_, presence_,
               HallConfigFor(
                   options,
                   [this](std::int32_t roomId) {
                     // These lambdas capture this and read hallLink_ and rooms_ only when called,
                     // after construction. With a hall link the port comes from the site;
                     // otherwise it comes from the local room service.
                     return hallLink_ ? hallLink_->ServedPort(roomId) : rooms_.RoomPort(roomId);
                   },
                   [this] { return hallLink_.get(); })),
      hall_(handler_, HallOptionsFor(options)),
      roomCore_(storage_, sessions_, presence_, RoomConfigFor(options, bus_.get())),
      rooms_(roomCore_, storage_, RoomOptionsFor(options)),
      gameHandler_(storage_, GameConfigFor(options)),
      game_(gameHandler_, GameOptionsFor(options)),
      imHandler_(storage_, ImConfigFor(options), media::MediaRelay::ImCallPorts()),
      im_(imHandler_, ImOptionsFor(options)),
      directory_(storage_, presence_),
      // The relay asks the room service unless a test hands it other grants.
      // (A site's media role asks the other processes: see StartRoles.)
      mediaGrants_(mediaGrants                           ? mediaGrants
                   : options.media && options.roles == 0 ? &roomCore_
                                                         : nullptr) {
  // Gifts, dice, exchanges, the loudspeaker and the broadcast mic reach the
  // hall and auxiliary ports; the room service answers them.
  // They go to the room service's own queues: the economy never waits
  // behind logins.
  hall_.SetRouter([this](HallSocket socket, std::uint32_t address, std::uint16_t port, wire::ByteView data,
                         std::uint64_t recordId) -> std::optional<bool> {
    // A hall of a site hands them to the process of the sender's room.
    if (hallLink_) return hallLink_->Forward(socket, address, port, data, recordId);
    // RoomEconomyPort yields no port for records that are not the room economy's, and those get no
    // verdict from the router.
    const std::optional<room::HallPort> at = site::RoomEconomyPort(socket, data);
    if (!at) return std::nullopt;
    return rooms_.FromHall(*at, room::Endpoint{address, port}, data, recordId);
  });
}

ServerApp::~ServerApp() { Stop(); }

// roles 0 runs every service in one process; any role bit set starts only those roles.
bool ServerApp::Start(std::string* error) { return options_.roles == 0 ? StartAll(error) : StartRoles(error); }

bool ServerApp::StartRoles(std::string* error) {
  // Any failure stops everything started so far, including what earlier roles built.
  auto fail = [&] {
    Stop();
    return false;
  };
  if (options_.Runs(Role::Rooms)) {
    if (!rooms_.Start(error)) return fail();
    roomLink_ = std::make_unique<site::RoomSiteLink>(*bus_, roomCore_, rooms_, sessions_, presence_,
                                                     AdvertisedAddress(options_));
  }
  // The board must exist before the hall link, which takes *board_.
  if (options_.Runs(Role::Hall) || options_.Runs(Role::Web))
    board_ = std::make_unique<site::RoomBoard>(*bus_, presence_);
  if (options_.Runs(Role::Hall)) {
    hallLink_ = std::make_unique<site::HallSiteLink>(*bus_, sessions_, *board_, imHandler_.Calls());
    if (!hall_.Start(error) || !im_.Start(error)) return fail();
  }
  if (options_.Runs(Role::Game) && !game_.Start(error)) return fail();
  if (options_.Runs(Role::Web)) {
    web_ = std::make_unique<web::WebServer>(directory_, options_.address, options_.webPort);
    if (!web_->Start()) {
      if (error) *error = "cannot bind HTTP " + options_.address + ":" + std::to_string(options_.webPort);
      web_.reset();
      return fail();
    }
  }
  if (options_.Runs(Role::Media)) {
    // The relay asks the hall and the room processes through the bus.
    roomGrants_ = std::make_unique<site::BusMediaGrants>(*bus_, site::BusMediaGrants::Of::Rooms);
    imGrants_ = std::make_unique<site::BusMediaGrants>(*bus_, site::BusMediaGrants::Of::ImCalls);
    media::MediaRelayOptions m;
    m.bindAddress = options_.address;
    m.ephemeral = options_.mediaEphemeralPorts;
    // A caller's grants still take precedence. Otherwise room grants come over the bus, and IM
    // call grants always come over the bus.
    media_ = std::make_unique<media::MediaRelay>(mediaGrants_ ? *mediaGrants_ : *roomGrants_, m);
    media_->ServeAlso(*imGrants_, media::MediaRelay::ImCallPorts());
    if (!media_->Start(error)) {
      media_.reset();
      return fail();
    }
  }
  return true;
}

bool ServerApp::StartAll(std::string* error) {
  // The rooms first: the hall's answers name the rooms' ports.
  if (!rooms_.Start(error)) return false;
  // Each later failure stops the services already started, in reverse order of starting.
  if (!hall_.Start(error)) {
    rooms_.Stop();
    return false;
  }
  if (!game_.Start(error)) {
    hall_.Stop();
    rooms_.Stop();
    return false;
  }
  if (!im_.Start(error)) {
    game_.Stop();
    hall_.Stop();
    rooms_.Stop();
    return false;
  }
  // In single-process mode the web server is optional; in role mode it runs only with the Web
  // role.
  if (options_.web) {
    web_ = std::make_unique<web::WebServer>(directory_, options_.address, options_.webPort);
    if (!web_->Start()) {
      if (error) *error = "cannot bind HTTP " + options_.address + ":" + std::to_string(options_.webPort);
      web_.reset();
      im_.Stop();
      game_.Stop();
      hall_.Stop();
      rooms_.Stop();
      return false;
    }
  }
  // The relay starts only when mediaGrants_ was set in the constructor, that is, with the media
  // option or a caller's grants.
  if (mediaGrants_) {
    media::MediaRelayOptions m;
    m.bindAddress = options_.address;
    m.ephemeral = options_.mediaEphemeralPorts;
    media_ = std::make_unique<media::MediaRelay>(*mediaGrants_, m);
    // The IM calls' ports: the IM service says who may use them.
    media_->ServeAlso(imHandler_.Calls(), media::MediaRelay::ImCallPorts());
    if (!media_->Start(error)) {
      media_.reset();
      // Stop also handles the web server and every service started above.
      Stop();
      return false;
    }
  }
  return true;
}

void ServerApp::Stop() {
  // The relay goes first, before the services whose grants it asks for.
  media_.reset();
  if (web_) {
    web_->Stop();
    web_.reset();
  }
  im_.Stop();
  game_.Stop();
  hall_.Stop();  // before the rooms: it hands them the economy's records
  // The hall link and the board are dropped only after the hall stops, because the hall's router
  // and config lambdas call into hallLink_.
  hallLink_.reset();
  board_.reset();
  roomLink_.reset();  // before the rooms: it hands them what the bus brings
  rooms_.Stop();
}

int ServerApp::WebPort() const { return web_ ? web_->Port() : 0; }

std::string ServerApp::ListeningSummary() const {
  const std::string& a = options_.address;
  std::string s;
  if (options_.Runs(Role::Hall)) {
    s += "probe  udp " + a + ":" + std::to_string(ProbePort()) + "\n";
    s += "hall   udp " + a + ":" + std::to_string(HallPort()) + "\n";
    s += "aux    udp " + a + ":" + std::to_string(AuxPort()) + "\n";
  }
  if (options_.Runs(Role::Game)) s += "game   udp " + a + ":" + std::to_string(GamePort()) + "\n";
  if (options_.Runs(Role::Hall)) s += "im     udp " + a + ":" + std::to_string(ImPort()) + "\n";
  if (web_) s += "web    http://" + a + ":" + std::to_string(WebPort()) + "/\n";
  // The relay's port ranges here are fixed text, not values read from the relay.
  if (media_) s += "media  udp " + a + ":20000-20050, 20101-20103, 20200, 20300-20399 (IM video)\n";
  if (options_.Runs(Role::Rooms)) {
    const auto [low, high] = rooms_.PortRange();
    s += "rooms  udp " + a + ":" + std::to_string(low) + "-" + std::to_string(high) + " (" +
         std::to_string(rooms_.RoomCount()) + " rooms)\n";
    s += "presence tcp " + a + ":" + std::to_string(PresencePort()) + "\n";
  }
  if (bus_) s += "bus    " + options_.nats + "\n";
  return s;
}

}  // namespace orv::server
