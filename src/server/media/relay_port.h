#pragma once
// What the media relay decides for one microphone port, free of sockets and
// clocks so that it can be tested alone: who publishes there (per room), who
// listens, and to whom each datagram goes. See docs/media_relay.md.
#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "av/relay_protocol.h"
#include "server/common/media_grants.h"

namespace orv::server::media {

struct Endpoint {
  std::uint32_t ip = 0;  // host order
  std::uint16_t port = 0;
  auto operator<=>(const Endpoint&) const = default;
};

// Where the datagram just handled, and the control messages it caused, go.
struct RelayOutput {
  std::vector<Endpoint> forwardTo;  // the datagram as it came
  std::vector<std::pair<Endpoint, std::array<std::uint8_t, av::RelayMessage::kLength>>> messages;
  void clear() {
    forwardTo.clear();
    messages.clear();
  }
};

struct RelayLimits {
  std::chrono::milliseconds silence{5000};      // a publisher or receiver this long unheard is dropped
  std::chrono::milliseconds grantRecheck{500};  // a publisher's grant is asked again this often
  std::size_t maxPublishers = 256;              // per port, all rooms together
  std::size_t maxSubscribers = 4096;            // per port, all rooms together
  // Per port: the sockets one user may publish or listen from (a new one
  // replaces his least recently heard), and the sockets one address may hold.
  std::size_t maxPerUser = 4;
  std::size_t maxPerAddress = 64;
};

class RelayPort {
 public:
  using Clock = std::chrono::steady_clock;

  // `broadcast`: the site-wide port, whose stream reaches every room.
  RelayPort(std::uint16_t mediaPort, bool broadcast, const MediaGrants& grants, RelayLimits limits = {});

  void OnDatagram(Endpoint from, std::span<const std::uint8_t> datagram, Clock::time_point now, RelayOutput& out);
  // Drops publishers and receivers that went silent.
  void Expire(Clock::time_point now);

  std::uint16_t MediaPort() const { return mediaPort_; }
  std::size_t PublisherCount() const { return publishers_.size(); }
  std::size_t SubscriberCount() const { return subscribers_.size(); }
  std::uint64_t Forwarded() const { return forwarded_; }  // datagrams forwarded
  std::uint64_t Refused() const { return refused_; }      // datagrams of no accepted publisher

 private:
  // The room a stream or a receiver belongs to; the broadcast port has one for all.
  static constexpr std::int32_t kEveryRoom = -1;
  struct Publisher {
    std::int32_t userId = 0;
    av::MediaProof proof;
    std::int32_t room = 0;
    Clock::time_point heard, checked;
  };
  struct Subscriber {
    std::int32_t userId = 0;
    av::MediaProof proof;
    std::int32_t room = 0;
    Clock::time_point heard;
    // Whether he may receive `allowedFor`'s stream, as the room service last said.
    std::int32_t allowedFor = 0;
    bool allowed = false;
    Clock::time_point allowedChecked;
  };
  // Whether the subscriber may receive `publisherId`'s stream; asks the room
  // service at most every grantRecheck per subscriber.
  bool MayReceive(Subscriber& sub, std::int32_t publisherId, Clock::time_point now) const;

  // Whether `proof` shows that the sender at `from` acts for the user.
  bool Proves(std::int32_t userId, av::MediaProof proof, Endpoint from) const;
  // The room the user may publish to from `from`; none when he may not.
  std::optional<std::int32_t> PublishRoom(std::int32_t userId, av::MediaProof proof, Endpoint from) const;
  std::optional<std::int32_t> ListenRoom(std::int32_t userId, av::MediaProof proof, Endpoint from) const;
  // Room for one more socket of `userId` at `from`: his oldest goes when he is
  // at his limit; false when the address is at its limit.
  bool MakeRoomFor(std::int32_t userId, Endpoint from, Clock::time_point now);
  void OnHello(Endpoint from, const av::RelayMessage& m, Clock::time_point now, RelayOutput& out);
  void OnSubscribe(Endpoint from, const av::RelayMessage& m, Clock::time_point now, RelayOutput& out);
  void OnBye(Endpoint from, const av::RelayMessage& m);
  void OnRtp(Endpoint from, Clock::time_point now, RelayOutput& out);
  static std::array<std::uint8_t, av::RelayMessage::kLength> SourceMessage(std::int32_t userId);

  std::uint16_t mediaPort_;
  bool broadcast_;
  const MediaGrants& grants_;
  RelayLimits limits_;
  std::map<Endpoint, Publisher> publishers_;
  std::map<Endpoint, Subscriber> subscribers_;
  std::uint64_t forwarded_ = 0, refused_ = 0;
};

}  // namespace orv::server::media
