/*
 * Connects one room process to the hall over the bus. The constructor subscribes to admissions,
 * media grant questions and forwarded hall records for each room that has a port, and to site-wide
 * notices, arrivals, ended sessions and heartbeats. It then announces itself and starts a thread
 * that repeats the heartbeat, prunes idle replicas and reports members as active. The destructor
 * stops that thread, drops the subscriptions and sends an empty heartbeat. The free functions are
 * the room's outbound calls to the hall.
 */
#include "server/site/room_site_link.h"

#include <cstdio>
#include <exception>
#include <random>

#include "server/site/bus_media_grants.h"
#include "server/site/room_directory.h"

namespace orv::server::site {

void PublishSiteNotice(bus::Bus& bus, const wire::Bytes& record, bool stampEach) {
  bus.Publish(subjects::kSiteNotice, wire::view(EncodeSiteNotice({stampEach, record})));
}

void PublishEntered(bus::Bus& bus, std::int32_t userId, std::int32_t key, std::int32_t roomId) {
  bus.Publish(subjects::kEntered, wire::view(EncodeEntered({userId, key, roomId})));
}

bool ClaimBroadcast(bus::Bus& bus, std::int32_t userId, std::int32_t roomId) {
  // Reuses the Entered message with key 0. No answer within kAdmitTimeout, or any reply other than
  // the single byte 1, counts as refused.
  const auto answer =
      bus.Request(subjects::kClaimBroadcast, wire::view(EncodeEntered({userId, 0, roomId})), kAdmitTimeout);
  return answer && answer->size() == 1 && (*answer)[0] == 1;
}

void PublishBroadcastReleased(bus::Bus& bus, std::int32_t userId) {
  // A SessionEnded message with key 0.
  bus.Publish(subjects::kBroadcastReleased, wire::view(EncodeSessionEnded({userId, 0})));
}

RoomSiteLink::RoomSiteLink(bus::Bus& bus, room::RoomCore& core, room::RoomService& service, SessionTable& replicas,
                           const RoomPresence& presence, std::uint32_t advertisedAddress,
                           std::chrono::milliseconds heartbeat)
    : bus_(bus),
      core_(core),
      service_(service),
      replicas_(replicas),
      presence_(presence),
      address_(advertisedAddress),
      heartbeat_(heartbeat),
      instance_((std::uint64_t{std::random_device{}()} << 32) | std::random_device{}()),
      rooms_(core.RoomIds()) {
  for (std::int32_t roomId : rooms_) {
    // A room without a port is not served here: it gets no per-room subscriptions, and Beat leaves
    // it out too.
    if (!service_.RoomPort(roomId)) continue;
    subscriptions_.push_back(bus_.Serve(subjects::Admit(roomId), [this, roomId](const std::string&, wire::ByteView p) {
      return TakeAdmission(roomId, p);
    }));
    // The media relay's questions about this room's users.
    subscriptions_.push_back(ServeGrants(bus_, subjects::RoomGrants(roomId), core_));
    subscriptions_.push_back(bus_.Subscribe(subjects::HallRecord(roomId), [this](const std::string&, wire::ByteView p) {
      const auto m = DecodeHallRecord(p);
      if (!m) return;
      // The service answers as if the record had reached its own hall or auxiliary port from that
      // endpoint.
      service_.FromHall(m->aux ? room::HallPort::Aux : room::HallPort::Hall, room::Endpoint{m->address, m->port},
                        wire::view(m->record), m->recordId);
    }));
  }
  subscriptions_.push_back(bus_.Subscribe(subjects::kSiteNotice, [this](const std::string&, wire::ByteView p) {
    if (const auto n = DecodeSiteNotice(p)) service_.Deliver(core_.FromSite(wire::view(n->record), n->stampEach));
  }));
  subscriptions_.push_back(bus_.Subscribe(subjects::kEntered, [this](const std::string&, wire::ByteView p) {
    const auto e = DecodeEntered(p);
    // An arrival in another process's room takes the user out of his room here and forgets his
    // copied session, so he is in one room at a time.
    if (!e || service_.RoomPort(e->roomId)) return;  // one of ours: the login moved him already
    room::Outbox out;
    core_.LeaveForElsewhere(out, e->userId, e->roomId);
    service_.Deliver(out);
    replicas_.Forget(e->userId, e->key);
  }));
  subscriptions_.push_back(bus_.Subscribe(subjects::kSessionEnded, [this](const std::string&, wire::ByteView p) {
    if (const auto e = DecodeSessionEnded(p)) replicas_.Forget(e->userId, e->key);
  }));
  // Two processes serving one room split its users between them: say so
  // loudly, once per other process, on both sides.
  subscriptions_.push_back(bus_.Subscribe(subjects::kHeartbeat, [this](const std::string&, wire::ByteView p) {
    const auto h = DecodeHeartbeat(p);
    if (!h) return;
    const std::vector<std::int32_t> both = ContestedRooms(*h, instance_, rooms_);
    // Warns at most once per other instance and for at most 64 instances, so a lasting contender
    // does not flood stderr.
    if (both.empty() || contenders_.count(h->instance) || contenders_.size() >= 64) return;
    contenders_.insert(h->instance);
    std::string list;
    for (std::int32_t roomId : both) list += (list.empty() ? "" : ",") + std::to_string(roomId);
    std::fprintf(
        stderr,
        "orvella-server: another process serves rooms of this one too (%s); give each room process its own --rooms\n",
        list.c_str());
  }));
  // The first heartbeat goes out before the thread's first wait, so the hall learns of the rooms
  // without waiting a full interval.
  bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat(Beat(false))));
  beat_ = std::thread([this] { Run(); });
}

RoomSiteLink::~RoomSiteLink() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  beat_.join();
  // The subscriptions go before the final empty heartbeat, so no admission is taken after the
  // rooms are announced gone.
  subscriptions_.clear();
  // The hall and the pages forget these rooms now rather than at the liveness time.
  bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat(Beat(true))));
}

std::optional<wire::Bytes> RoomSiteLink::TakeAdmission(std::int32_t roomId, wire::ByteView payload) {
  const std::optional<Session> s = DecodeAdmission(payload);
  // A payload that fails to decode or names another room gets nullopt instead of an answer.
  if (!s || s->admittedRoom != roomId) return std::nullopt;
  AdmissionAnswer a;
  // taken is false when the replica table refuses the session; the address and port are sent
  // either way.
  a.taken = replicas_.Adopt(*s);
  a.address = address_;
  a.port = service_.RoomPort(roomId);
  return EncodeAdmissionAnswer(a);
}

Heartbeat RoomSiteLink::Beat(bool stopping) const {
  Heartbeat h;
  h.instance = instance_;
  // A stopping beat carries no rooms, which the directory takes as an immediate goodbye.
  if (stopping) return h;
  for (std::int32_t roomId : rooms_)
    if (const std::uint16_t port = service_.RoomPort(roomId))
      h.rooms.push_back(ServedRoom{roomId, address_, port, presence_.Online(roomId)});
  return h;
}

void RoomSiteLink::Run() {
  std::unique_lock lock(mutex_);
  auto pruned = std::chrono::steady_clock::now();
  // wait_for returns true only once stopping_ is set, so each timeout is one heartbeat tick.
  while (!wake_.wait_for(lock, heartbeat_, [this] { return stopping_; })) {
    // The lock is released while publishing, so the destructor can set stopping_ without waiting
    // on the bus.
    lock.unlock();
    try {
      bus_.Publish(subjects::kHeartbeat, wire::view(EncodeHeartbeat(Beat(false))));
      const auto now = std::chrono::steady_clock::now();
      // Pruning and the activity report run once per kActiveInterval (30 s), not on every beat.
      if (now - pruned >= kActiveInterval) {
        // Drops copied sessions unused for the last 120 seconds.
        replicas_.ForgetIdle(now - kReplicaIdle);
        // The hall's guests in rooms here are not idle there.
        const auto members = core_.MemberSessions();
        // Members go in slices of at most 8192 pairs; for example, 20000 members are sent as 8192,
        // 8192 and 3616.
        for (std::size_t at = 0; at < members.size(); at += kMaxActivePerMessage) {
          const std::vector<std::pair<std::int32_t, std::int32_t>> part(
              members.begin() + static_cast<std::ptrdiff_t>(at),
              members.begin() + static_cast<std::ptrdiff_t>(std::min(members.size(), at + kMaxActivePerMessage)));
          bus_.Publish(subjects::kSessionsActive, wire::view(EncodeActive(part)));
        }
        pruned = now;
      }
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvella-server: site heartbeat: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace orv::server::site
