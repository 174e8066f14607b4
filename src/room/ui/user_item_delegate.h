#pragma once
// Draws one row of the room's user lists: white background, rank icon, face,
// "nick(id)" (with "隐" for a hidden user) in the colour of the user's type,
// bold for the current user, and the state icon at the right.
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QString>
#include <QStyledItemDelegate>
#include <array>
#include <cstdint>
#include <functional>

namespace orv::foundation {
struct TBChatUser;
}

namespace orv::room {

class RoomUsers;

// The pictures the lists draw with; an empty provider draws nothing.
struct UserListArt {
  std::function<QPixmap(std::uint8_t userType)> rankIcon;
  std::function<QPixmap(std::uint8_t userType, int frame)> rankFrame;  // animation; null pixmap: none
  std::function<QPixmap(int faceIndex)> face;
  std::function<QPixmap(int stateIcon)> stateIcon;  // 1 … 6
  QPixmap videoIdle;                                // the video windows' picture while they show nobody
  QImage videoLogo;                                 // drawn into the corner of public and private mic pictures
};

// The row's text "nick(id)" ("隐" after it for a hidden user) within `width`
// pixels: a long nick is shortened with "…", the id is always shown whole.
QString UserRowText(const QFontMetrics& metrics, const QString& nick, std::uint32_t userId, bool hidden, int width);

// The state icon a user shows: 1 on video without a mic, 2 … 6 for mic states 1 … 5, 0 none.
int StateIconOf(const foundation::TBChatUser& user);

class UserItemDelegate final : public QStyledItemDelegate {
 public:
  UserItemDelegate(const RoomUsers& users, const std::uint32_t& currentUserId, const std::array<QColor, 41>& typeColors,
                   UserListArt art, QObject* parent = nullptr);
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  // The animation frame drawn over the rank icon (Timer_Ani).
  void SetFrame(int frame) { frame_ = frame; }
  // Whether a row of `list` shows a user whose type has an animated rank icon.
  bool AnimatesAny(const QAbstractItemModel& list) const;

 private:
  const RoomUsers& users_;
  const std::uint32_t& currentUserId_;
  const std::array<QColor, 41>& typeColors_;
  UserListArt art_;
  int frame_ = -1;
  // Per user type: 1 animated, 0 not, -1 not asked yet.
  mutable std::array<std::int8_t, 256> animatedType_;
};

}  // namespace orv::room
