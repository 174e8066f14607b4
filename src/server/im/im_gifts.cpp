// Gifts between friends: the giver pays the gift table's price for each, the
// receiver gains what the table gives him, both in one ledger transaction;
// a request the transport sends again is charged once.
#include <algorithm>
#include <limits>

#include "server/im/im_handler.h"
#include "wire/record.h"
#include "wire/records/im.h"

namespace orv::server::im {
namespace {

// Each giver's last requests are remembered by the transport's record id.
constexpr std::size_t kRememberedMoneyRequests = 64;

std::int32_t Clamp32(std::int64_t v) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

bool ImHandler::FirstMoneyRequest(std::int32_t userId, std::uint64_t recordId) {
  if (recordId == 0) return true;  // sent once, so never twice
  std::lock_guard lock(mutex_);
  std::deque<std::uint64_t>& seen = moneyRequests_[userId];
  if (std::find(seen.begin(), seen.end(), recordId) != seen.end()) return false;
  seen.push_back(recordId);
  if (seen.size() > kRememberedMoneyRequests) seen.pop_front();
  return true;
}

std::vector<ImReply> ImHandler::Gift(const ImRequest& q, const ImUser& u) {
  const auto req = wire::decodeExact<wire::TIMGiveGift>(q.data);
  if (!req || !FirstMoneyRequest(u.userId, q.recordId)) return {};
  const std::int32_t receiver = req->friendId;
  std::vector<ImReply> out;
  auto refuse = [&] {
    wire::TIMGiftRefused r;
    r.userId = receiver;
    r.refused = 1;
    out.push_back(To(u, wire::encode(r)));
    return out;
  };
  if (receiver == u.userId || req->count <= 0 || req->count > config_.maxGiftCount ||
      !storage_.Im().AreFriends(u.userId, receiver))
    return refuse();
  std::optional<orv::server::Gift> gift;
  for (const orv::server::Gift& g : storage_.Catalogue().Gifts())
    if (g.giftId == req->giftNumber) gift = g;
  if (!gift) return refuse();
  const std::int64_t n = req->count;
  const std::int64_t price = std::int64_t{gift->price} * n;
  if (price > std::numeric_limits<std::int32_t>::max()) return refuse();
  std::vector<Balance> after;
  const bool paid =
      storage_.Money().ApplyAll({{u.userId, -price, 0, "im gift", 0, receiver},
                                 {receiver, std::int64_t{gift->receiverGoldGain} * n,
                                  std::int64_t{gift->receiverScoreGain} * n, "im gift received", 0, u.userId}},
                                &after);
  if (!paid || after.size() != 2) return refuse();

  // Each side hears its own balances; the other's stay 0 (nobody's business).
  wire::TIMGiftGiven given;
  given.giverId = u.userId;
  given.receiverId = receiver;
  given.giftNumber = req->giftNumber;
  given.count = req->count;
  wire::TIMGiftGiven toGiver = given;
  toGiver.userId = receiver;
  toGiver.giverGold = Clamp32(after[0].gold);
  toGiver.giverScore = Clamp32(after[0].score);
  out.push_back(To(u, wire::encode(toGiver)));
  if (const std::optional<ImUser> r = sessions_.Find(receiver)) {
    wire::TIMGiftGiven toReceiver = given;
    toReceiver.userId = u.userId;
    toReceiver.receiverGold = Clamp32(after[1].gold);
    toReceiver.receiverScore = Clamp32(after[1].score);
    out.push_back(To(*r, wire::encode(toReceiver)));
  }
  return out;
}

}  // namespace orv::server::im
