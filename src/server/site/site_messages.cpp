/*
 * Encodes each bus message as a flat run of fixed-width fields in a set order, with byte strings
 * prefixed by a 32-bit length. It decodes a message by reading the same fields back in that order.
 * Unpacker reads through wire::Reader, so each decoder reads every field without checking as it
 * goes. At the end it checks once that the reader reports ok and that every byte was consumed;
 * otherwise it returns nullopt.
 */
#include "server/site/site_messages.h"

#include <algorithm>

namespace orv::server::site {
namespace {

constexpr std::size_t kMaxNick = 64;
constexpr std::size_t kMaxRecord = 65536;

// Appends fields; reads them back in the same order.
class Packer {
 public:
  Packer& u8(std::uint8_t v) { return put(&v, 1); }
  Packer& u16(std::uint16_t v) { return put(&v, 2); }
  Packer& i32(std::int32_t v) { return put(&v, 4); }
  Packer& u32(std::uint32_t v) { return put(&v, 4); }
  Packer& u64(std::uint64_t v) { return put(&v, 8); }
  Packer& bytes(wire::ByteView v) {
    // The length goes first as 32 bits, and the decoder reads it back to bound the copy.
    u32(static_cast<std::uint32_t>(v.size()));
    return put(v.data(), v.size());
  }
  wire::Bytes take() { return std::move(b_); }

 private:
  // Copies the value's bytes as they lie in memory, so the byte order is the host's.
  Packer& put(const void* p, std::size_t n) {
    const auto* c = static_cast<const std::uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
    return *this;
  }
  wire::Bytes b_;
};

class Unpacker {
 public:
  explicit Unpacker(wire::ByteView b) : r_(b) {}
  std::uint8_t u8() { return Next<std::uint8_t>(); }
  std::uint16_t u16() { return Next<std::uint16_t>(); }
  std::int32_t i32() { return Next<std::int32_t>(); }
  std::uint32_t u32() { return Next<std::uint32_t>(); }
  std::uint64_t u64() { return Next<std::uint64_t>(); }
  wire::Bytes bytes(std::size_t max) {
    const std::uint32_t n = u32();
    // An overlong length marks the reader failed and returns nothing, so whole() rejects the
    // message later.
    if (n > max) {
      r_.refuse();
      return {};
    }
    wire::Bytes v = r_.rawCopy(at_, n);
    at_ += n;
    return v;
  }
  // Everything read, nothing left over.
  bool whole() { return r_.ok() && at_ == r_.size(); }

 private:
  template <class T>
  T Next() {
    // The read position is passed explicitly, and at_ advances by the type's size whether or not
    // the read succeeded; any failure stays in the reader's state.
    T v{};
    if constexpr (sizeof(T) == 1) v = r_.u8(at_);
    if constexpr (sizeof(T) == 2) v = r_.u16(at_);
    if constexpr (sizeof(T) == 4) v = static_cast<T>(r_.u32(at_));
    // Eight-byte values go through the reader's signed 64-bit read and are cast back, which keeps
    // the bits.
    if constexpr (sizeof(T) == 8) v = static_cast<T>(r_.i64(at_));
    at_ += sizeof(T);
    return v;
  }
  wire::Reader r_;
  std::size_t at_ = 0;
};

wire::ByteView View(const std::string& s) { return wire::view(s.data(), s.size()); }

}  // namespace

namespace subjects {
// For example, room 7 gives "orv.admit.7" and "orv.hall.7".
std::string Admit(std::int32_t roomId) { return "orv.admit." + std::to_string(roomId); }
std::string HallRecord(std::int32_t roomId) { return "orv.hall." + std::to_string(roomId); }
}  // namespace subjects

wire::Bytes EncodeAdmission(const Session& s) {
  Packer p;
  // The fixed part is 17 bytes, then the length and the nick cut to 64 bytes; a 5-byte nick makes
  // a 26-byte message.
  p.i32(s.userId).i32(s.key).u32(s.address).u8(s.guest ? 1 : 0).i32(s.admittedRoom);
  p.bytes(View(s.nick.substr(0, kMaxNick)));
  return p.take();
}

std::optional<Session> DecodeAdmission(wire::ByteView b) {
  Unpacker u(b);
  Session s;
  s.userId = u.i32();
  s.key = u.i32();
  s.address = u.u32();
  s.guest = u.u8() != 0;
  s.admittedRoom = u.i32();
  const wire::Bytes nick = u.bytes(kMaxNick);
  s.nick.assign(nick.begin(), nick.end());
  // A message with a zero userId or zero key is refused, as is one with a bad length.
  if (!u.whole() || s.userId == 0 || s.key == 0) return std::nullopt;
  return s;
}

wire::Bytes EncodeAdmissionAnswer(const AdmissionAnswer& a) {
  // Always 7 bytes: flag, address and port.
  return Packer().u8(a.taken ? 1 : 0).u32(a.address).u16(a.port).take();
}

std::optional<AdmissionAnswer> DecodeAdmissionAnswer(wire::ByteView b) {
  Unpacker u(b);
  AdmissionAnswer a;
  a.taken = u.u8() != 0;
  a.address = u.u32();
  a.port = u.u16();
  if (!u.whole()) return std::nullopt;
  return a;
}

wire::Bytes EncodeHallRecord(const HallRecordMessage& m) {
  Packer p;
  // Fifteen bytes of header, then the 4-byte length and a record of at most 65536 bytes.
  p.u8(m.aux ? 1 : 0).u32(m.address).u16(m.port).u64(m.recordId).bytes(wire::view(m.record));
  return p.take();
}

std::optional<HallRecordMessage> DecodeHallRecord(wire::ByteView b) {
  Unpacker u(b);
  HallRecordMessage m;
  m.aux = u.u8() != 0;
  m.address = u.u32();
  m.port = u.u16();
  m.recordId = u.u64();
  m.record = u.bytes(kMaxRecord);
  if (!u.whole()) return std::nullopt;
  return m;
}

wire::Bytes EncodeSiteNotice(const SiteNotice& n) {
  return Packer().u8(n.stampEach ? 1 : 0).bytes(wire::view(n.record)).take();
}

std::optional<SiteNotice> DecodeSiteNotice(wire::ByteView b) {
  Unpacker u(b);
  SiteNotice n;
  n.stampEach = u.u8() != 0;
  n.record = u.bytes(kMaxRecord);
  if (!u.whole()) return std::nullopt;
  return n;
}

// Always 12 bytes; broadcast claims reuse it with key 0.
wire::Bytes EncodeEntered(const Entered& e) { return Packer().i32(e.userId).i32(e.key).i32(e.roomId).take(); }

std::optional<Entered> DecodeEntered(wire::ByteView b) {
  Unpacker u(b);
  Entered e;
  e.userId = u.i32();
  e.key = u.i32();
  e.roomId = u.i32();
  if (!u.whole()) return std::nullopt;
  return e;
}

wire::Bytes EncodeSessionEnded(const SessionEnded& e) { return Packer().i32(e.userId).i32(e.key).take(); }

std::optional<SessionEnded> DecodeSessionEnded(wire::ByteView b) {
  Unpacker u(b);
  SessionEnded e;
  e.userId = u.i32();
  e.key = u.i32();
  if (!u.whole()) return std::nullopt;
  return e;
}

wire::Bytes EncodeActive(const std::vector<std::pair<std::int32_t, std::int32_t>>& sessions) {
  Packer p;
  // Pairs past kMaxActivePerMessage are dropped here, so callers slice larger lists first.
  const std::size_t n = std::min(sessions.size(), kMaxActivePerMessage);
  p.u32(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) p.i32(sessions[i].first).i32(sessions[i].second);
  return p.take();
}

std::optional<std::vector<std::pair<std::int32_t, std::int32_t>>> DecodeActive(wire::ByteView b) {
  Unpacker u(b);
  const std::uint32_t n = u.u32();
  // The size is checked before reading, so the count must match the payload exactly: 3 pairs need
  // 4 + 24 = 28 bytes.
  if (n > kMaxActivePerMessage || b.size() != 4 + 8 * std::size_t{n}) return std::nullopt;
  std::vector<std::pair<std::int32_t, std::int32_t>> out;
  for (std::uint32_t i = 0; i < n; ++i) {
    const std::int32_t userId = u.i32();
    out.emplace_back(userId, u.i32());
  }
  if (!u.whole()) return std::nullopt;
  return out;
}

wire::Bytes EncodeHeartbeat(const Heartbeat& h) {
  Packer p;
  // Rooms past 65535 are not sent.
  const std::size_t n = std::min(h.rooms.size(), kMaxRoomsPerProcess);
  p.u64(h.instance).u32(static_cast<std::uint32_t>(n));
  for (std::size_t i = 0; i < n; ++i) {
    const ServedRoom& r = h.rooms[i];
    p.i32(r.roomId).u32(r.address).u16(r.port).i32(r.online);
  }
  return p.take();
}

std::optional<Heartbeat> DecodeHeartbeat(wire::ByteView b) {
  Unpacker u(b);
  Heartbeat h;
  h.instance = u.u64();
  const std::uint32_t n = u.u32();
  // A count above the limit is refused before any room is read or stored.
  if (n > kMaxRoomsPerProcess) return std::nullopt;
  for (std::uint32_t i = 0; i < n; ++i) {
    ServedRoom r;
    r.roomId = u.i32();
    r.address = u.u32();
    r.port = u.u16();
    r.online = u.i32();
    h.rooms.push_back(r);
  }
  // Each room takes 14 bytes after the 12-byte head, so a heartbeat with two rooms is 40 bytes.
  if (!u.whole() || h.rooms.size() != n) return std::nullopt;
  return h;
}

}  // namespace orv::server::site
