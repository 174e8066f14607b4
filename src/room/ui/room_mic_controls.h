#pragma once
// The room window's microphone controls: the bar `B_Mic_State` with its menu
// `pop_Mic` ("上公麦", the three private mic kinds, "全站直播", "下麦"), and
// what the mic logic shows through MicWindowSink: the three public mic windows
// (who they show and receive), the mic queue's tab caption and the local video
// window. The room window creates it beside its other parts.
#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPushButton>
#include <QTabWidget>
#include <array>

#include "room/room_mics.h"
#include "room/ui/local_video_window.h"
#include "room/ui/public_mic_window.h"

namespace orv::room {

class RoomController;

// The video windows' menu items for the user they show, on the room's mic logic.
VideoWindowUserActions UserActions(RoomMics& mics);

class RoomMicControls final : public QObject, public MicWindowSink {
 public:
  static constexpr int kMicQueueTab = 2;

  // Everything given outlives the controls; the button and the menu become
  // children of `owner`.
  RoomMicControls(RoomController& room, std::array<TbChatReceiverForm*, 3> mics, TbChatSenderForm& localVideo,
                  QTabWidget& lists, QWidget& owner);

  QPushButton& MicStateButton() { return *B_Mic_State; }
  QMenu& MicMenu() { return *pop_Mic; }

  // Room entered: the public windows receive their mics. Left: they stop, show nobody, and the sending stops.
  void StartPublicMics();
  void StopPublicMics();

  // MicWindowSink
  void ShowPublicMic(int number, std::int32_t userId, const QString& caption, std::uint8_t userType,
                     bool userChanged) override;
  void SetMicQueueCaption(const QString& caption) override;
  void HideLocalVideo() override;
  void SetPublicDelays(std::int32_t milliseconds) override;

 private:
  void BuildMenu(QWidget& owner);
  // A public window's zoom: above 0 it lies over the chat column, at 0 back in its place.
  void ZoomPublic(TbChatReceiverForm& mic, int step);

  RoomController& room_;
  std::array<TbChatReceiverForm*, 3> mics_;
  TbChatSenderForm& localVideo_;
  QTabWidget& lists_;
  QWidget& owner_;
  std::array<int, 3> homeIndex_{};   // each public window's place in the video column while zoomed
  std::array<QWidget*, 3> homes_{};  // and the column itself
  QPushButton* B_Mic_State = nullptr;
  QMenu* pop_Mic = nullptr;
};

}  // namespace orv::room
