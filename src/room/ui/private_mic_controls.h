#pragma once
// The room window's private microphone parts: the request panel `pnl_Req`
// ("请求连接您的视频", with the asking user, "接受(&A)" and "拒绝(&R)") and the
// floating windows of the private mics the user watches. It implements
// PrivateMicSink for RoomPrivateMics.
#include <QLabel>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <map>

#include "room/room_private_mics.h"
#include "room/ui/private_mic_window.h"
#include "room/ui/user_item_delegate.h"

namespace orv::room {

class RoomController;

class PrivateMicControls final : public QObject, public PrivateMicSink {
 public:
  // The panel and the windows belong to `owner`; new windows line up from the
  // top left of `anchor` (the chat column). The faces, the idle picture and
  // the logo come from `art`.
  PrivateMicControls(RoomController& room, QWidget& owner, QWidget& anchor, UserListArt art);

  QWidget& RequestPanel() { return *pnl_Req; }
  // The window watching `ownerId`'s private mic; null when none is open.
  TfrmPrivateRcvForm* Window(std::int32_t ownerId) const;
  std::size_t WindowCount() const;
  // Leaving the room: every window stops and closes without a notice.
  void CloseAll();

  // PrivateMicSink
  bool RequestPanelVisible() const override;
  void ShowVideoRequest(std::int32_t userId, const QString& info, int faceIndex) override;
  void HideVideoRequest() override;
  void OpenPrivateWindow(std::int32_t ownerId, const QString& caption, std::uint32_t ip, std::uint16_t port) override;
  void ClosePrivateWindow(std::int32_t ownerId) override;

 private:
  void BuildPanel(QWidget& owner);

  RoomController& room_;
  QWidget& owner_;
  QWidget& anchor_;
  UserListArt art_;
  std::map<std::int32_t, QPointer<TfrmPrivateRcvForm>> windows_;
  QWidget* pnl_Req = nullptr;
  QLabel* L_Req_Info = nullptr;
  QLabel* img_UserHeader = nullptr;
  QPushButton* B_Req_A = nullptr;
  QPushButton* B_Req_R = nullptr;
};

}  // namespace orv::room
