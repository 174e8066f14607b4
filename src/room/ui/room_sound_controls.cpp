/*
 * Builds the room's sound panel: a microphone and a speaker button with volume sliders, a tick
 * list of recording devices, an audio-quality menu and a video/sound menu. Each of them reads and
 * writes the session's TBChatCFG. The speaker state is not kept in the settings but in the three
 * public mic windows, with the first window deciding; the microphone state comes from SoundSent.
 * The panel also hands the local camera's frames to every window currently showing the logged-in
 * user.
 */
#include "room/ui/room_sound_controls.h"

#include <QActionGroup>
#include <QCursor>
#include <QGridLayout>
#include <QLabel>

#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"

namespace orv::room {

RoomSoundControls::RoomSoundControls(foundation::TBChatCFG& session, std::array<TbChatReceiverForm*, 3> mics,
                                     TfrmgMicRcvForm& broadcast, TbChatSenderForm& localVideo, QWidget* parent)
    : QWidget(parent), settings_(session), mics_(mics), broadcast_(broadcast), localVideo_(localVideo) {
  setObjectName(QStringLiteral("pnl_Sound"));
  BuildSoundRow();
  BuildMenus();
  ReadInputDevices();
  tbWaveIn->setValue(settings_.InputVolume());
  tbWaveOut->setValue(settings_.OutputVolume());
  // Attached after the first values: reading them changes nothing.
  connect(tbWaveIn, &QSlider::valueChanged, this, [this](int v) { settings_.SetInputVolume(v); });
  connect(tbWaveOut, &QSlider::valueChanged, this, [this](int v) { settings_.SetOutputVolume(v); });
  ShowMicState();
  ShowSpeakerState();
  // The own camera's pictures go straight to the windows that show the user himself.
  localVideo_.RelayLocalPictures(session.AvSender, [this, &session](const av::Frame& frame) {
    // The id is read for every frame, and each public window and the broadcast window showing that
    // id receives the frame.
    const std::int32_t me = session.GetUserId();
    for (auto* mic : mics_)
      if (mic->UserId() == me) mic->ShowLocalFrame(frame);
    if (broadcast_.UserId() == me) broadcast_.ShowLocalFrame(frame);
  });
}

void RoomSoundControls::BuildSoundRow() {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(2);
  B_Mic = foundation::NamedButton(this, "B_Mic", {}, QStringLiteral("麦克风"));
  B_Speaker = foundation::NamedButton(this, "B_Speaker", {}, QStringLiteral("扬声器"));
  B_AudioSet = foundation::NamedButton(this, "B_AudioSet", QStringLiteral("音质"));
  B_LocalVideo = foundation::NamedButton(this, "B_LocalVideo", QStringLiteral("视频设置"));
  tbWaveIn = new QSlider(Qt::Horizontal, this);
  tbWaveIn->setObjectName(QStringLiteral("tbWaveIn"));
  tbWaveOut = new QSlider(Qt::Horizontal, this);
  tbWaveOut->setObjectName(QStringLiteral("tbWaveOut"));
  for (QSlider* s : {tbWaveIn, tbWaveOut}) s->setRange(0, 100);
  cbAudioIn = new QListWidget(this);
  cbAudioIn->setObjectName(QStringLiteral("cbAudioIn"));
  cbAudioIn->setToolTip(QStringLiteral("选择录音通道"));
  cbAudioIn->setMaximumHeight(44);
  grid->addWidget(B_Mic, 0, 0);
  grid->addWidget(tbWaveIn, 0, 1);
  grid->addWidget(B_Speaker, 1, 0);
  grid->addWidget(tbWaveOut, 1, 1);
  grid->addWidget(cbAudioIn, 2, 0, 1, 2);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(B_AudioSet);
  buttons->addWidget(B_LocalVideo);
  grid->addLayout(buttons, 3, 0, 1, 2);
  grid->setColumnStretch(1, 1);

  connect(B_Mic, &QPushButton::clicked, this, [this] {
    // The button's text and tooltip are refreshed afterwards from SoundSent.
    settings_.ToggleSound();
    ShowMicState();
  });
  connect(B_Speaker, &QPushButton::clicked, this, [this] {
    // The first public window's switch decides for all three.
    const bool on = !mics_[0]->SoundOn();
    for (auto* mic : mics_) mic->SetSoundOn(on);
    ShowSpeakerState();
  });
  connect(cbAudioIn, &QListWidget::itemChanged, this, [this] {
    // Rebuilding the list fires itemChanged for every item; readingDevices_ suppresses these
    // calls.
    if (readingDevices_) return;
    std::vector<bool> ticks;
    for (int i = 0; i < cbAudioIn->count(); ++i) ticks.push_back(cbAudioIn->item(i)->checkState() == Qt::Checked);
    // The ticks are sent in row order, then the list is read back so it shows what the settings
    // now report.
    settings_.SetInputDevices(ticks);
    ReadInputDevices();
  });
}

void RoomSoundControls::BuildMenus() {
  pop_AudioSet = new QMenu(this);
  pop_AudioSet->setObjectName(QStringLiteral("pop_AudioSet"));
  auto* group = new QActionGroup(pop_AudioSet);
  A_AudioSet_Chat = pop_AudioSet->addAction(QStringLiteral("普通音质（适用于麦上对话）"));
  A_AudioSet_Chat->setObjectName(QStringLiteral("A_AudioSet_Chat"));
  A_AudioSet_Song = pop_AudioSet->addAction(QStringLiteral("CD音质(适用于放歌)"));
  A_AudioSet_Song->setObjectName(QStringLiteral("A_AudioSet_Song"));
  for (QAction* a : {A_AudioSet_Chat, A_AudioSet_Song}) {
    a->setCheckable(true);
    group->addAction(a);
  }
  (settings_.SongMode() ? A_AudioSet_Song : A_AudioSet_Chat)->setChecked(true);
  connect(A_AudioSet_Chat, &QAction::triggered, this, [this] { settings_.SetSongMode(false); });
  connect(A_AudioSet_Song, &QAction::triggered, this, [this] { settings_.SetSongMode(true); });
  connect(B_AudioSet, &QPushButton::clicked, this, [this] { pop_AudioSet->popup(QCursor::pos()); });

  VideoAudioSet = new QMenu(this);
  VideoAudioSet->setObjectName(QStringLiteral("VideoAudioSet"));
  Nspsb = VideoAudioSet->addMenu(QStringLiteral("视频设备"));
  Nspsb->setObjectName(QStringLiteral("Nspsb"));
  N25 = VideoAudioSet->addAction(QStringLiteral("预览本地视频"));
  N25->setObjectName(QStringLiteral("N25"));
  VideoAudioSet->addSeparator();
  Njysp = VideoAudioSet->addAction(settings_.VideoMenuCaption());
  Njysp->setObjectName(QStringLiteral("Njysp"));
  Njysy = VideoAudioSet->addAction(settings_.SoundMenuCaption());
  Njysy->setObjectName(QStringLiteral("Njysy"));
  connect(N25, &QAction::triggered, this, [this] { settings_.PreviewLocalVideo(); });
  connect(Njysp, &QAction::triggered, this, [this] {
    // ToggleVideo returns the new state, which is passed on to the broadcast window's picture.
    broadcast_.SetPictureOn(settings_.ToggleVideo());
    Njysp->setText(settings_.VideoMenuCaption());
  });
  connect(Njysy, &QAction::triggered, this, [this] {
    // This is the same ToggleSound as B_Mic uses, so B_Mic's text is refreshed here too.
    broadcast_.SetSoundOn(settings_.ToggleSound());
    Njysy->setText(settings_.SoundMenuCaption());
    ShowMicState();
  });
  connect(B_LocalVideo, &QPushButton::clicked, this, [this] {
    // The cameras as they are now: one item each, named by the camera.
    Nspsb->clear();
    // The submenu is rebuilt on every open, replacing the items from the previous open.
    for (const QString& name : settings_.Cameras())
      connect(Nspsb->addAction(name), &QAction::triggered, this, [this, name] {
        settings_.SelectCamera(name);
        // The local video window keeps the choice for the configuration.
        QComboBox& cameras = localVideo_.CameraList();
        // A camera missing from the combo box is added first, so the selection can always be made.
        if (cameras.findText(name) < 0) cameras.addItem(name);
        cameras.setCurrentIndex(cameras.findText(name));
      });
    // With no camera the submenu is shown but disabled.
    Nspsb->setEnabled(!Nspsb->isEmpty());
    Njysp->setText(settings_.VideoMenuCaption());
    Njysy->setText(settings_.SoundMenuCaption());
    VideoAudioSet->popup(QCursor::pos());
  });
}

// The flag stays set while the items are created and ticked, so itemChanged does not write the
// ticks back into the settings.
void RoomSoundControls::ReadInputDevices() {
  readingDevices_ = true;
  const auto devices = settings_.InputDevices();
  cbAudioIn->clear();
  for (const auto& d : devices) {
    auto* item = new QListWidgetItem(d.name, cbAudioIn);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(d.inUse ? Qt::Checked : Qt::Unchecked);
  }
  readingDevices_ = false;
}

void RoomSoundControls::ShowMicState() {
  const bool on = settings_.SoundSent();
  B_Mic->setText(on ? QStringLiteral("话筒开") : QStringLiteral("话筒关"));
  B_Mic->setToolTip(on ? QStringLiteral("关闭话筒") : QStringLiteral("打开话筒"));
}

void RoomSoundControls::ShowSpeakerState() {
  // Reads the first window, the same one the speaker toggle uses to decide.
  const bool on = mics_[0]->SoundOn();
  B_Speaker->setText(on ? QStringLiteral("声音开") : QStringLiteral("声音关"));
  B_Speaker->setToolTip(on ? QStringLiteral("关闭声音") : QStringLiteral("打开声音"));
}

}  // namespace orv::room
