#pragma once
// The room window's gift panel (group box "礼物"): the five gift groups of
// the configuration as tabs (`pg_Gift`), eight gift buttons per tab
// (`gb_1` … `gb_40`, shown for the gifts of the gift table: gift position i
// is button i, so positions 1 … 8 make the first group, 9 … 16 the second,
// and so on) and the count list (`E_Count`). A click asks RoomGifts to give the gift to the selected
// entry of `C_Give_T`; everything else is decided there.
#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <array>

namespace orv::foundation {
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation

namespace orv::room {

class RoomController;

class GiftPanel final : public QGroupBox {
  Q_OBJECT
 public:
  static constexpr int kGroups = 5;
  static constexpr int kButtonsPerGroup = 8;
  static constexpr int kButtonsPerRow = 4;
  static constexpr int kButtons = kGroups * kButtonsPerGroup;

  // Prepared once from the gift table the hall loaded; a later table changes nothing.
  GiftPanel(RoomController& room, const foundation::TCFG& cfg, const foundation::TBChatCFG& session,
            QWidget* parent = nullptr);

  // Gift button 1 … 40.
  QPushButton& GiftButton(int number) { return *buttons_.at(static_cast<std::size_t>(number - 1)); }
  QComboBox& CountBox() { return *E_Count; }
  QTabWidget& Groups() { return *pg_Gift; }

 private:
  void Give(QPushButton* button);

  RoomController& room_;
  QTabWidget* pg_Gift = nullptr;
  QComboBox* E_Count = nullptr;
  std::array<QPushButton*, kButtons> buttons_{};
};

}  // namespace orv::room
