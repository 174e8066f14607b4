/*
 * Builds the hidden local-video window with a camera list and a picture-settings button, and
 * relays the session sender's local frames to the windows that show the user. The referenced
 * camera name is read at construction to preselect an entry and written back in the destructor, so
 * it must outlive the window. Frames arrive on the engine thread and are queued onto this object's
 * thread before the relay runs.
 */
#include "room/ui/local_video_window.h"

#include <QHBoxLayout>

namespace orv::room {

TbChatSenderForm::TbChatSenderForm(std::shared_ptr<av::AvEngine> engine, QString& videoDriveName, QWidget* parent)
    : QWidget(parent), videoDriveName_(videoDriveName), cameraName_(videoDriveName) {
  setObjectName(QStringLiteral("bChatSenderForm"));
  setWindowTitle(QStringLiteral("我的视频"));
  auto* row = new QHBoxLayout(this);
  C_VideoDrvList = new QComboBox(this);
  C_VideoDrvList->setObjectName(QStringLiteral("C_VideoDrvList"));
  B_VideoSet = new QPushButton(QStringLiteral("画质调节"), this);
  B_VideoSet->setObjectName(QStringLiteral("B_VideoSet"));
  row->addWidget(C_VideoDrvList, 1);
  row->addWidget(B_VideoSet);
  if (engine) {
    sender_ = engine->CreateOrvAvSender();
    if (auto cameras = engine->GetVideoDrvList())
      for (int i = 0; i < cameras->Count(); ++i)
        C_VideoDrvList->addItem(QString::fromStdString(cameras->GetName(i)).left(av::VideoDeviceList::kMaxNameLength));
  }
  // With no saved name, the first listed camera is chosen. A saved name missing from the list
  // gives findText -1: nothing is selected, but the saved name is kept.
  if (cameraName_.isEmpty() && C_VideoDrvList->count() > 0) cameraName_ = C_VideoDrvList->itemText(0);
  C_VideoDrvList->setCurrentIndex(C_VideoDrvList->findText(cameraName_));
  connect(C_VideoDrvList, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Index -1 keeps the last chosen name.
    if (index >= 0) cameraName_ = C_VideoDrvList->itemText(index);
  });
  connect(B_VideoSet, &QPushButton::clicked, this, [this] {
    // The settings dialog opens only with a sender of its own and a selected camera.
    if (sender_ && C_VideoDrvList->currentIndex() >= 0) sender_->ShowSettings();
  });
  hide();
}

void TbChatSenderForm::RelayLocalPictures(std::shared_ptr<av::RoomAvSender> sessionSender,
                                          std::function<void(const av::Frame&)> relay) {
  if (!sessionSender) return;
  sessionSender_ = std::move(sessionSender);
  relay_ = std::move(relay);
  // Engine thread: a copy goes to this window's thread, where the windows live.
  sessionSender_->SetFrameHandler([this](const av::Frame& frame) {
    if (frame.kind() != av::Frame::kLocalFrame) return;
    QMetaObject::invokeMethod(
        this,
        [this, frame] {
          if (relay_) relay_(frame);
        },
        Qt::QueuedConnection);
  });
}

TbChatSenderForm::~TbChatSenderForm() {
  // No picture routine runs once this returns: none reaches a freed window.
  if (sessionSender_) sessionSender_->SetFrameHandler({});
  if (sender_) sender_->Stop();
  sender_.reset();
  // Writes the final choice back through the reference taken in the constructor.
  videoDriveName_ = cameraName_;
}

}  // namespace orv::room
