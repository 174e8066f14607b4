#pragma once
// TRoomSaveMng: the favourite rooms. A list of up to 1000 records (room id
// and name) kept in "Config/Rooms.dat", read when the hall creates it and
// written at every change and when the hall goes away, shown in the hall's
// list box.
#include <QPixmap>
#include <QString>
#include <cstdint>

#include "transport/record_list.h"

class QListWidget;

namespace orv::shell {

class TRoomSaveMng {
 public:
  static constexpr int kMaxRooms = 1000;

  // `roomsFile`: the file of the list; `picture`: the item picture (may be
  // missing). Loads the file when it exists and fills `list` (may be null).
  TRoomSaveMng(QListWidget* list, const QString& roomsFile, const QString& picture);
  // Saves the list (atomically).
  ~TRoomSaveMng();
  TRoomSaveMng(const TRoomSaveMng&) = delete;
  TRoomSaveMng& operator=(const TRoomSaveMng&) = delete;

  // Adds the room unless it is already there (name cut to 50 GBK bytes) and
  // saves the file; refreshes the list either way.
  void AddRoom(std::int32_t roomId, const QString& name);
  // Removes the room and saves the file.
  void RemoveRoom(std::int32_t roomId);
  void RefreshList();
  bool Save() const;

  std::int32_t Count() const { return RoomList.Count(); }
  // The name stored for a room; empty when it is not a favourite.
  QString RoomName(std::int32_t roomId) const;

 private:
  QListWidget* list_;
  QString RoomsFile;
  QPixmap picture_;
  transport::RecordList RoomList;
};

}  // namespace orv::shell
