/*
 * Keeps a flat list of user ids for the views and looks each row's user up in the shared user
 * table only when a row is drawn. An added user goes to the place FindInsertPos picks from the
 * type order, or to the end. Every change to ids_ is bracketed by the begin and end calls the
 * attached views need to stay in step.
 */
#include "room/user_list_model.h"

#include <QString>

namespace orv::room {

UserListModel::UserListModel(const RoomUsers& users, const std::array<std::uint8_t, 41>* order, QObject* parent)
    : QAbstractListModel(parent), users_(users), order_(order) {}

int UserListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: only the invisible root has rows.
  return parent.isValid() ? 0 : static_cast<int>(ids_.size());
}

QVariant UserListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const std::int32_t id = ids_[static_cast<std::size_t>(index.row())];
  if (role == kUserIdRole) return id;
  if (role == Qt::DisplayRole) {
    const auto* user = users_.FindUser(id);
    if (!user) return {};
    // A row reads nick(id); a user who is no longer in the table gives an empty row text.
    return QStringLiteral("%1(%2)").arg(QString::fromStdString(user->Info.nickName)).arg(user->Info.userId);
  }
  return {};
}

std::uint8_t UserListModel::OrderOf(const std::array<std::uint8_t, 41>& order, std::uint8_t userType) {
  // A type outside the table sorts last.
  return userType < order.size() ? order[userType] : 0xFF;
}

int UserListModel::FindInsertPos(std::uint8_t userType) const {
  if (!order_) return -1;
  const std::uint8_t mine = OrderOf(*order_, userType);
  for (std::size_t i = 0; i < ids_.size(); ++i) {
    const auto* listed = users_.FindUser(ids_[i]);
    if (!listed) return -1;
    // Items of equal order are passed over, so a new user goes after those of his own order: with
    // order values 1, 2, 2, 5 listed and his value 2, the result is 3.
    if (OrderOf(*order_, listed->Info.userType) > mine) return static_cast<int>(i);
  }
  return -1;
}

int UserListModel::FindListItem(std::int32_t id) const {
  for (std::size_t i = 0; i < ids_.size(); ++i)
    if (ids_[i] == id) return static_cast<int>(i);
  return -1;
}

void UserListModel::AddUserToList(const foundation::TBChatUser& user) {
  const auto id = static_cast<std::int32_t>(user.Info.userId);
  // A user who is already listed stays where he is, so adding him twice does nothing.
  if (FindListItem(id) >= 0) return;
  int at = FindInsertPos(user.Info.userType);
  if (at < 0) at = static_cast<int>(ids_.size());
  beginInsertRows({}, at, at);
  ids_.insert(ids_.begin() + at, id);
  endInsertRows();
}

void UserListModel::RemoveUserFromList(std::int32_t id) {
  const int at = FindListItem(id);
  if (at < 0) return;
  beginRemoveRows({}, at, at);
  ids_.erase(ids_.begin() + at);
  endRemoveRows();
}

void UserListModel::RefreshListItem(std::int32_t id) {
  const int at = FindListItem(id);
  if (at < 0) return;
  // Both ends are the same row, so only that row is drawn again.
  emit dataChanged(index(at), index(at));
}

void UserListModel::Clear() {
  beginResetModel();
  ids_.clear();
  endResetModel();
}

}  // namespace orv::room
