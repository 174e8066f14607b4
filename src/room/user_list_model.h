#pragma once
// One of the room's three user lists (`List_user`, `List_Mng`, `List_Mic`):
// the ids of the listed users in display order. `List_user` and `List_Mng`
// keep the order the room login answer's UserTypeOrder gives; `List_Mic` keeps
// arrival order. The item delegate draws each row from the user table.
#include <QAbstractListModel>
#include <array>
#include <cstdint>
#include <vector>

#include "room/room_users.h"

namespace orv::room {

class UserListModel final : public QAbstractListModel {
 public:
  static constexpr int kUserIdRole = Qt::UserRole + 1;

  // `order` is the session's UserTypeOrder (41 values, smaller first); null
  // for the unsorted mic queue. Both must outlive the model.
  UserListModel(const RoomUsers& users, const std::array<std::uint8_t, 41>* order, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Where a user of that type goes: before the first item whose order value
  // is greater; -1 (append) when there is none or an item's user is unknown.
  int FindInsertPos(std::uint8_t userType) const;
  int FindListItem(std::int32_t id) const;
  // Adds the user unless listed (appended in the mic queue or when no place is found).
  void AddUserToList(const foundation::TBChatUser& user);
  void RemoveUserFromList(std::int32_t id);
  // Asks the views to draw the user's row again.
  void RefreshListItem(std::int32_t id);
  std::int32_t IdAt(int row) const { return ids_.at(static_cast<std::size_t>(row)); }
  const std::vector<std::int32_t>& Ids() const { return ids_; }
  void Clear();

 private:
  static std::uint8_t OrderOf(const std::array<std::uint8_t, 41>& order, std::uint8_t userType);

  const RoomUsers& users_;
  const std::array<std::uint8_t, 41>* order_;
  std::vector<std::int32_t> ids_;
};

}  // namespace orv::room
