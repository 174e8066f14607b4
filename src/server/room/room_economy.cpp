// The in-room economy on the gold ledger: gifts 5003 (5004 / 5005 and the
// site-wide notices 5009 and 5008), dice 5010 / 5011, the points exchange
// 941 / 942, the cash settlement 953 / 954 and the loudspeaker 951 / 952.
// Balances change only inside the ledger's transactions; the room state is
// never locked while the database works.
#include <algorithm>
#include <cstring>
#include <limits>

#include "server/room/room_core.h"
#include "wire/gbk.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wire/records/room_dice_exchange.h"
#include "wire/records/room_gifts.h"
#include "wire/records/room_loudspeaker.h"

namespace orv::server::room {
namespace {

// The room right a member must hold before ExchangePoints will turn his points into gold; without
// it the answer is Refused and his balance is only read back.
constexpr std::uint8_t kPointsExchangeRight = 8;
// Upper bound on the count of one gift request; with the lower bound of 1 checked in GiveGift, any
// count outside 1..9999 gets the refusal record.
constexpr std::int32_t kMaxGiftCount = 9999;
// Dice delays a client asks for are clamped into kMinDiceDelay..kMaxDiceDelay before the throw is
// relayed, e.g. 0 becomes 1 and 500 becomes 120.
constexpr std::int32_t kMinDiceDelay = 1;
constexpr std::int32_t kMaxDiceDelay = 120;

// Fits a 64-bit ledger amount into the 32-bit answer fields: negatives become 0 and anything above
// INT32_MAX, e.g. 3000000000, becomes 2147483647.
std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

// The balance a user has after the last change that touched him.
Balance Last(const std::vector<BalanceChange>& changes, const std::vector<Balance>& after, std::int32_t userId) {
  // A default Balance is returned when the user has no entry, e.g. an owner id of 0 or less.
  Balance b;
  // Walks every change so a later entry for the same user replaces an earlier one; if the receiver
  // also owns the room he appears twice and the owner entry's balance is the one kept. The loop
  // also stops at the shorter of the two vectors.
  for (std::size_t i = 0; i < changes.size() && i < after.size(); ++i)
    if (changes[i].userId == userId) b = after[i];
  return b;
}

// Money requests remembered per member: more than a retransmission window's
// worth at any sane pace.
constexpr std::size_t kRememberedMoneyRequests = 64;

}  // namespace

// Keyed by the pair (command, recordId), since the hall and aux ports number records
// independently. Only the newest kRememberedMoneyRequests ids are kept: the 65th new id pushes out
// the oldest, which could then be charged again if it ever came back.
bool RoomCore::FirstMoneyRequest(Member& m, std::int32_t cmd, std::uint64_t recordId) {
  if (recordId == 0) return true;  // not retransmitted, so never twice
  const std::pair<std::int32_t, std::uint64_t> id{cmd, recordId};
  if (std::find(m.moneyRequests.begin(), m.moneyRequests.end(), id) != m.moneyRequests.end()) return false;
  m.moneyRequests.push_back(id);
  if (m.moneyRequests.size() > kRememberedMoneyRequests) m.moneyRequests.pop_front();
  return true;
}

// Runs in three phases: copy what is needed under the lock, apply the ledger change with the lock
// released, then lock again to send. The room and giver are looked up again in the last phase
// because either may have left meanwhile.
void RoomCore::GiveGift(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  const auto req = wire::decodeExact<wire::GiveGiftRequest>(data);
  if (!req || !sessions_.Check(req->userId, req->sessionKey, from.address)) return;

  std::int32_t roomId = 0, ownerId = 0;
  bool giverGuest = true, receiverGuest = true;
  std::string giverNick, receiverNick;
  {
    std::lock_guard lock(mutex_);
    auto [room, giver] = Locate(req->userId, req->sessionKey, from.address);
    // A duplicate recordId returns silently, with no refusal, so a retransmission is neither
    // charged nor answered twice.
    if (!giver || !FirstMoneyRequest(*giver, wire::GiveGiftRequest::kCmd, recordId)) return;
    const Member* receiver = room->Find(req->targetUserId);
    if (!receiver) return;  // gifts go to somebody in the same room
    roomId = room->stored.roomId;
    ownerId = room->stored.ownerId;
    giverGuest = giver->guest;
    receiverGuest = receiver->guest;
    giverNick = giver->info.nickName;
    receiverNick = receiver->info.nickName;
  }
  // Takes the lock itself, so it may only be called from the unlocked middle phase, as at the two
  // call sites below.
  auto refuse = [&] {
    wire::GiftRefused refused;
    std::lock_guard lock(mutex_);
    ToUser(out, req->userId, wire::encode(refused));
  };

  const std::vector<Gift> gifts = storage_.Catalogue().Gifts();
  auto gift = std::find_if(gifts.begin(), gifts.end(), [&](const auto& g) { return g.giftId == req->giftId; });
  // Guests can never give; an unknown gift id or a count outside 1..kMaxGiftCount also gets the
  // refusal record and nothing is charged.
  if (gift == gifts.end() || req->count < 1 || req->count > kMaxGiftCount || giverGuest) return refuse();

  const std::int64_t n = req->count;
  std::vector<BalanceChange> changes;
  // The giver pays price times count in 64 bits, e.g. price 50 and count 3 gives a change of -150
  // gold.
  changes.push_back({req->userId, -gift->price * n, 0, "gift given", roomId, req->targetUserId});
  // A guest receiver gets no credit, though the giver is still charged.
  if (!receiverGuest)
    changes.push_back({req->targetUserId, gift->receiverGoldGain * n, gift->receiverScoreGain * n, "gift received",
                       roomId, req->userId});
  // The owner is credited only when there is one (id above 0), the gift pays owners something and
  // his account exists.
  if (ownerId > 0 && (gift->ownerGoldGain != 0 || gift->ownerScoreGain != 0) && storage_.Accounts().Find(ownerId))
    changes.push_back(
        {ownerId, gift->ownerGoldGain * n, gift->ownerScoreGain * n, "gift in own room", roomId, req->userId});
  std::vector<Balance> after;
  // When the ledger refuses the changes, the giver gets the refusal record and nobody else hears
  // anything.
  if (!storage_.Money().ApplyAll(changes, &after)) return refuse();

  wire::GiftGiven given;
  given.giverId = req->userId;
  given.receiverId = req->targetUserId;
  given.giftId = req->giftId;
  given.count = req->count;
  const Balance g = Last(changes, after, req->userId);
  const Balance r = Last(changes, after, req->targetUserId);
  // The owner's balances travel in every answer, also when this gift earned
  // him nothing and so left his account alone.
  const bool ownerChanged =
      std::any_of(changes.begin(), changes.end(), [&](const auto& c) { return c.userId == ownerId; });
  // An owner with no change in this gift has his balance read from the ledger; with no owner, Last
  // finds no entry and the fields become 0.
  const Balance o = ownerChanged || ownerId <= 0 ? Last(changes, after, ownerId)
                                                 : storage_.Money().BalanceOf(ownerId).value_or(Balance{});
  given.giverGoldLeft = Clamp32(g.gold);
  given.giverScoreLeft = Clamp32(g.score);
  given.receiverGoldLeft = Clamp32(r.gold);
  given.receiverScoreLeft = Clamp32(r.score);
  given.ownerGoldLeft = Clamp32(o.gold);
  given.ownerScoreLeft = Clamp32(o.score);

  wire::GiftRunwayNotice notice;
  notice.roomId = roomId;
  notice.giverId = req->userId;
  notice.receiverId = req->targetUserId;
  notice.giftId = req->giftId;
  notice.giverNick = giverNick;
  notice.receiverNick = receiverNick;
  notice.giftName = gift->name;
  notice.giftUnit = gift->unit;
  notice.sentAt = LocalTime();

  std::lock_guard lock(mutex_);
  LiveRoom* room = RoomById(roomId);
  // Every member of the room, the giver included, gets the 5004 record with the new balances,
  // provided the room is still served here.
  if (room) ToRoom(out, *room, wire::encode(given));
  // Every room hears of a user's gifts at his pace; the rest stay in the room.
  Member* giver = room ? room->Find(req->userId) : nullptr;
  // When the giver has left or has used up his burst and pace, the gift stays known only in its
  // room and no site-wide notice goes out.
  if (!giver || !giver->notices.Take(Now(), config_.noticeBurst, config_.noticePerSecond)) return;
  ToEveryRoom(out, wire::encode(notice));
  // The threshold compares the total gold paid, e.g. price 200 and count 5 gives 1000, which
  // reaches the default bigGiftGold.
  if (gift->price * n >= config_.bigGiftGold) {
    // The second runway takes the big gifts: the same notice under 5008.
    wire::Bytes second = wire::encode(notice);
    const std::int32_t cmd = wire::GiftRunway2Notice::kCmd;
    // Overwrites the command word in the first four bytes; the rest of the encoded notice stays as
    // is.
    std::memcpy(second.data(), &cmd, 4);
    ToEveryRoom(out, second);
  }
}

void RoomCore::Dice(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  const auto req = wire::decodeExact<wire::ThrowDiceRequest>(data);
  if (!req || !sessions_.Check(req->userId, req->sessionKey, from.address)) return;
  std::int32_t roomId = 0;
  bool guest = true;
  {
    std::lock_guard lock(mutex_);
    auto [room, m] = Locate(req->userId, req->sessionKey, from.address);
    if (!m || !FirstMoneyRequest(*m, wire::ThrowDiceRequest::kCmd, recordId)) return;
    roomId = room->stored.roomId;
    guest = m->guest;
  }
  const std::int32_t price = storage_.Catalogue().CurrentPrices().dice;
  std::vector<Balance> after;
  const bool paid =
      !guest && storage_.Money().ApplyAll({{req->userId, -std::int64_t{price}, 0, "dice", roomId, 0}}, &after);
  wire::DiceAnswer a;
  const Balance now =
      paid ? after.front() : (guest ? Balance{} : storage_.Money().BalanceOf(req->userId).value_or(Balance{}));
  a.gold = Clamp32(now.gold);
  a.score = Clamp32(now.score);
  a.result = paid ? wire::BalanceResult::Done : wire::BalanceResult::BalanceTooLow;

  std::lock_guard lock(mutex_);
  // The answer goes out whether or not the throw was paid; only a paid throw is shown to the room.
  ToUser(out, req->userId, wire::encode(a));
  if (!paid) return;
  // The server throws: the value a client proposes is not trusted.
  wire::Bytes thrown(data.begin(), data.end());
  // The result comes only from the server's generator; whatever value the client put at offset 24
  // is replaced.
  const std::int32_t value = std::uniform_int_distribution<std::int32_t>(1, 216)(random_);
  const std::int32_t delay = std::clamp(req->diceDelay, kMinDiceDelay, kMaxDiceDelay);
  // Offsets 12 and 20 are cleared before the room sees the record.
  std::memset(thrown.data() + 12, 0, 4);
  std::memset(thrown.data() + 20, 0, 4);  // the session key
  std::memcpy(thrown.data() + 24, &value, 4);
  std::memcpy(thrown.data() + 28, &delay, 4);
  if (LiveRoom* room = RoomById(roomId)) ToRoom(out, *room, std::move(thrown));
}

void RoomCore::ExchangePoints(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  const auto req = wire::decodeExact<wire::ScoreExchangeRequest>(data);
  if (!req || !sessions_.Check(req->userId, req->sessionKey, from.address)) return;
  bool allowed = false, guest = true;
  std::int32_t roomId = 0;
  {
    std::lock_guard lock(mutex_);
    auto [room, m] = Locate(req->userId, req->sessionKey, from.address);
    if (!m || !FirstMoneyRequest(*m, wire::ScoreExchangeRequest::kCmd, recordId)) return;
    allowed = HasRoomRight(*m, kPointsExchangeRight);
    guest = m->guest;
    roomId = room->stored.roomId;
  }
  // A configured rate below 1 is treated as 1.
  const std::int64_t rate = std::max(1, config_.pointsPerGold);
  // Integer division rounds down, e.g. 125 points at 10 per gold gives 12 gold for 120 points, and
  // the other 5 stay; fewer points than one rate, or a non-positive amount, gives 0 and so a
  // refusal.
  const std::int64_t gold = req->amount > 0 ? req->amount / rate : 0;
  std::vector<Balance> after;
  const bool done =
      allowed && !guest && gold > 0 &&
      storage_.Money().ApplyAll({{req->userId, gold, -gold * rate, "points exchange", roomId, 0}}, &after);
  wire::ScoreExchangeAnswer a;
  const Balance now =
      done ? after.front() : (guest ? Balance{} : storage_.Money().BalanceOf(req->userId).value_or(Balance{}));
  a.result = done ? wire::ExchangeResult::Done : wire::ExchangeResult::Refused;
  a.gold = Clamp32(now.gold);
  a.score = Clamp32(now.score);
  std::lock_guard lock(mutex_);
  ToUser(out, req->userId, wire::encode(a));
}

void RoomCore::ExchangeGold(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  const auto req = wire::decodeExact<wire::GoldExchangeRequest>(data);
  if (!req || !sessions_.Check(req->userId, req->sessionKey, from.address)) return;
  bool guest = true;
  std::int32_t roomId = 0;
  {
    std::lock_guard lock(mutex_);
    auto [room, m] = Locate(req->userId, req->sessionKey, from.address);
    if (!m || !FirstMoneyRequest(*m, wire::GoldExchangeRequest::kCmd, recordId)) return;
    guest = m->guest;
    roomId = room->stored.roomId;
  }
  std::vector<Balance> after;
  // The gold leaves the account now; paying the cash is the operator's business.
  const bool done =
      !guest && req->amount > 0 &&
      storage_.Money().ApplyAll({{req->userId, -std::int64_t{req->amount}, 0, "cash settlement", roomId, 0}}, &after);
  wire::GoldSettlementAnswer a;
  const Balance now =
      done ? after.front() : (guest ? Balance{} : storage_.Money().BalanceOf(req->userId).value_or(Balance{}));
  a.result = done ? wire::ExchangeResult::Done : wire::ExchangeResult::Refused;
  a.gold = Clamp32(now.gold);
  a.score = Clamp32(now.score);
  std::lock_guard lock(mutex_);
  ToUser(out, req->userId, wire::encode(a));
}

void RoomCore::Loudspeaker(Outbox& out, Endpoint from, wire::ByteView data, std::uint64_t recordId) {
  // Checked by fixed size rather than by decoding, because the record is later relayed byte for
  // byte.
  if (data.size() != wire::LoudspeakerRequest::kSize) return;
  wire::Reader r(data);
  // The user id sits at offset 12 and the session key at offset 16 in this record.
  const std::int32_t userId = r.i32(12);
  const std::int32_t key = r.i32(16);
  if (!sessions_.Check(userId, key, from.address)) return;
  std::int32_t roomId = 0;
  bool guest = true;
  std::string nick;
  {
    std::lock_guard lock(mutex_);
    auto [room, m] = Locate(userId, key, from.address);
    if (!m || !FirstMoneyRequest(*m, wire::LoudspeakerRequest::kCmd, recordId)) return;
    roomId = room->stored.roomId;
    guest = m->guest;
    nick = m->info.nickName;
  }
  const std::int32_t price = storage_.Catalogue().CurrentPrices().loudspeaker;
  std::vector<Balance> after;
  const bool paid =
      !guest && storage_.Money().ApplyAll({{userId, -std::int64_t{price}, 0, "loudspeaker", roomId, 0}}, &after);
  wire::LoudspeakerAnswer a;
  const Balance now =
      paid ? after.front() : (guest ? Balance{} : storage_.Money().BalanceOf(userId).value_or(Balance{}));
  a.gold = Clamp32(now.gold);
  a.score = Clamp32(now.score);
  a.result = paid ? wire::BalanceResult::Done : wire::BalanceResult::BalanceTooLow;

  std::lock_guard lock(mutex_);
  ToUser(out, userId, wire::encode(a));
  if (!paid) return;
  // The message as sent, with the sender's room, his nick as the server
  // knows it and no session key.
  wire::Bytes message(data.begin(), data.end());
  // Clears the session key before the record goes to every room.
  std::memset(message.data() + 16, 0, 4);
  // The nick comes from the member record, so the one the client wrote is never shown; it is cut
  // to at most 16 GBK bytes.
  const std::string nickGbk = wire::utf8ToGbkCut(nick, 16);
  // Clears the length byte at offset 20 and the 16 name bytes after it, so a shorter nick leaves
  // no old bytes behind.
  std::memset(message.data() + 20, 0, 17);
  message[20] = static_cast<std::uint8_t>(nickGbk.size());
  std::memcpy(message.data() + 21, nickGbk.data(), nickGbk.size());
  message[wire::LoudspeakerRequest::kSize - 1] = 0;  // the text always ends
  // Stamped once with the sender's room and sent unchanged, so every receiver sees the room it
  // came from, not his own.
  ToEveryRoomAsIs(out, std::make_shared<const wire::Bytes>(Stamp(std::move(message), roomId)));
}

}  // namespace orv::server::room
