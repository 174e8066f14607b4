/*
 * Builds the gift group box: five tabs of eight fixed-size picture buttons, an editable count box,
 * and the mapping of the session's gift table onto the buttons. Button i, counted from 1, serves
 * table entry i. It shows that entry's name, a price hint and picture file i+100, and it stays
 * hidden when the entry's id is zero. A click passes the stored gift id and the count text to the
 * room's gift logic. On success the count goes back to its first preset.
 */
#include "room/ui/gift_panel.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPixmap>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QVBoxLayout>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/session_state.h"
#include "room/room_controller.h"

namespace orv::room {

namespace {
// Dynamic property under which each shown button keeps its gift id for Give.
const char* const kGiftIdTag = "giftId";
constexpr int kGlyphSize = 30;
// The picture number of a gift: its position plus 100.
constexpr int kGiftPictureBase = 100;

// A gift button: the gift's picture above its name, at one size whatever a
// tab holds, four to a row within the width of the mic windows. A push
// button puts its picture beside the caption, where the skin's padding
// leaves room for neither, so the face is drawn here.
class GiftGlyphButton final : public QPushButton {
 public:
  static constexpr int kWidth = 40;
  static constexpr int kHeight = 48;

  explicit GiftGlyphButton(QWidget* parent) : QPushButton(parent) {
    setFixedSize(kWidth, kHeight);
    setIconSize(QSize(kGlyphSize, kGlyphSize));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    p.drawControl(QStyle::CE_PushButtonBevel, option);
    QRect area = rect().adjusted(2, 2, -2, -1);
    if (!icon().isNull()) {
      // In the 40-wide button the area runs from x 2 to 37, so its centre is 19 and the glyph
      // spans x 5 to 34 after the one-pixel shift.
      const QRect glyph(area.center().x() - kGlyphSize / 2 + 1, area.top(), kGlyphSize, kGlyphSize);
      icon().paint(&p, glyph, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
      // The caption starts just under the glyph, at y 32 for a glyph at top 2, which leaves rows
      // 32 to 46 for the text.
      area.setTop(glyph.bottom() + 1);
    }
    // A name wider than the button ends in "…"; the hint names it whole.
    const QString caption = option.fontMetrics.elidedText(text(), Qt::ElideRight, area.width());
    p.drawItemText(area, Qt::AlignHCenter | Qt::AlignTop, option.palette, isEnabled(), caption, QPalette::ButtonText);
  }
};

}  // namespace

GiftPanel::GiftPanel(RoomController& room, const foundation::TCFG& cfg, const foundation::TBChatCFG& session,
                     QWidget* parent)
    : QGroupBox(QStringLiteral("礼物"), parent), room_(room) {
  setObjectName(QStringLiteral("gb_Gift"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  pg_Gift = new QTabWidget(this);
  pg_Gift->setObjectName(QStringLiteral("pg_Gift"));
  const QString captions[kGroups] = {QStringLiteral("爱情"), QStringLiteral("友情"), QStringLiteral("节日"),
                                     QStringLiteral("豪华"), QStringLiteral("特别")};
  for (int g = 0; g < kGroups; ++g) {
    auto* sheet = new QWidget;
    auto* grid = new QGridLayout(sheet);
    grid->setContentsMargins(1, 1, 1, 1);
    grid->setSpacing(1);
    // The buttons keep their place and size however few gifts the tab holds.
    for (int c = 0; c < kButtonsPerRow; ++c) grid->setColumnMinimumWidth(c, GiftGlyphButton::kWidth);
    // Two rows: eight buttons over four columns.
    for (int r = 0; r < kButtonsPerGroup / kButtonsPerRow; ++r) grid->setRowMinimumHeight(r, GiftGlyphButton::kHeight);
    // Stretch goes to the empty column and row past the grid, so extra space gathers there instead
    // of widening the button cells.
    grid->setColumnStretch(kButtonsPerRow, 1);
    grid->setRowStretch(kButtonsPerGroup / kButtonsPerRow, 1);
    for (int b = 0; b < kButtonsPerGroup; ++b) {
      // Numbers run on across the groups: g 2 and b 3 give 2*8+3+1 = 20, named gb_20 and stored at
      // index 19.
      const int number = g * kButtonsPerGroup + b + 1;
      auto* button = new GiftGlyphButton(sheet);
      button->setObjectName(QStringLiteral("gb_%1").arg(number));
      button->setVisible(false);  // until a gift is assigned
      grid->addWidget(button, b / kButtonsPerRow, b % kButtonsPerRow);
      buttons_[static_cast<std::size_t>(number - 1)] = button;
      connect(button, &QPushButton::clicked, this, [this, button] { Give(button); });
    }
    // A non-empty group name from the configuration replaces that tab's built-in caption.
    const QString group = cfg.GiftGroups[static_cast<std::size_t>(g)];
    pg_Gift->addTab(sheet, group.isEmpty() ? captions[g] : group);
  }
  layout->addWidget(pg_Gift);
  auto* countRow = new QHBoxLayout;
  countRow->addWidget(new QLabel(QStringLiteral("数量"), this));
  E_Count = new QComboBox(this);
  E_Count->setObjectName(QStringLiteral("E_Count"));
  E_Count->setEditable(true);
  // Only positive presets are listed. The box stays editable, so any typed text is passed as is to
  // GiveGift.
  for (int n : cfg.BatchGiveCounts)
    if (n > 0) E_Count->addItem(QString::number(n));
  if (E_Count->count() > 0) E_Count->setCurrentIndex(0);
  countRow->addWidget(E_Count, 1);
  layout->addLayout(countRow);

  // Table entry 0 is skipped. i is capped by both the table size and the 40 buttons, so a larger
  // table leaves its extra gifts without buttons.
  for (int i = 1; i < foundation::TBChatCFG::kGiftTableSize && i <= kButtons; ++i) {
    const wire::TGiftInfo& gift = session.GiftTable[static_cast<std::size_t>(i)];
    if (gift.giftId == 0) continue;
    QPushButton* button = buttons_[static_cast<std::size_t>(i - 1)];
    const QString name = QString::fromStdString(gift.giftName);
    button->setText(name);
    button->setToolTip(QStringLiteral("名称：%1\r\n价格：%2 金币").arg(name).arg(gift.price));
    button->setProperty(kGiftIdTag, gift.giftId);
    const QString picture =
        foundation::findPathIgnoringCase(session.PicDir + QStringLiteral("%1.bmp").arg(i + kGiftPictureBase));
    // A missing picture leaves the button with its name only.
    if (!picture.isEmpty() && QFileInfo::exists(picture))
      button->setIcon(QPixmap(picture).scaled(kGlyphSize, kGlyphSize));
    button->setVisible(true);
  }
  pg_Gift->setCurrentIndex(0);
}

void GiftPanel::Give(QPushButton* button) {
  const auto outcome = room_.Gifts().GiveGift(button->property(kGiftIdTag).toInt(), E_Count->currentText());
  // After a gift goes out the count returns to the first preset; any other outcome keeps the typed
  // count for another try.
  if (outcome == GiveOutcome::Sent && E_Count->count() > 0) E_Count->setCurrentIndex(0);
}

}  // namespace orv::room
