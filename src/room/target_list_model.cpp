/*
 * A flat list model of (nick, id) entries with one selected index kept apart from any view. Every
 * change of the selection calls onSelectionChanged so the combo box can follow.
 */
#include "room/target_list_model.h"

#include <QStringList>

namespace orv::room {

TargetListModel::TargetListModel(QObject* parent) : QAbstractListModel(parent) {}

int TargetListModel::rowCount(const QModelIndex& parent) const {
  // A flat list: no row has children.
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant TargetListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const auto& e = entries_[static_cast<std::size_t>(index.row())];
  if (role == Qt::DisplayRole || role == Qt::EditRole) return e.nick;
  if (role == kUserIdRole) return e.id;
  return {};
}

int TargetListModel::FindTarget(std::int32_t id) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].id == id) return static_cast<int>(i);
  return -1;
}

void TargetListModel::SetSelectedIndex(int index) {
  // Accepts -1 through rowCount()-1; setting the current index again sends no notification.
  if (index < -1 || index >= rowCount()) return;
  if (index == selected_) return;
  selected_ = index;
  if (onSelectionChanged) onSelectionChanged(selected_);
}

bool TargetListModel::SelectedId(std::int32_t* id) const {
  if (selected_ < 0) return false;
  if (id) *id = entries_[static_cast<std::size_t>(selected_)].id;
  return true;
}

// An id already listed is only selected; its nick is not replaced.
void TargetListModel::AddTarget(std::int32_t id, const QString& nick) {
  const int found = FindTarget(id);
  if (found >= 0) {
    SetSelectedIndex(found);
    return;
  }
  // At kMaxEntries (9), row 1 goes and any selection after it moves up: a selected row 4 becomes
  // 3, and a selected row 1 becomes no selection.
  if (rowCount() >= kMaxEntries) {
    // Entry 0 ("大家" in the chat target list) stays; the oldest other goes.
    beginRemoveRows({}, 1, 1);
    entries_.erase(entries_.begin() + 1);
    endRemoveRows();
    if (selected_ == 1)
      selected_ = -1;
    else if (selected_ > 1)
      --selected_;
  }
  const int at = rowCount();
  beginInsertRows({}, at, at);
  entries_.push_back({nick, id});
  endInsertRows();
  selected_ = -2;  // force the notification even when the index is unchanged
  SetSelectedIndex(at);
}

void TargetListModel::RemoveTarget(std::int32_t id) {
  std::int32_t selectedId = 0;
  if (!SelectedId(&selectedId)) return;
  const int at = FindTarget(id);
  if (at >= 0) {
    beginRemoveRows({}, at, at);
    entries_.erase(entries_.begin() + at);
    endRemoveRows();
  }
  selected_ = -2;
  // The selection is found again by id because erasing shifts the rows after it; the callback runs
  // even when nothing moved.
  const int again = FindTarget(selectedId);
  selected_ = again;
  if (onSelectionChanged) onSelectionChanged(selected_);
}

void TargetListModel::Clear() {
  beginResetModel();
  entries_.clear();
  endResetModel();
  selected_ = -1;
  // Clearing always notifies, with -1.
  if (onSelectionChanged) onSelectionChanged(selected_);
}

QString TargetListModel::JoinedText() const {
  QStringList nicks;
  for (const auto& e : entries_) nicks << e.nick;
  return nicks.join(QLatin1Char('\n'));
}

}  // namespace orv::room
