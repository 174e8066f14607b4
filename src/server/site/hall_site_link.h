#pragma once
// The hall's side of a site on several processes: carries each admission to
// the process serving the room and waits for it to be taken (the room login
// follows right after 912), hands the room economy's records that reach the
// hall's ports to the process of the sender's room (its answers go out of
// that room's socket, as in one process), tells the room processes of every
// session that ends, says where each room is served, and answers the media
// relay's questions about the hall's sessions and the IM calls.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

#include "server/bus/bus.h"
#include "server/common/session_table.h"
#include "server/hall/hall_handler.h"
#include "server/room/room_core.h"
#include "server/site/bus_media_grants.h"
#include "server/site/room_board.h"

namespace orv::server::site {

// The hall port a room economy record (gift, dice, exchange, loudspeaker,
// broadcast mic) came in on; nullopt for what the hall answers itself. The
// room service answers these in one process, the sender's room process on a
// site.
std::optional<room::HallPort> RoomEconomyPort(HallSocket socket, wire::ByteView data);

class HallSiteLink {
 public:
  // `imCalls`: the IM calls' grants of this process's IM service.
  HallSiteLink(bus::Bus& bus, SessionTable& sessions, RoomBoard& board, const MediaGrants& imCalls,
               std::chrono::milliseconds admitTimeout = kAdmitTimeout);
  ~HallSiteLink();
  HallSiteLink(const HallSiteLink&) = delete;
  HallSiteLink& operator=(const HallSiteLink&) = delete;

  // HallConfig::admit.
  std::optional<std::pair<std::uint32_t, std::uint16_t>> Admit(const Session& admitted, std::int32_t roomId);
  // The hall service's router: nullopt for what the hall answers itself;
  // true for a room economy record (handed on, or dropped when it names no
  // session of this hall with a room).
  std::optional<bool> Forward(HallSocket socket, std::uint32_t address, std::uint16_t port, wire::ByteView data,
                              std::uint64_t recordId);
  // Where a live room process serves the room (0 when none does).
  std::uint32_t ServedAddress(std::int32_t roomId) const;
  std::uint16_t ServedPort(std::int32_t roomId) const;
  // The site's broadcast mic: granted when free, to its holder again, or
  // when its holder's room is no longer served by a live process.
  bool ClaimBroadcast(std::int32_t userId, std::int32_t roomId);
  void BroadcastReleased(std::int32_t userId);
  // Frees the broadcast mic when its holder's room lost its process, and
  // tells every room that nobody holds it (they would show him until the
  // next claim otherwise).
  void DropLostBroadcast();

 private:
  bus::Bus& bus_;
  SessionTable& sessions_;
  RoomBoard& board_;
  std::chrono::milliseconds admitTimeout_;
  HallSessionGrants sessionGrants_;
  std::mutex broadcastMutex_;
  std::int32_t broadcastHolder_ = 0;
  std::int32_t broadcastRoom_ = 0;
  std::unique_ptr<bus::Subscription> sessionQuestions_, imQuestions_, broadcast_, active_;
};

}  // namespace orv::server::site
