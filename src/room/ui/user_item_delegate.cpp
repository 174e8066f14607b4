/*
 * Paints the rows of the room's user lists by looking up each row's user id in RoomUsers; a row
 * whose id is no longer found is left unpainted. Every picture comes from an optional UserListArt
 * provider, the text colour from a per-type table, and the current user's id, held by reference,
 * makes that user's row bold. AnimatesAny tells the window whether a rank animation is worth
 * running, and SetFrame chooses the frame that paint lays over the rank icon; while frame_ is -1,
 * no frame is drawn.
 */
#include "room/ui/user_item_delegate.h"

#include <QPainter>
#include <algorithm>

#include "foundation/chat_user.h"
#include "room/room_users.h"
#include "room/user_list_model.h"

namespace orv::room {

// Only the nick is shortened, into the width the tail leaves: with width 100 and a tail 40 pixels
// wide, the nick gets 60. std::max stops that width going negative when the tail alone is wider
// than the row.
QString UserRowText(const QFontMetrics& metrics, const QString& nick, std::uint32_t userId, bool hidden, int width) {
  const QString tail = QStringLiteral("(%1)%2").arg(userId).arg(hidden ? QStringLiteral("隐") : QString());
  const QString full = nick + tail;
  if (metrics.horizontalAdvance(full) <= width) return full;
  return metrics.elidedText(nick, Qt::ElideRight, std::max(0, width - metrics.horizontalAdvance(tail))) + tail;
}

// Mic state 0 falls back to video (icon 1 with video, 0 without). Mic states 1 … 5 become icons 2
// … 6, so mic 3 gives 4. Any other state shows no icon.
int StateIconOf(const foundation::TBChatUser& user) {
  const int mic = static_cast<int>(user.RoomPart.micState);
  if (mic == 0) return user.RoomPart.videoFlag != 0 ? 1 : 0;
  if (mic >= 1 && mic <= 5) return mic + 1;
  return 0;
}

// Users, current id and type colours are kept by reference, so they must outlive the delegate; a
// changed current id shows at the next paint.
UserItemDelegate::UserItemDelegate(const RoomUsers& users, const std::uint32_t& currentUserId,
                                   const std::array<QColor, 41>& typeColors, UserListArt art, QObject* parent)
    : QStyledItemDelegate(parent),
      users_(users),
      currentUserId_(currentUserId),
      typeColors_(typeColors),
      art_(std::move(art)) {
  // -1 marks every type as not yet asked, so AnimatesAny calls rankFrame at most once per type.
  animatedType_.fill(-1);
}

// Without a rankFrame provider nothing animates. Otherwise the rows are walked until the first
// user whose type has a non-null frame 0; the answer is cached by userType, which, being 8 bits,
// always indexes the 256 entries. Ids not found in RoomUsers are skipped.
bool UserItemDelegate::AnimatesAny(const QAbstractItemModel& list) const {
  if (!art_.rankFrame) return false;
  for (int row = 0; row < list.rowCount(); ++row) {
    const auto* user = users_.FindUser(list.index(row, 0).data(UserListModel::kUserIdRole).toInt());
    if (!user) continue;
    std::int8_t& animated = animatedType_[user->Info.userType];
    if (animated < 0) animated = art_.rankFrame(user->Info.userType, 0).isNull() ? 0 : 1;
    if (animated == 1) return true;
  }
  return false;
}

QSize UserItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return QSize(option.rect.width(), 22);
}

void UserItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const auto* user = users_.FindUser(index.data(UserListModel::kUserIdRole).toInt());
  if (!user) return;
  const QRect r = option.rect;
  p->save();
  // The background goes first because every picture and the text are drawn over it.
  p->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(0xDD, 0xEB, 0xF7) : QColor(Qt::white));
  const std::uint8_t type = user->Info.userType;
  if (art_.rankIcon) {
    const QPixmap icon = art_.rankIcon(type);
    if (!icon.isNull()) p->drawPixmap(r.left() + 3, r.top(), icon);
  }
  // The white square is filled before the frame so that the rank icon beneath does not show
  // through the frame's transparent parts.
  if (frame_ >= 0 && art_.rankFrame) {
    const QPixmap f = art_.rankFrame(type, frame_);
    if (!f.isNull()) {
      p->fillRect(QRect(r.left() + 10, r.top(), 20, 20), Qt::white);
      p->drawPixmap(r.left() + 10, r.top(), f);
    }
  }
  if (art_.face) {
    const QPixmap face = art_.face(user->Info.faceIndex);
    if (!face.isNull()) p->drawPixmap(r.left() + 25, r.top(), face);
  }
  QFont font = option.font;
  font.setBold(user->Info.userId == currentUserId_);
  p->setFont(font);
  // A type beyond the 41 colours, or one with an invalid colour, is drawn in black.
  p->setPen(type < typeColors_.size() && typeColors_[type].isValid() ? typeColors_[type] : QColor(Qt::black));
  // The text starts 46 pixels in, past the icons and face, and stops 24 pixels short of the right
  // edge, where the state icon sits at r.right() - 22.
  const QRect textRect(r.left() + 46, r.top() + 3, r.width() - 46 - 24, r.height() - 3);
  const QString text = UserRowText(p->fontMetrics(), QString::fromStdString(user->Info.nickName), user->Info.userId,
                                   user->RoomPart.hidden != 0, textRect.width());
  p->drawText(textRect, Qt::AlignLeft | Qt::AlignTop, text);
  const int state = StateIconOf(*user);
  if (state > 0 && art_.stateIcon) {
    const QPixmap icon = art_.stateIcon(state);
    if (!icon.isNull()) p->drawPixmap(r.right() - 22, r.top(), icon);
  }
  p->restore();
}

}  // namespace orv::room
