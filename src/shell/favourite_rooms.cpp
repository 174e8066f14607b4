/*
 * Keeps the favourite rooms as encoded TFavoriteRoom records in a RecordList keyed by room id,
 * loaded from the rooms file at construction and saved after each real add or delete and again on
 * destruction. After every change RefreshList rebuilds the list widget from the records, with the
 * name as display text and the id under Qt::UserRole. FavoriteRoomDelegate draws those two roles
 * beside one shared picture. RoomName decodes the records one by one until an id matches.
 */
#include "shell/favourite_rooms.h"

#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>

#include "wire/bytes.h"
#include "wire/record.h"
#include "wire/records/favorite_room.h"

namespace orv::shell {
namespace {

// White rows: the picture at the left, the name at 46 and the id at 120.
class FavoriteRoomDelegate final : public QStyledItemDelegate {
 public:
  // The delegate keeps its own QPixmap member, so the picture must be loaded before the delegate
  // is built.
  FavoriteRoomDelegate(const QPixmap& picture, QObject* parent) : QStyledItemDelegate(parent), picture_(picture) {}
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QRect r = option.rect;
    // Selected rows get a light blue fill and all others white, drawn over the whole row before
    // the picture and text.
    p->fillRect(r, (option.state & QStyle::State_Selected) ? QColor(200, 225, 250) : QColor(Qt::white));
    if (!picture_.isNull()) p->drawPixmap(r.topLeft(), picture_);
    p->setPen(Qt::black);
    // The name box starts at 46 and is 74 wide, so it ends exactly where the id column begins at
    // 120; both texts sit 3 pixels below the row top.
    p->drawText(QRect(r.left() + 46, r.top() + 3, 74, r.height() - 3), Qt::AlignLeft | Qt::AlignTop,
                index.data(Qt::DisplayRole).toString());
    // The id comes from Qt::UserRole, which RefreshList sets on every item it creates.
    p->drawText(QRect(r.left() + 120, r.top() + 3, r.width() - 120, r.height() - 3), Qt::AlignLeft | Qt::AlignTop,
                QString::number(index.data(Qt::UserRole).toInt()));
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 22 pixels high and never shorter than the picture: a 32-pixel picture with
    // a default hint of 18 gives 32.
    s.setHeight(std::max(s.height(), std::max(22, picture_.height())));
    return s;
  }

 private:
  QPixmap picture_;
};

// A record that fails decoding becomes a default TFavoriteRoom, so callers always get a value
// back.
wire::TFavoriteRoom Decode(const std::uint8_t* record) {
  // The list keeps the 56-byte record; decode() checks its fields.
  auto d = wire::decode<wire::TFavoriteRoom>(wire::view(record, wire::TFavoriteRoom::kSize));
  return d ? d->rec : wire::TFavoriteRoom{};
}

}  // namespace

TRoomSaveMng::TRoomSaveMng(QListWidget* list, const QString& roomsFile, const QString& picture)
    : list_(list), RoomsFile(roomsFile) {
  // A missing picture leaves picture_ null, and the delegate then skips drawing it.
  if (QFileInfo::exists(picture)) picture_.load(picture);
  if (list_) list_->setItemDelegate(new FavoriteRoomDelegate(picture_, list_));
  // The list's capacity and record size are set before any load, so the file is read as records of
  // the encoded size.
  RoomList.Init(kMaxRooms, static_cast<std::int32_t>(wire::TFavoriteRoom::kSize));
  if (QFileInfo::exists(RoomsFile)) RoomList.LoadFromFile(RoomsFile.toStdString());
  RefreshList();
}

// The result of this final save is ignored.
TRoomSaveMng::~TRoomSaveMng() { Save(); }

bool TRoomSaveMng::Save() const {
  // Creating the folder first lets the first save succeed on an install that has no Config folder
  // yet.
  QDir().mkpath(QFileInfo(RoomsFile).absolutePath());
  return RoomList.SaveToFile(RoomsFile.toStdString());
}

void TRoomSaveMng::AddRoom(std::int32_t roomId, const QString& name) {
  // A room id that is already present is neither re-added nor renamed, and the file is not
  // written.
  if (!RoomList.Exists(roomId)) {
    wire::TFavoriteRoom room;
    room.roomId = roomId;
    room.favoriteRoomName = name.toStdString();  // the encoder cuts it to 50 GBK bytes
    const wire::Bytes bytes = wire::encode(room);
    RoomList.Add(roomId, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    // Written at once: a program that ends without closing the hall keeps it.
    Save();
  }
  RefreshList();
}

void TRoomSaveMng::RemoveRoom(std::int32_t roomId) {
  if (RoomList.Exists(roomId)) {
    RoomList.Delete(roomId);
    Save();
  }
  RefreshList();
}

QString TRoomSaveMng::RoomName(std::int32_t roomId) const {
  for (std::int32_t i = 0; i < RoomList.Count(); ++i) {
    const std::uint8_t* record = nullptr;
    if (!RoomList.GetByIndex(i, record)) continue;
    const wire::TFavoriteRoom room = Decode(record);
    if (room.roomId == roomId) return QString::fromStdString(room.favoriteRoomName);
  }
  return {};
}

void TRoomSaveMng::RefreshList() {
  if (!list_) return;
  list_->clear();
  RoomList.Prepare();
  for (std::int32_t i = 0; i < RoomList.Count(); ++i) {
    const std::uint8_t* record = nullptr;
    // Indices with no record are skipped rather than shown as empty rows.
    if (!RoomList.GetByIndex(i, record)) continue;
    const wire::TFavoriteRoom room = Decode(record);
    auto* item = new QListWidgetItem(QString::fromStdString(room.favoriteRoomName), list_);
    item->setData(Qt::UserRole, room.roomId);
  }
}

}  // namespace orv::shell
