#pragma once
// What the three video window classes share: the title row with the nick
// label (L_NickName), the picture area (PaintBox1) at (1, 21), the volume bar
// (img_volume), the shown user, the zoom sizes, and the window's AV receiver
// with its frame routine. Pictures arrive on an engine thread; the window
// converts them there (logo, contrast) and shows them on its own thread.
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "av/av_engine.h"
#include "room/ui/video_paint_box.h"

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::room {

enum class VideoWindowKind { PublicMic, PrivateMic, Broadcast };

// The volume bar: the share of its width the last level filled.
class TVolumeBar final : public QWidget {
 public:
  explicit TVolumeBar(QWidget* parent);
  void SetPercent(int percent);
  int Percent() const { return percent_; }

 protected:
  void paintEvent(QPaintEvent* e) override;

 private:
  int percent_ = 0;
};

// What a video window's menu does for the user it shows (the room's logic).
struct VideoWindowUserActions {
  std::function<void(std::int32_t)> chatWith;      // N_Sel_Chat_User
  std::function<void(std::int32_t)> giveTo;        // N_Sel_Give_User
  std::function<bool(std::int32_t)> mayCancelMic;  // N_MicCancel enabled
  std::function<void(std::int32_t)> cancelMic;     // N_MicCancel
};

class TVideoWindowFrame : public QWidget {
 public:
  // Client sizes per zoom level (0, 1, 2) and the picture size at zoom 0.
  struct Sizes {
    QSize zoom0Client;
    QSize zoom0Picture;
  };
  static constexpr int kLevelIntervalMs = 100;
  static constexpr std::int32_t kOwnDelayMs = 300;
  static constexpr std::int32_t kOtherDelayMs = 2000;

  TVideoWindowFrame(VideoWindowKind kind, std::shared_ptr<av::AvEngine> engine, const QPixmap& idle, Sizes sizes,
                    QWidget* parent);
  // No frame routine runs once the window is gone.
  ~TVideoWindowFrame() override;

  // The session the window asks for the current user and his own sound level.
  void AttachSession(foundation::TBChatCFG* session) { session_ = session; }
  // The logo drawn into the bottom-right corner of public and private pictures.
  void SetLogo(QImage logo);

  // Creates the AV receiver (once) and registers the frame routine with it.
  void CreateReceiver();
  void SetCaption(const QString& text);
  QString Caption() const { return L_NickName->text(); }
  // The user shown (0: nobody); an unchanged id does nothing.
  void SetMicUser(std::int32_t userId);
  // Receives the stream at ip:port as the current user.
  void StartReceive(std::uint32_t ip, std::uint16_t port);
  void StopReceive();
  bool Receiving() const { return receiving_; }
  // A picture of the own camera (kind 9991), relayed by the room window.
  void ShowLocalFrame(const av::Frame& frame);
  // Resizes for zoom 0, 1 or 2 (other values are clamped).
  void SetZoom(int zoom);
  int Zoom() const { return zoom_; }
  std::int32_t UserId() const { return userId_; }
  bool HasFrame() const { return hasFrame_ && frameUserId_ == userId_; }
  bool PictureOn() const { return pictureOn_; }
  bool SoundOn() const { return soundOn_; }
  void SetPictureOn(bool on) { pictureOn_ = on; }
  void SetSoundOn(bool on);
  int LastLevel() const { return lastLevel_; }
  // Whether the sound level is read every kLevelIntervalMs (only while a user is shown).
  bool WatchesLevel() const { return Timer1.isActive(); }
  av::RoomAvReceiver* Receiver() const { return receiver_.get(); }
  TVideoPaintBox& PictureArea() { return *PaintBox1; }
  TVolumeBar& VolumeBar() { return *img_volume; }
  VideoWindowKind Kind() const { return kind_; }
  // The window's own menu (right button on the picture): its picture and
  // sound switches and, for the floating windows, the zoom.
  QMenu& SwitchMenu() { return *PopupMenu1; }
  // The menu's user items; without them they stay hidden.
  void SetUserActions(VideoWindowUserActions actions);
  // Who decides the zoom of "视频放大"/"视频缩小" (a public window asks the
  // room window, which moves it over the chat); without one the window zooms itself.
  void SetZoomHandler(std::function<void(int step)> handler) { zoomHandler_ = std::move(handler); }
  // Enables the menu's items for the user now shown, as before it opens.
  void UpdateMenu();
  // "关闭视频"/"开启视频": the window's picture; for the user himself also what he sends.
  void TogglePicture();
  // "关闭语音"/"打开语音": the window's sound; for the user himself also what he sends.
  void ToggleSound();

 protected:
  std::int32_t userId_ = 0;

 private:
  // Engine thread: the picture as the window shows it; posts it to the window.
  void OnFrame(const av::Frame& frame);
  // Window thread: shows the newest posted picture.
  void TakeFrame();
  void UpdateLevel();
  std::int32_t CurrentUserId() const;

  const VideoWindowKind kind_;
  std::shared_ptr<av::AvEngine> engine_;
  std::shared_ptr<av::RoomAvReceiver> receiver_;
  foundation::TBChatCFG* session_ = nullptr;
  Sizes sizes_;
  int zoom_ = 0;
  bool receiving_ = false;
  bool pictureOn_ = true;
  bool soundOn_ = true;
  bool hasFrame_ = false;
  std::int32_t frameUserId_ = 0;
  int lastLevel_ = 99;
  std::uint32_t mediaIp_ = 0;
  std::uint16_t mediaPort_ = 0;

  std::mutex frameMutex_;  // the two below, between the engine thread and the window
  QImage logo_;
  QImage posted_;
  std::int32_t postedUser_ = 0;
  std::atomic<bool> takePending_{false};

  void BuildSwitchMenu();

  QMenu* PopupMenu1 = nullptr;
  QAction* B_Mic_VideoEnable = nullptr;
  QAction* B_Mic_AudioEnable = nullptr;
  QAction* bttnRoomIn = nullptr;
  QAction* bttnZoomOut = nullptr;
  QAction* N_Sel_Chat_User = nullptr;
  QAction* N_Sel_Give_User = nullptr;
  QAction* N_MicCancel = nullptr;
  QAction* N_AddFriend = nullptr;
  VideoWindowUserActions userActions_;
  std::function<void(int)> zoomHandler_;
  QLabel* L_NickName = nullptr;
  TVideoPaintBox* PaintBox1 = nullptr;
  TVolumeBar* img_volume = nullptr;
  QTimer Timer1;
};

}  // namespace orv::room
