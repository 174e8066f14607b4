/*
 * Builds the device settings panel and ties its widgets to ImAvSettings. Changes the user makes go
 * to the settings object. Refresh, ShowChannels and ShowCameras fill the widgets from it with
 * filling_ set, so the widgets' own signals are not written back. A changed camera reaches the
 * outside only through cameraChanged_, and only when ChooseCamera accepts it.
 */
#include "im/av/ui/av_settings_panel.h"

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"

namespace orv::im {

namespace {
QSlider* VolumeSlider(const char* name, QWidget* parent) {
  auto* s = new QSlider(Qt::Horizontal, parent);
  s->setObjectName(QString::fromLatin1(name));
  // The same 0 … 100 range the settings' volume methods clamp to.
  s->setRange(0, 100);
  return s;
}
}  // namespace

TAvSettingsPanel::TAvSettingsPanel(ImAvSettings& settings, QWidget* parent) : QFrame(parent), settings_(settings) {
  setObjectName(QStringLiteral("pnl_AvSet"));
  setFrameShape(QFrame::StyledPanel);
  setAutoFillBackground(true);
  cbAudioIn = new QListWidget(this);
  cbAudioIn->setObjectName(QStringLiteral("cbAudioIn"));
  cbAudioIn->setToolTip(QStringLiteral("选择录音通道"));
  cbAudioIn->setMaximumHeight(72);
  tbWaveIn = VolumeSlider("tbWaveIn", this);
  tbWaveOut = VolumeSlider("tbWaveOut", this);
  cbVideoDrv = new QComboBox(this);
  cbVideoDrv->setObjectName(QStringLiteral("cbVideoDrv"));
  B_CloseSetPanel = foundation::NamedButton(this, "B_CloseSetPanel", QStringLiteral("关闭"));

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("录音通道"), cbAudioIn);
  form->addRow(QStringLiteral("录音音量"), tbWaveIn);
  form->addRow(QStringLiteral("播放音量"), tbWaveOut);
  form->addRow(QStringLiteral("视频设备"), cbVideoDrv);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(B_CloseSetPanel, 0, Qt::AlignRight);

  // Closing only hides the panel; the settings stay as they are.
  connect(B_CloseSetPanel, &QPushButton::clicked, this, &QWidget::hide);
  connect(tbWaveIn, &QSlider::valueChanged, this, [this](int v) {
    if (!filling_) settings_.SetInputVolume(v);
  });
  connect(tbWaveOut, &QSlider::valueChanged, this, [this](int v) {
    if (!filling_) settings_.SetOutputVolume(v);
  });
  // A tick change sends all ticks, then redraws the list from the engine's answer, so a tick the
  // engine refuses is taken back.
  connect(cbAudioIn, &QListWidget::itemChanged, this, [this](QListWidgetItem*) {
    if (filling_) return;
    std::vector<bool> ticks;
    for (int i = 0; i < cbAudioIn->count(); ++i) ticks.push_back(cbAudioIn->item(i)->checkState() == Qt::Checked);
    ShowChannels(settings_.ApplyTicks(ticks));
  });
  connect(cbVideoDrv, &QComboBox::currentTextChanged, this, [this](const QString& name) {
    // ChooseCamera refuses the current name and names outside the list, so refilling the box or
    // picking the same camera calls nothing.
    if (filling_ || !settings_.ChooseCamera(name)) return;
    if (cameraChanged_) cameraChanged_(name);
  });
}

void TAvSettingsPanel::Refresh() {
  // ShowChannels sets and clears filling_ itself, so it is called before this method sets the
  // flag.
  ShowChannels(settings_.InputChannels());
  filling_ = true;
  tbWaveOut->setValue(settings_.OutputVolume());
  filling_ = false;
  ShowCameras();
}

void TAvSettingsPanel::ShowChannels(const std::vector<ImAvSettings::InputChannel>& channels) {
  filling_ = true;
  // Called from the list's own change signal too: the items stay and take
  // the engine's states, unless the engine reports another number of channels.
  if (cbAudioIn->count() != static_cast<int>(channels.size())) {
    cbAudioIn->clear();
    for (const auto& c : channels) {
      auto* item = new QListWidgetItem(c.name, cbAudioIn);
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    }
  }
  for (int i = 0; i < cbAudioIn->count(); ++i) {
    // The index stays in range: after the rebuild above, the item count equals the channel count.
    const auto& c = channels[static_cast<std::size_t>(i)];
    cbAudioIn->item(i)->setText(c.name);
    cbAudioIn->item(i)->setCheckState(c.enabled ? Qt::Checked : Qt::Unchecked);
  }
  tbWaveIn->setValue(settings_.InputVolume());
  filling_ = false;
}

void TAvSettingsPanel::ShowCameras() {
  filling_ = true;
  // Clearing and refilling emit currentTextChanged, which filling_ makes the handler ignore.
  cbVideoDrv->clear();
  cbVideoDrv->addItems(settings_.Cameras());
  const int chosen = cbVideoDrv->findText(settings_.ChosenCamera());
  // A chosen camera that is no longer listed leaves the box on its first entry.
  if (chosen >= 0) cbVideoDrv->setCurrentIndex(chosen);
  filling_ = false;
}

}  // namespace orv::im
