/*
 * Carries the media relay's grant questions over the bus as 13-byte requests and 4-byte answers.
 * ServeGrants decodes a question and answers it from a MediaGrants of its own process.
 * BusMediaGrants encodes a question, waits for the reply and reads a missing or misshaped reply as
 * 0, which every caller takes as no. In room mode most questions go first to the hall for the
 * admitted room and then to that room's subject; in IM-call mode they all go to the IM subject.
 * HallSessionGrants answers the hall's part from the session table.
 */
#include "server/site/bus_media_grants.h"

#include <arpa/inet.h>

#include <cstring>

namespace orv::server::site {
namespace {

// Layout: byte 0 the question, bytes 1–4 the user, 5–8 `a`, 9–12 `b`.
constexpr std::size_t kQuestionSize = 13;  // question, user, a, b

// The integers are copied with memcpy in the host's byte order, so the asking and answering
// processes read them alike only when they share that order.
wire::Bytes EncodeQuestion(std::uint8_t q, std::int32_t userId, std::int32_t a, std::uint32_t b) {
  wire::Bytes m(kQuestionSize);
  m[0] = q;
  std::memcpy(m.data() + 1, &userId, 4);
  std::memcpy(m.data() + 5, &a, 4);
  std::memcpy(m.data() + 9, &b, 4);
  return m;
}

wire::Bytes AnswerOf(std::int32_t v) {
  wire::Bytes m(4);
  std::memcpy(m.data(), &v, 4);
  return m;
}

}  // namespace

namespace subjects {
std::string RoomGrants(std::int32_t roomId) { return "orv.grants.room." + std::to_string(roomId); }
}  // namespace subjects

// `grants` is captured by reference, so it must outlive the returned subscription. A payload of
// the wrong size, or an unknown question byte, gets no answer.
std::unique_ptr<bus::Subscription> ServeGrants(bus::Bus& bus, const std::string& subject, const MediaGrants& grants) {
  using Q = BusMediaGrants::Question;
  return bus.Serve(subject, [&grants](const std::string&, wire::ByteView p) -> std::optional<wire::Bytes> {
    if (p.size() != kQuestionSize) return std::nullopt;
    std::int32_t userId = 0, a = 0;
    std::uint32_t b = 0;
    std::memcpy(&userId, p.data() + 1, 4);
    std::memcpy(&a, p.data() + 5, 4);
    std::memcpy(&b, p.data() + 9, 4);
    // Only the low 16 bits of `a` are used as a media port; RoomSession and ImCall use the full
    // `a` as a session key instead.
    const auto port = static_cast<std::uint16_t>(a);
    switch (static_cast<Q>(p[0])) {
      case Q::RoomOf: return AnswerOf(grants.RoomOfUser(userId).value_or(0));
      case Q::Publish: return AnswerOf(grants.MayPublish(userId, port) ? 1 : 0);
      case Q::Receive: return AnswerOf(grants.MayReceive(userId, port, static_cast<std::int32_t>(b)) ? 1 : 0);
      case Q::RoomSession: return AnswerOf(grants.HoldsRoomSession(userId, a, b) ? 1 : 0);
      case Q::ImCall: return AnswerOf(grants.HoldsImCall(userId, a, b) ? 1 : 0);
    }
    return std::nullopt;
  });
}

// A session with no admitted room (0) answers as not in any room, so ServeGrants sends 0.
std::optional<std::int32_t> HallSessionGrants::RoomOfUser(std::int32_t userId) const {
  const std::optional<Session> s = sessions_.Find(userId);
  if (!s || s->admittedRoom == 0) return std::nullopt;
  return s->admittedRoom;
}

// A key of 0 never matches. The question carries the address in host order, and it is converted
// with htonl before it is compared with the session's stored address.
bool HallSessionGrants::HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const {
  const std::optional<Session> s = sessions_.Find(userId);
  return s && s->key != 0 && s->key == sessionKey && s->address == htonl(ipv4);
}

// Any failure (no server on the subject, a timeout after `timeout_`, or a reply that is not
// exactly 4 bytes) comes back as 0.
std::int32_t BusMediaGrants::Ask(const std::string& subject, Question q, std::int32_t userId, std::int32_t a,
                                 std::uint32_t b) const {
  const wire::Bytes m = EncodeQuestion(static_cast<std::uint8_t>(q), userId, a, b);
  const std::optional<wire::Bytes> reply = bus_.Request(subject, wire::view(m), timeout_);
  if (!reply || reply->size() != 4) return 0;
  std::int32_t v = 0;
  std::memcpy(&v, reply->data(), 4);
  return v;
}

std::int32_t BusMediaGrants::AdmittedRoom(std::int32_t userId) const {
  return Ask(subjects::kHallGrants, Question::RoomOf, userId, 0, 0);
}

// Two round trips in room mode. For example, the hall says 7, and room 7's process answers 0
// because the user is admitted but not yet in, so the result is nullopt. Only a matching 7 yields
// 7.
std::optional<std::int32_t> BusMediaGrants::RoomOfUser(std::int32_t userId) const {
  if (of_ == Of::ImCalls) {
    const std::int32_t room = Ask(subjects::kImGrants, Question::RoomOf, userId, 0, 0);
    return room ? std::optional(room) : std::nullopt;
  }
  const std::int32_t admitted = AdmittedRoom(userId);
  if (admitted == 0) return std::nullopt;
  // Admitted is not yet in: the room's process says whether he is.
  const std::int32_t room = Ask(subjects::RoomGrants(admitted), Question::RoomOf, userId, 0, 0);
  return room == admitted ? std::optional(room) : std::nullopt;
}

bool BusMediaGrants::MayPublish(std::int32_t userId, std::uint16_t mediaPort) const {
  if (of_ == Of::ImCalls) return Ask(subjects::kImGrants, Question::Publish, userId, mediaPort, 0) == 1;
  const std::int32_t room = AdmittedRoom(userId);
  return room != 0 && Ask(subjects::RoomGrants(room), Question::Publish, userId, mediaPort, 0) == 1;
}

// Ports outside the private range are granted without any bus traffic; inside it, the hall and
// then the room's process are both asked.
bool BusMediaGrants::MayReceive(std::int32_t userId, std::uint16_t mediaPort, std::int32_t publisherId) const {
  const auto publisher = static_cast<std::uint32_t>(publisherId);
  if (of_ == Of::ImCalls) return Ask(subjects::kImGrants, Question::Receive, userId, mediaPort, publisher) == 1;
  // Public and broadcast streams reach everyone in the room; only the
  // private microphones ask the room.
  if (mediaPort < MediaPorts::kPrivateBase || mediaPort >= MediaPorts::kPrivateBase + MediaPorts::kPrivateCount)
    return true;
  const std::int32_t room = AdmittedRoom(userId);
  return room != 0 && Ask(subjects::RoomGrants(room), Question::Receive, userId, mediaPort, publisher) == 1;
}

bool BusMediaGrants::HoldsRoomSession(std::int32_t userId, std::int32_t sessionKey, std::uint32_t ipv4) const {
  // Room sessions are checked only in room mode, and IM calls only in IM-call mode; the other mode
  // answers false without asking.
  if (of_ == Of::ImCalls) return false;
  return Ask(subjects::kHallGrants, Question::RoomSession, userId, sessionKey, ipv4) == 1;
}

bool BusMediaGrants::HoldsImCall(std::int32_t userId, std::int32_t imSessionKey, std::uint32_t ipv4) const {
  if (of_ != Of::ImCalls) return false;
  return Ask(subjects::kImGrants, Question::ImCall, userId, imSessionKey, ipv4) == 1;
}

}  // namespace orv::server::site
