/*
 * Answers the hall's datagrams: probes on the probe socket, login and registration without a
 * session, and the remaining requests only when the record has its exact length and its sender
 * block names a session opened from the sending address. Replies are stamped with the server id
 * and a room id. Those to unverified senders are sent once, the others with the configured resend
 * count. Room entry joins the room store, the ledger and DecideEntry, and records password, ticket
 * and admission marks in the session table. When the config supplies admit, a room process must
 * accept the user before the answer names its address and port.
 */
#include "server/hall/hall_handler.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "server/common/text.h"
#include "server/hall/room_entry.h"
#include "server/storage/hall_records.h"
#include "wire/datetime.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/header.h"

namespace orv::server {
namespace {

// Faces the client offers are numbered 0 … 99.
constexpr std::uint16_t kMaxFaceIndex = 99;
// Keeps the registration counters small when many addresses register.
constexpr std::size_t kMaxRegistrationWindows = 4096;

// The GBK bytes of a short text field, as received.
std::string GbkField(wire::ByteView data, std::size_t offset, std::size_t maxBytes) {
  wire::Reader r(data);
  return r.shortTextGbk(offset, maxBytes);
}

// A plausible e-mail address: something@something.something, no blanks.
bool PlausibleEmail(const std::string& email) {
  const auto at = email.find('@');
  if (at == std::string::npos || at == 0 || email.find('@', at + 1) != std::string::npos) return false;
  const auto dot = email.find('.', at + 2);
  if (dot == std::string::npos || dot + 1 >= email.size()) return false;
  return email.find_first_of(" \t\r\n") == std::string::npos && !HasControlCharacters(email);
}

}  // namespace

HallHandler::HallHandler(Storage& storage, SessionTable& sessions, const RoomPresence& presence, HallConfig config)
    : storage_(storage),
      sessions_(sessions),
      presence_(presence),
      config_(std::move(config)),
      logins_(config_.logins, config_.clock) {}

void HallHandler::SetAnnouncedPorts(std::uint16_t hallPort, std::uint16_t auxPort) {
  hallPort_ = hallPort;
  auxPort_ = auxPort;
}

wire::TRoomInfo HallHandler::ServedRecord(const Room& room, bool showPassword) const {
  wire::TRoomInfo info = RoomRecord(room, RoomRecordView{config_.roomServerAddress, showPassword});
  // A non-zero port or address from the config's callbacks overrides the room server's; zero keeps
  // it.
  if (config_.servedRoomPort)
    if (const std::uint16_t port = config_.servedRoomPort(room.roomId)) info.roomPort = port;
  if (config_.servedRoomAddress)
    if (const std::uint32_t address = config_.servedRoomAddress(room.roomId)) info.serverAddress = address;
  return info;
}

// The config's clock, when set, replaces the local day count.
double HallHandler::Now() const { return config_.localTime ? config_.localTime() : wire::nowLocalDayCount(); }

HallReply HallHandler::Answer(wire::Bytes record, std::int32_t roomId) const {
  wire::stampServerAndRoom(record, config_.serverId, roomId);
  return HallReply{std::move(record), config_.answerResendCount};
}

HallReply HallHandler::Unverified(HallReply reply) {
  reply.resendCount = 1;  // once, no acknowledgement asked for
  return reply;
}

std::optional<HallReply> HallHandler::Handle(const HallRequest& q) {
  // Shorter than the packet header: there is no command to read.
  if (q.data.size() < wire::PacketHeader::kSize) return std::nullopt;
  const std::int32_t cmd = wire::peekCmd(q.data);

  // The probe socket answers only probes; any other command there goes unanswered.
  if (q.socket == HallSocket::Probe) return cmd == wire::ServerProbeRequest::kCmd ? Probe(q) : std::nullopt;
  // The auxiliary port carries only the room economy's gifts.
  if (q.socket == HallSocket::Aux) return std::nullopt;

  switch (cmd) {
    case wire::HallLoginRequest::kCmd: return Login(q);
    case wire::RegisterRequest::kCmd: return Register(q);
    default: break;
  }

  // Everything else carries the sender block and needs the session it names.
  wire::Reader r(q.data);
  // The sender block's user id and key sit at offsets 12 and 16, so 20 bytes are the least a
  // session request can have.
  if (q.data.size() < 20) return std::nullopt;
  const std::int32_t userId = r.i32(12);
  const std::int32_t key = r.i32(16);
  auto exactly = [&](std::size_t n) { return q.data.size() == n; };

  switch (cmd) {
    case wire::HallLogoutRequest::kCmd:
      // A logout gets no answer, whether or not Close matched a session.
      if (exactly(wire::HallLogoutRequest::kSize)) sessions_.Close(userId, key, q.address);
      return std::nullopt;
    case wire::ChangePasswordRequest::kCmd:
    case wire::SaveUserInfoRequest::kCmd:
    case wire::RoomLookupRequest::kCmd:
    case wire::RoomEntryRequest::kCmd:
    case wire::MngRightTableRequest::kCmd:
    case wire::RoomRightTableRequest::kCmd:
    case wire::GiftListRequest::kCmd: break;
    default: return std::nullopt;
  }

  // The length first: a malformed record never counts as session activity.
  std::size_t expected = 0;
  switch (cmd) {
    case wire::ChangePasswordRequest::kCmd: expected = wire::ChangePasswordRequest::kSize; break;
    case wire::SaveUserInfoRequest::kCmd: expected = wire::SaveUserInfoRequest::kSize; break;
    case wire::RoomLookupRequest::kCmd: expected = wire::RoomLookupRequest::kSize; break;
    case wire::RoomEntryRequest::kCmd: expected = wire::RoomEntryRequest::kSize; break;
    // The right-table and gift-list requests carry nothing beyond the sender block.
    default: expected = 20; break;
  }
  if (!exactly(expected)) return std::nullopt;

  const std::optional<Session> session = sessions_.Check(userId, key, q.address);
  // A request naming no matching session gets no answer at all.
  if (!session) return std::nullopt;

  switch (cmd) {
    case wire::ChangePasswordRequest::kCmd: return ChangePassword(q, *session);
    case wire::SaveUserInfoRequest::kCmd: return SaveUserInfo(q, *session);
    case wire::RoomLookupRequest::kCmd: return LookUpRoom(q, *session);
    case wire::RoomEntryRequest::kCmd: return EnterRoom(q, *session);
    case wire::MngRightTableRequest::kCmd: return MngRights();
    case wire::RoomRightTableRequest::kCmd: return RoomRights();
    case wire::GiftListRequest::kCmd: return GiftList();
    default: return std::nullopt;
  }
}

std::optional<HallReply> HallHandler::Probe(const HallRequest& q) {
  if (q.data.size() != wire::ServerProbeRequest::kSize) return std::nullopt;
  wire::ProbeAnswer a;
  a.serverId = config_.serverId;
  a.hallPort = hallPort_.load();
  a.auxPort = auxPort_.load();
  // A probe carries no session, so its answer is sent once.
  return Unverified(Answer(wire::encode(a)));
}

std::optional<HallReply> HallHandler::Login(const HallRequest& q) {
  if (q.data.size() != wire::HallLoginRequest::kSize) return std::nullopt;
  wire::Reader r(q.data);
  const std::int32_t userId = r.i32(12);
  const std::string password = GbkField(q.data, 16, 32);

  wire::LoginAnswer a;
  // Prices are filled in before any check, so failed answers carry them as well.
  const Prices prices = storage_.Catalogue().CurrentPrices();
  a.loudspeakerPrice = prices.loudspeaker;
  a.dicePrice = prices.dice;
  auto fail = [&](wire::LoginResult result) {
    a.result = static_cast<std::int32_t>(result);
    return Unverified(Answer(wire::encode(a)));
  };

  // A banned address is refused before guests and accounts alike.
  if (storage_.Accounts().IsAddressBanned(q.address)) return fail(wire::LoginResult::IpBanned);

  // User id 0 asks for a guest: there is no password check, only the session table's guest bounds,
  // and ServerFull when they are reached.
  if (userId == 0) {
    const std::optional<Session> guest = sessions_.OpenGuest(q.address);
    if (!guest) return fail(wire::LoginResult::ServerFull);
    a.sessionKey = guest->key;
    a.user = GuestBlock(*guest);
    return Unverified(Answer(wire::encode(a)));
  }
  // Negative ids and ids in the guest range cannot log in with a password; they get the same
  // answer as a wrong password.
  if (userId < 0 || IsGuestId(userId)) return fail(wire::LoginResult::WrongIdOrPassword);
  // An account in its back-off after wrong passwords gets no check at all.
  if (!logins_.AccountOpen(userId, q.address)) return fail(wire::LoginResult::WrongIdOrPassword);

  const LoginOutcome outcome = storage_.Accounts().CheckLogin(userId, password);
  switch (outcome.check) {
    // An unknown user and a wrong password get the same result, but only a wrong password feeds
    // the back-off.
    case LoginCheck::UnknownUser: return fail(wire::LoginResult::WrongIdOrPassword);
    case LoginCheck::WrongPassword: logins_.Failed(userId); return fail(wire::LoginResult::WrongIdOrPassword);
    case LoginCheck::Locked: return fail(wire::LoginResult::AccountBanned);
    case LoginCheck::Ok: break;
  }
  logins_.Succeeded(userId, q.address);
  const std::optional<Session> session = sessions_.OpenAccount(userId, q.address);
  if (!session) return fail(wire::LoginResult::ServerFull);
  // Recorded only after the session opened, so a login answered ServerFull leaves the account's
  // last login unchanged.
  storage_.Accounts().RecordLogin(userId, q.address, Now());
  a.sessionKey = session->key;
  a.user = UserBlock(outcome.account);  // with the previous login's address and time
  return Unverified(Answer(wire::encode(a)));
}

bool HallHandler::RegistrationAllowed(std::uint32_t address) {
  // A limit of zero or less turns the per-minute bound off.
  if (config_.registrationsPerMinute <= 0) return true;
  // Windows are whole minutes of the steady clock. E.g. with a limit of 3, a fourth registration
  // from one address in the same minute is refused, and the count restarts when the minute number
  // changes.
  const std::int64_t minute =
      std::chrono::duration_cast<std::chrono::minutes>(std::chrono::steady_clock::now().time_since_epoch()).count();
  std::lock_guard lock(registrationMutex_);
  // Beyond 4096 addresses, only the windows of other minutes are dropped; those of the current
  // minute stay.
  if (registrations_.size() > kMaxRegistrationWindows) {
    std::erase_if(registrations_, [minute](const auto& w) { return w.second.minute != minute; });
  }
  Window& w = registrations_[address];
  if (w.minute != minute) w = Window{minute, 0};
  if (w.count >= config_.registrationsPerMinute) return false;
  ++w.count;
  return true;
}

std::optional<HallReply> HallHandler::Register(const HallRequest& q) {
  const auto req = wire::decodeExact<wire::RegisterRequest>(q.data);
  if (!req) return std::nullopt;
  wire::RegisterAnswer a;
  NewAccount n;
  n.nick = Trimmed(req->nickName);
  // The password is kept as the raw GBK bytes at offset 29, while the nick and the e-mail are
  // trimmed.
  n.passwordGbk = GbkField(q.data, 29, 16);
  n.email = Trimmed(req->email);
  const bool valid =
      !n.nick.empty() && !HasControlCharacters(n.nick) && !Trimmed(n.passwordGbk).empty() && PlausibleEmail(n.email);
  // An invalid request never uses up the address's registration count. Either way an answer goes
  // out, and it carries a new id only when the store created an account.
  if (valid && RegistrationAllowed(q.address)) {
    if (const auto id = storage_.Accounts().Register(n)) a.newUserId = *id;
  }
  return Unverified(Answer(wire::encode(a)));
}

std::optional<HallReply> HallHandler::ChangePassword(const HallRequest& q, const Session& s) {
  wire::ChangePasswordAnswer a;
  // 1 stands until the store accepts the change, so guests always get 1.
  a.result = 1;
  const std::string oldPassword = GbkField(q.data, 20, 32);
  const std::string newPassword = GbkField(q.data, 53, 32);
  // An empty or all-blank new password is refused before the store is asked.
  if (!s.guest && !Trimmed(newPassword).empty() &&
      storage_.Accounts().ChangePassword(s.userId, oldPassword, newPassword))
    a.result = 0;
  return Answer(wire::encode(a));
}

std::optional<HallReply> HallHandler::SaveUserInfo(const HallRequest& q, const Session& s) {
  const auto req = wire::decodeExact<wire::SaveUserInfoRequest>(q.data);
  if (!req) return std::nullopt;
  wire::UserInfoAnswer a;
  a.result = 1;
  // A guest gets failure, with his guest block sent back.
  if (s.guest) {
    a.user = GuestBlock(s);
    return Answer(wire::encode(a));
  }
  const std::string nick = Trimmed(req->user.nickName);
  // The record must name the session's own user, with a non-blank nick free of control characters
  // and a face index of 0 … 99.
  const bool valid = req->user.userId == static_cast<std::uint32_t>(s.userId) && !nick.empty() &&
                     !HasControlCharacters(nick) && req->user.faceIndex <= kMaxFaceIndex;
  // Only the nick name and the face come from the client; type and balances are the server's.
  if (valid && storage_.Accounts().SaveProfile(s.userId, nick, req->user.faceIndex)) a.result = 0;
  // The answer carries the account as stored after the attempt, so a refused save shows the
  // unchanged profile.
  if (const auto account = storage_.Accounts().Find(s.userId)) a.user = UserBlock(*account);
  return Answer(wire::encode(a));
}

bool HallHandler::SeesRoomPassword(const Room& room, const Session& s, std::uint8_t userType) {
  if (s.guest) return false;
  // The owner and site administrators see the password; any other account sees it only as a
  // Manager member of the room.
  if (room.ownerId == s.userId || userType == kSiteAdministratorType) return true;
  return storage_.Rooms().HasMember(room.roomId, s.userId, RoomRole::Manager);
}

std::optional<HallReply> HallHandler::LookUpRoom(const HallRequest& q, const Session& s) {
  wire::Reader r(q.data);
  // The looked-up room id sits right after the sender block.
  const std::int32_t roomId = r.i32(20);
  wire::RoomLookupAnswer a;
  a.result = 1;
  a.room.roomId = roomId;
  if (const auto room = storage_.Rooms().Find(roomId)) {
    // Guests are never looked up as accounts and count as the guest type.
    const auto account = s.guest ? std::nullopt : storage_.Accounts().Find(s.userId);
    const std::uint8_t type = account ? account->userType : kGuestUserType;
    a.result = 0;
    a.room = ServedRecord(*room, SeesRoomPassword(*room, s, type));
  }
  // An unknown room is answered with result 1 and only the asked id filled in.
  return Answer(wire::encode(a), roomId);
}

std::optional<HallReply> HallHandler::EnterRoom(const HallRequest& q, const Session& s) {
  wire::Reader r(q.data);
  const std::int32_t roomId = r.i32(8);  // the requested room stands in the header
  const std::string password = GbkField(q.data, 20, 32);
  // Byte 53 equal to 1 means the client accepts the ticket it was offered.
  const bool ticketAccepted = r.u8(53) == 1;

  const std::optional<Room> room = storage_.Rooms().Find(roomId);
  const std::optional<Account> account = s.guest ? std::nullopt : storage_.Accounts().Find(s.userId);
  if (!s.guest && !account) return std::nullopt;  // the account went away under its session

  EntryRequest e;
  e.room = room ? &*room : nullptr;
  e.userId = s.userId;
  e.userType = account ? account->userType : kGuestUserType;
  e.guest = s.guest;
  e.accountLocked = account && account->locked;
  e.passwordGbk = password;
  e.ticketAccepted = ticketAccepted;
  // A password this session already gave for the room is not asked for again.
  e.passwordPassed = s.passwordPassed.count(roomId) > 0;
  if (room) {
    RoomStore& rooms = storage_.Rooms();
    e.blacklisted = rooms.HasMember(roomId, s.userId, RoomRole::Blacklist) ||
                    rooms.IsBanned(roomId, s.guest ? 0 : s.userId, s.address, Now());
    e.manager = !s.guest && rooms.HasMember(roomId, s.userId, RoomRole::Manager);
    e.ticketFree = !s.guest && rooms.HasMember(roomId, s.userId, RoomRole::TicketFree);
    e.ticketPaid = !s.guest && storage_.Money().HasPaidTicket(s.userId, roomId);
    e.online = presence_.Online(roomId);
  }
  EntryDecision d = DecideEntry(e);
  // Marked before the ticket and admission steps, so a correct password counts even when this
  // entry ends in a refusal or a ticket offer.
  if (d.passwordGiven) sessions_.MarkPasswordPassed(s.userId, s.key, roomId);
  // A site's room nobody serves now is refused before its ticket is charged
  // (the admission below decides for every other entry).
  if (config_.admit && d.step == EntryStep::ChargeTicket && config_.servedRoomPort &&
      config_.servedRoomPort(roomId) == 0) {
    d.step = EntryStep::Refuse;
    d.result = wire::RoomEntryResult::NotOpen;
  }

  auto offerTicket = [&](std::int32_t fee) {
    sessions_.MarkTicketOffered(s.userId, s.key, roomId, fee);
    wire::RoomTicketAnswer t;
    t.roomId = roomId;
    t.ticketFee = fee;
    return Answer(wire::encode(t), roomId);
  };
  // The room's current fee is offered and remembered as the most this session will be charged.
  if (d.step == EntryStep::AskTicket) return offerTicket(room->ticket);
  if (d.step == EntryStep::ChargeTicket) {
    // At most the fee this session was offered: a fee raised between the
    // offer and the acceptance is offered again, not charged.
    const auto offered = s.offeredTickets.find(roomId);
    // With no recorded offer the limit is 0. E.g. offered 50, then the fee is raised to 80:
    // PayTicket reports FeeRaised and 80 is offered instead of charged.
    const std::int32_t accepted = offered == s.offeredTickets.end() ? 0 : offered->second;
    const TicketCharge charge = storage_.Money().PayTicket(s.userId, roomId, accepted);
    if (charge.outcome == TicketOutcome::FeeRaised) return offerTicket(charge.fee);
    // AlreadyPaid and NoTicket admit without a charge; any other outcome refuses with
    // CannotPayTicket.
    const bool paid = charge.outcome == TicketOutcome::Paid || charge.outcome == TicketOutcome::AlreadyPaid ||
                      charge.outcome == TicketOutcome::NoTicket;
    d.step = paid ? EntryStep::Admit : EntryStep::Refuse;
    d.result = paid ? wire::RoomEntryResult::Admitted : wire::RoomEntryResult::CannotPayTicket;
  }

  wire::RoomEntryAnswer a;
  a.result = static_cast<std::uint8_t>(d.result);
  a.room.roomId = roomId;
  if (d.step == EntryStep::Admit) {
    sessions_.MarkAdmitted(s.userId, s.key, roomId);
    a.room = ServedRecord(*room, SeesRoomPassword(*room, s, e.userType));
    if (config_.admit) {
      // The room's process must know the admission before the room login comes.
      Session admitted = s;
      // `s` is a copy taken before MarkAdmitted, so the copy handed to admit gets admittedRoom set
      // by hand.
      admitted.admittedRoom = roomId;
      const auto at = config_.admit(admitted, roomId);
      if (!at) {
        // When the room process does not accept, the answer becomes NotOpen with no room details.
        a = wire::RoomEntryAnswer{};
        a.result = static_cast<std::uint8_t>(wire::RoomEntryResult::NotOpen);
        a.room.roomId = roomId;
        return Answer(wire::encode(a), roomId);
      }
      // The address and port that admit returns override those of the served record.
      a.room.serverAddress = at->first;
      a.room.roomPort = at->second;
    }
  }
  return Answer(wire::encode(a), roomId);
}

std::optional<HallReply> HallHandler::MngRights() {
  // Copies the catalogue's management rights into the answer, in the catalogue's order.
  wire::MngRightTableAnswer a;
  for (const MngRight& m : storage_.Catalogue().MngRights())
    a.entries.push_back(wire::MngRightEntry{m.actingType, m.operation, m.targetType, m.allowed});
  return Answer(wire::encode(a));
}

std::optional<HallReply> HallHandler::RoomRights() {
  wire::RoomRightTableAnswer a;
  for (const RoomRight& m : storage_.Catalogue().RoomRights())
    a.entries.push_back(wire::RoomRightEntry{m.userType, m.operation, m.allowed});
  return Answer(wire::encode(a));
}

std::optional<HallReply> HallHandler::GiftList() {
  // Gift ids are positions: a gap in the ids becomes an empty entry (id 0)
  // so that every gift still lands on its own position.
  wire::GiftListAnswer a;
  // E.g. gifts with ids 1 and 3 give entries 1, an empty 2, and 3. Ids below 1 or above
  // kMaxEntries are skipped.
  for (const Gift& g : storage_.Catalogue().Gifts()) {
    if (g.giftId < 1 || static_cast<std::size_t>(g.giftId) > wire::GiftListAnswer::kMaxEntries) continue;
    // The list only grows, so a gift with a lower id never shortens it.
    a.gifts.resize(std::max(a.gifts.size(), static_cast<std::size_t>(g.giftId)));
    a.gifts[static_cast<std::size_t>(g.giftId) - 1] = GiftRecord(g);
  }
  return Answer(wire::encode(a));
}

}  // namespace orv::server
