/*
 * Builds a video window: a caption, a picture box, a volume bar and a context menu, all placed by
 * the zoom. Pictures reach OnFrame from the receiver's frame handler or from ShowLocalFrame.
 * OnFrame converts the picture, stamps the logo, raises the contrast and leaves the result under
 * frameMutex_; TakeFrame, queued to the window's thread, hands it to PaintBox1. SetMicUser chooses
 * who is shown, resets the receiver and starts or stops Timer1, which polls the level;
 * StartReceive and StopReceive decide whether pictures are shown at all.
 */
#include "room/ui/video_window_frame.h"

#include <QCoreApplication>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "foundation/session_state.h"
#include "room/video_picture.h"

namespace orv::room {

namespace {
// The picture sits below the caption, which is at y 2 and 17 high; the bar is 4 pixels under the
// picture and 10 high.
constexpr int kPictureLeft = 1;
constexpr int kPictureTop = 21;
constexpr int kBarGap = 4;
constexpr int kBarHeight = 10;
// Zoom 1 and 2: client and picture sizes, the same for every video window.
constexpr QSize kZoomClient[] = {{354, 330}, {530, 474}};
// Indexed by zoom - 1; zoom 0 takes its sizes from the window's own Sizes.
constexpr QSize kZoomPicture[] = {{352, 288}, {528, 432}};
// The broadcast window places its loading text as if its picture were this size.
constexpr QSize kBroadcastLoadingArea{264, 216};

// The record's image as a picture; null when the record is not a whole 24-bit picture.
QImage ToImage(const av::Frame& frame) {
  // Rows are copied one by one because QImage pads each scan line to 4 bytes: a width of 5 gives
  // 15 bytes of pixels in a 16-byte line.
  if (!frame.isComplete()) return {};
  QImage image(frame.width(), frame.height(), QImage::Format_RGB888);
  const auto pixels = frame.image();
  const std::size_t row = std::size_t{frame.width()} * 3;
  for (int y = 0; y < frame.height(); ++y)
    std::memcpy(image.scanLine(y), pixels.data() + row * static_cast<std::size_t>(y), row);
  return image;
}

}  // namespace

TVolumeBar::TVolumeBar(QWidget* parent) : QWidget(parent) { setObjectName(QStringLiteral("img_volume")); }

void TVolumeBar::SetPercent(int percent) {
  percent_ = std::clamp(percent, 0, 100);
  update();
}

void TVolumeBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), QColor(24, 32, 40));
  // Integer division floors the fill: 50 percent of a 201-pixel bar fills 100 pixels.
  const int filled = percent_ * width() / 100;
  p.fillRect(QRect(0, 0, filled, height()), QColor(96, 200, 96));
}

TVideoWindowFrame::TVideoWindowFrame(VideoWindowKind kind, std::shared_ptr<av::AvEngine> engine, const QPixmap& idle,
                                     Sizes sizes, QWidget* parent)
    : QWidget(parent), kind_(kind), engine_(std::move(engine)), sizes_(sizes) {
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(52, 84, 120));
  pal.setColor(QPalette::WindowText, QColor(247, 246, 244));
  setPalette(pal);
  L_NickName = new QLabel(QStringLiteral("空闲"), this);
  L_NickName->setObjectName(QStringLiteral("L_NickName"));
  L_NickName->setGeometry(4, 2, 160, 17);
  PaintBox1 = new TVideoPaintBox(idle, this);
  // Set before SetZoom, which leaves a broadcast window's loading area alone at zoom 0.
  if (kind_ == VideoWindowKind::Broadcast) PaintBox1->SetLoadingTextArea(kBroadcastLoadingArea);
  img_volume = new TVolumeBar(this);
  BuildSwitchMenu();
  // SetZoom places PaintBox1 and img_volume, so it must run after both exist.
  SetZoom(0);
  // The level is watched only while a user is shown (see SetMicUser).
  Timer1.setInterval(kLevelIntervalMs);
  connect(&Timer1, &QTimer::timeout, this, &TVideoWindowFrame::UpdateLevel);
  UpdateLevel();  // an empty bar
}

// The handler is cleared before Stop so that no late frame reaches a window being destroyed.
TVideoWindowFrame::~TVideoWindowFrame() {
  Timer1.stop();
  // After this no frame routine of the receiver runs, so `this` is not used again.
  if (receiver_) {
    receiver_->SetFrameHandler({});
    receiver_->Stop();
  }
}

void TVideoWindowFrame::BuildSwitchMenu() {
  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  const auto userAction = [this](const char* name, const QString& text) {
    auto* a = PopupMenu1->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    // The user items stay hidden until SetUserActions provides their routines.
    a->setVisible(false);
    return a;
  };
  N_Sel_Chat_User = userAction("N_Sel_Chat_User", QStringLiteral("选中谈话用户"));
  N_Sel_Give_User = userAction("N_Sel_Give_User", QStringLiteral("选中赠送用户"));
  N_MicCancel = userAction("N_MicCancel", QStringLiteral("取消主持"));
  N_AddFriend = userAction("N_AddFriend", QStringLiteral("加为好友"));  // kept hidden: no action
  connect(N_Sel_Chat_User, &QAction::triggered, this, [this] {
    if (userActions_.chatWith) userActions_.chatWith(userId_);
  });
  connect(N_Sel_Give_User, &QAction::triggered, this, [this] {
    if (userActions_.giveTo) userActions_.giveTo(userId_);
  });
  connect(N_MicCancel, &QAction::triggered, this, [this] {
    if (userActions_.cancelMic) userActions_.cancelMic(userId_);
  });
  PopupMenu1->addSeparator();
  B_Mic_VideoEnable = PopupMenu1->addAction(QStringLiteral("关闭视频"));
  B_Mic_VideoEnable->setObjectName(QStringLiteral("B_Mic_VideoEnable"));
  B_Mic_AudioEnable = PopupMenu1->addAction(QStringLiteral("关闭语音"));
  B_Mic_AudioEnable->setObjectName(QStringLiteral("B_Mic_AudioEnable"));
  connect(B_Mic_VideoEnable, &QAction::triggered, this, [this] { TogglePicture(); });
  connect(B_Mic_AudioEnable, &QAction::triggered, this, [this] { ToggleSound(); });
  PopupMenu1->addSeparator();
  bttnRoomIn = PopupMenu1->addAction(QStringLiteral("视频放大"));
  bttnRoomIn->setObjectName(QStringLiteral("bttnRoomIn"));
  bttnZoomOut = PopupMenu1->addAction(QStringLiteral("视频缩小"));
  bttnZoomOut->setObjectName(QStringLiteral("bttnZoomOut"));
  // When a zoom handler is set, it receives the step instead of this window zooming itself;
  // SetZoom clamps the step otherwise.
  const auto zoomBy = [this](int step) {
    if (zoomHandler_)
      zoomHandler_(step);
    else
      SetZoom(zoom_ + step);
  };
  connect(bttnRoomIn, &QAction::triggered, this, [zoomBy] { zoomBy(1); });
  connect(bttnZoomOut, &QAction::triggered, this, [zoomBy] { zoomBy(-1); });
  PaintBox1->setContextMenuPolicy(Qt::CustomContextMenu);
  // The menu is refreshed right before each popup, so its captions and states match the current
  // user and zoom.
  connect(PaintBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    UpdateMenu();
    PopupMenu1->popup(PaintBox1->mapToGlobal(at));
  });
}

void TVideoWindowFrame::SetUserActions(VideoWindowUserActions actions) {
  userActions_ = std::move(actions);
  // UpdateMenu sets these visibilities again on every popup.
  for (QAction* a : {N_Sel_Chat_User, N_Sel_Give_User, N_MicCancel}) a->setVisible(true);
}

void TVideoWindowFrame::UpdateMenu() {
  // The captions say what the switches will do, whoever changed them last.
  B_Mic_VideoEnable->setText(pictureOn_ ? QStringLiteral("关闭视频") : QStringLiteral("开启视频"));
  B_Mic_AudioEnable->setText(soundOn_ ? QStringLiteral("关闭语音") : QStringLiteral("打开语音"));
  bttnRoomIn->setEnabled(zoom_ < 2);
  bttnZoomOut->setEnabled(zoom_ > 0);
  // The user items only while someone is shown; not towards oneself.
  const bool someone = userId_ != 0 && userActions_.chatWith;
  // CurrentUserId is 0 without a session, so then every shown user counts as another.
  const bool other = someone && userId_ != CurrentUserId();
  N_Sel_Chat_User->setVisible(someone);
  N_Sel_Give_User->setVisible(someone);
  N_MicCancel->setVisible(someone);
  N_Sel_Chat_User->setEnabled(other);
  N_Sel_Give_User->setEnabled(other);
  // Cancelling is enabled only when mayCancelMic exists and answers true for the shown user.
  N_MicCancel->setEnabled(someone && userActions_.mayCancelMic && userActions_.mayCancelMic(userId_));
}

void TVideoWindowFrame::TogglePicture() {
  pictureOn_ = !pictureOn_;
  // Only the user's own picture switch reaches the session; for anyone else, pictureOn_ only stops
  // TakeFrame from showing new pictures.
  if (session_ && userId_ != 0 && userId_ == CurrentUserId()) session_->SetVideoEnabled(pictureOn_);
}

void TVideoWindowFrame::ToggleSound() {
  SetSoundOn(!soundOn_);
  // SetAudioEnabled passes both flags to the sender again.
  if (session_ && userId_ != 0 && userId_ == CurrentUserId()) session_->SetAudioEnabled(soundOn_);
}

void TVideoWindowFrame::SetLogo(QImage logo) {
  std::lock_guard lock(frameMutex_);
  // The logo is converted once, so that drawing it on each frame needs no conversion; the lock is
  // needed because OnFrame reads logo_.
  logo_ = logo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void TVideoWindowFrame::CreateReceiver() {
  // A receiver is created at most once. Without an engine there is none, and StartReceive then
  // only stores the address.
  if (receiver_ || !engine_) return;
  receiver_ = engine_->CreateOrvAvReceiver();
  if (receiver_) receiver_->SetFrameHandler([this](const av::Frame& f) { OnFrame(f); });
}

void TVideoWindowFrame::SetCaption(const QString& text) { L_NickName->setText(text); }

std::int32_t TVideoWindowFrame::CurrentUserId() const { return session_ ? session_->GetUserId() : 0; }

void TVideoWindowFrame::SetMicUser(std::int32_t userId) {
  // Choosing the same user again does not reset the receiver.
  if (userId == userId_) return;
  userId_ = userId;
  if (receiver_ && kind_ != VideoWindowKind::Broadcast) {
    if (kind_ == VideoWindowKind::PublicMic)
      receiver_->SetDelay(userId != 0 && userId == CurrentUserId() ? kOwnDelayMs : kOtherDelayMs);
    receiver_->Apply();
    receiver_->Reset();
  }
  // A broadcast window keeps hasFrame_ across a change of user; the others forget it until the
  // next picture arrives.
  if (kind_ != VideoWindowKind::Broadcast) hasFrame_ = false;
  PaintBox1->SetHasUser(userId != 0);
  // An empty window has no level to show: its bar goes to zero and its timer
  // rests, so that idle windows do not wake the program ten times a second.
  if (userId == 0) {
    Timer1.stop();
    UpdateLevel();
  } else if (!Timer1.isActive()) {
    Timer1.start();
  }
}

void TVideoWindowFrame::StartReceive(std::uint32_t ip, std::uint16_t port) {
  mediaIp_ = ip;
  mediaPort_ = port;
  receiving_ = true;
  if (!receiver_) return;
  // The relay serves only the holder of the user's room session.
  receiver_->SetSessionProof({av::MediaProof::Kind::kRoomSession, session_ ? session_->SessionKey : 0});
  receiver_->Connect(CurrentUserId(), ip, port);
}

void TVideoWindowFrame::StopReceive() {
  receiving_ = false;
  if (receiver_ && kind_ != VideoWindowKind::Broadcast) receiver_->Stop();
}

void TVideoWindowFrame::SetSoundOn(bool on) {
  soundOn_ = on;
  // Only switching off calls Apply; UpdateLevel also calls it on every tick while the sound is off
  // or nobody is shown.
  if (!on && receiver_) receiver_->Apply();
}

void TVideoWindowFrame::ShowLocalFrame(const av::Frame& frame) {
  if (kind_ == VideoWindowKind::PrivateMic) return;
  // Private mic windows never show local frames; the others show them only while visible, showing
  // someone, and only for frames marked local.
  if (!isVisible() || userId_ == 0 || frame.kind() != av::Frame::kLocalFrame) return;
  OnFrame(frame);
}

void TVideoWindowFrame::OnFrame(const av::Frame& frame) {
  if (QCoreApplication::closingDown()) return;
  QImage image = ToImage(frame);
  if (image.isNull()) return;
  std::lock_guard lock(frameMutex_);
  if (kind_ != VideoWindowKind::Broadcast && !logo_.isNull()) {
    QPainter p(&image);
    p.drawImage(image.width() - logo_.width(), image.height() - logo_.height(), logo_);
  }
  RaiseContrast(std::span<std::uint8_t>(image.bits(), static_cast<std::size_t>(image.sizeInBytes())), kFrameContrast);
  posted_ = std::move(image);
  // Local frames are posted with user 0, which TakeFrame's check lets through whoever is shown.
  postedUser_ = frame.kind() == av::Frame::kLocalFrame ? 0 : frame.userId();
  // One pending call at a time: a slow window skips pictures rather than queueing them.
  if (!takePending_.exchange(true))
    QMetaObject::invokeMethod(
        this, [this] { TakeFrame(); }, Qt::QueuedConnection);
}

void TVideoWindowFrame::TakeFrame() {
  QImage image;
  std::int32_t frameUser = 0;
  {
    std::lock_guard lock(frameMutex_);
    // The flag is cleared under the lock before the picture is taken, so a frame posted after this
    // queues a new call.
    takePending_ = false;
    image = std::move(posted_);
    posted_ = {};
    frameUser = postedUser_;
  }
  if (image.isNull() || QCoreApplication::closingDown()) return;
  // A picture of the user shown before (still on its way) is not his successor's.
  if (frameUser != 0 && frameUser != userId_) return;
  // For non-broadcast windows, a picture counts as received even while pictures are switched off
  // or not received; a broadcast window counts only a picture it shows.
  if (kind_ != VideoWindowKind::Broadcast) hasFrame_ = true;
  if (!pictureOn_ || !receiving_) return;
  if (kind_ == VideoWindowKind::Broadcast && userId_ == 0) return;
  PaintBox1->ShowPicture(std::move(image));
  frameUserId_ = userId_;
  if (kind_ == VideoWindowKind::Broadcast) hasFrame_ = true;
}

void TVideoWindowFrame::UpdateLevel() {
  std::int32_t level = 0;
  // The user's own level comes from the session's sender, anyone else's from the receiver.
  if (soundOn_ && userId_ != 0) {
    if (userId_ == CurrentUserId() && session_ && session_->AvSender)
      level = session_->AvSender->GetValue();
    else if (receiver_)
      level = receiver_->GetValue();
  } else if (receiver_) {
    receiver_->Apply();
  }
  const int percent = VolumePercent(level);
  // The bar repaints only when the percentage changes.
  if (percent == lastLevel_) return;
  lastLevel_ = percent;
  img_volume->SetPercent(percent);
}

void TVideoWindowFrame::SetZoom(int zoom) {
  zoom_ = std::clamp(zoom, 0, 2);
  // Zoom 2 gives a 530x474 window with a 528x432 picture at (1, 21) and the bar at y 457, ending
  // at 467.
  const QSize client = zoom_ == 0 ? sizes_.zoom0Client : kZoomClient[zoom_ - 1];
  const QSize picture = zoom_ == 0 ? sizes_.zoom0Picture : kZoomPicture[zoom_ - 1];
  setFixedSize(client);
  PaintBox1->setGeometry(QRect(QPoint(kPictureLeft, kPictureTop), picture));
  // A broadcast window at zoom 0 keeps kBroadcastLoadingArea.
  if (kind_ != VideoWindowKind::Broadcast || zoom_ != 0) PaintBox1->SetLoadingTextArea(picture);
  img_volume->setGeometry(kPictureLeft, kPictureTop + picture.height() + kBarGap, picture.width(), kBarHeight);
}

}  // namespace orv::room
