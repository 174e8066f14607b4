#pragma once
// A target list: the chat target `E_Targert` (entry 0 "大家", id 0) or the
// gift receiver `C_Give_T`. At most nine entries: when a tenth would come,
// entry 1 (the oldest after entry 0) is dropped first. A combo box shows the
// model and mirrors the selection through SelectedIndex/selectionChanged.
#include <QAbstractListModel>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace orv::room {

class TargetListModel final : public QAbstractListModel {
 public:
  static constexpr int kMaxEntries = 9;
  static constexpr int kUserIdRole = Qt::UserRole + 1;

  explicit TargetListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Selects the entry of that id, or appends (nick, id) and selects it.
  void AddTarget(std::int32_t id, const QString& nick);
  // Removes the entry of that id; the selection stays on the same user when
  // he is still listed, otherwise nothing is selected.
  void RemoveTarget(std::int32_t id);
  int FindTarget(std::int32_t id) const;
  void Clear();

  int SelectedIndex() const { return selected_; }
  // -1 clears the selection; other values outside the list are ignored.
  void SetSelectedIndex(int index);
  // Id of the selected entry; nothing selected gives false.
  bool SelectedId(std::int32_t* id) const;
  std::int32_t IdAt(int row) const { return entries_.at(static_cast<std::size_t>(row)).id; }
  QString NickAt(int row) const { return entries_.at(static_cast<std::size_t>(row)).nick; }
  // The nicks of all entries, one per line.
  QString JoinedText() const;

  // Called after every change of the selected index (the combo box follows).
  std::function<void(int)> onSelectionChanged;

 private:
  struct Entry {
    QString nick;
    std::int32_t id = 0;
  };
  std::vector<Entry> entries_;
  int selected_ = -1;
};

}  // namespace orv::room
