#include "server/storage/catalogue_store.h"

#include <charconv>

namespace orv::server {
namespace {

std::uint8_t Byte(std::int64_t v) { return static_cast<std::uint8_t>(v); }
std::int32_t Int32(std::int64_t v) { return static_cast<std::int32_t>(v); }

std::int32_t ParseOr(const std::optional<std::string>& text, std::int32_t fallback) {
  if (!text) return fallback;
  std::int32_t v = 0;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), v);
  return ec == std::errc() && end == text->data() + text->size() ? v : fallback;
}

}  // namespace

std::vector<Gift> CatalogueStore::Gifts() {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "SELECT gift_id, name, unit, price, receiver_score_gain, receiver_gold_gain, owner_score_gain, owner_gold_gain "
      "FROM gifts ORDER BY gift_id");
  std::vector<Gift> out;
  while (s.Step()) {
    Gift g;
    g.giftId = Int32(s.Int(0));
    g.name = s.Text(1);
    g.unit = s.Text(2);
    g.price = Int32(s.Int(3));
    g.receiverScoreGain = Int32(s.Int(4));
    g.receiverGoldGain = Int32(s.Int(5));
    g.ownerScoreGain = Int32(s.Int(6));
    g.ownerGoldGain = Int32(s.Int(7));
    out.push_back(std::move(g));
  }
  return out;
}

std::vector<RoomRight> CatalogueStore::RoomRights() {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT user_type, operation, allowed FROM room_rights ORDER BY position");
  std::vector<RoomRight> out;
  while (s.Step()) out.push_back(RoomRight{Byte(s.Int(0)), Byte(s.Int(1)), Byte(s.Int(2))});
  return out;
}

std::vector<MngRight> CatalogueStore::MngRights() {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT acting_type, operation, target_type, allowed FROM mng_rights ORDER BY position");
  std::vector<MngRight> out;
  while (s.Step()) out.push_back(MngRight{Byte(s.Int(0)), Byte(s.Int(1)), Byte(s.Int(2)), Byte(s.Int(3))});
  return out;
}

std::vector<UserTypeInfo> CatalogueStore::UserTypes() {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT user_type, name, order_value FROM user_types ORDER BY user_type");
  std::vector<UserTypeInfo> out;
  while (s.Step()) out.push_back(UserTypeInfo{Byte(s.Int(0)), s.Text(1), Byte(s.Int(2))});
  return out;
}

UserTypeOrder CatalogueStore::TypeOrder() {
  UserTypeOrder order;
  order.fill(255);
  for (const UserTypeInfo& t : UserTypes())
    if (t.userType < order.size()) order[t.userType] = t.orderValue;
  return order;
}

Prices CatalogueStore::CurrentPrices() {
  Prices p;
  p.loudspeaker = ParseOr(Setting("loudspeaker_price"), 100);
  p.dice = ParseOr(Setting("dice_price"), 10);
  return p;
}

std::optional<std::string> CatalogueStore::Setting(const std::string& key) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare("SELECT value FROM settings WHERE key = ?");
  s.Bind(1, key);
  if (!s.Step()) return std::nullopt;
  return s.Text(0);
}

void CatalogueStore::SetSetting(const std::string& key, const std::string& value) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "INSERT INTO settings (key, value) VALUES (?, ?) ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  s.Bind(1, key).Bind(2, value);
  s.Run();
}

bool CatalogueStore::PutGift(const Gift& g) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "INSERT INTO gifts (gift_id, name, unit, price, receiver_score_gain, receiver_gold_gain, owner_score_gain, "
      "owner_gold_gain) VALUES (?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT (gift_id) DO UPDATE SET name = excluded.name, "
      "unit = excluded.unit, price = excluded.price, receiver_score_gain = excluded.receiver_score_gain, "
      "receiver_gold_gain = excluded.receiver_gold_gain, owner_score_gain = excluded.owner_score_gain, "
      "owner_gold_gain = excluded.owner_gold_gain");
  s.Bind(1, g.giftId).Bind(2, g.name).Bind(3, g.unit).Bind(4, g.price).Bind(5, g.receiverScoreGain);
  s.Bind(6, g.receiverGoldGain).Bind(7, g.ownerScoreGain).Bind(8, g.ownerGoldGain);
  return s.Run();
}

bool CatalogueStore::PutUserType(const UserTypeInfo& t) {
  std::lock_guard lock(db_.Mutex());
  Statement s = db_.Prepare(
      "INSERT INTO user_types (user_type, name, order_value) VALUES (?, ?, ?) "
      "ON CONFLICT (user_type) DO UPDATE SET name = excluded.name, order_value = excluded.order_value");
  s.Bind(1, std::int64_t{t.userType}).Bind(2, t.name).Bind(3, std::int64_t{t.orderValue});
  return s.Run();
}

void CatalogueStore::ReplaceRoomRights(const std::vector<RoomRight>& rights) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);  // another process reads the old table or the new one, never half of one
  db_.Exec("DELETE FROM room_rights");
  Statement s = db_.Prepare("INSERT INTO room_rights (position, user_type, operation, allowed) VALUES (?, ?, ?, ?)");
  std::int64_t position = 0;
  for (const RoomRight& r : rights) {
    s.Bind(1, position++).Bind(2, std::int64_t{r.userType}).Bind(3, std::int64_t{r.operation});
    s.Bind(4, std::int64_t{r.allowed});
    s.Run();
    s.Reset();
  }
  t.Commit();
}

void CatalogueStore::ReplaceMngRights(const std::vector<MngRight>& rights) {
  std::lock_guard lock(db_.Mutex());
  WriteTransaction t(db_);
  db_.Exec("DELETE FROM mng_rights");
  Statement s = db_.Prepare(
      "INSERT INTO mng_rights (position, acting_type, operation, target_type, allowed) VALUES (?, ?, ?, ?, ?)");
  std::int64_t position = 0;
  for (const MngRight& r : rights) {
    s.Bind(1, position++).Bind(2, std::int64_t{r.actingType}).Bind(3, std::int64_t{r.operation});
    s.Bind(4, std::int64_t{r.targetType}).Bind(5, std::int64_t{r.allowed});
    s.Run();
    s.Reset();
  }
  t.Commit();
}

}  // namespace orv::server
