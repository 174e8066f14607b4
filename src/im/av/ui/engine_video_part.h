#pragma once
// The chat window's video part on the audio/video engine: on the video start
// (4304) the friend's panel TfrmAvRecvForm goes into pnl_d and the own
// TfrmAvSenderForm into pnl_l, each starting its engine object at the relay
// port the record names for this user; Timer_Vol (50 ms) feeds the volume
// bars paint_Vol_d and paint_Vol_l; pnl_AvSet holds the device settings.
// StopVideo frees both panels, which stops and releases their engine objects.
#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>

#include "av/av_engine.h"
#include "im/av/im_av_settings.h"
#include "im/av/im_video_ports.h"
#include "im/av/ui/av_recv_form.h"
#include "im/av/ui/av_sender_form.h"
#include "im/av/ui/av_settings_panel.h"
#include "im/av/ui/volume_paint_box.h"
#include "im/im_configuration.h"
#include "im/im_video_part.h"

namespace orv::im {

// What every video part of the client shares.
struct ImVideoContext {
  std::shared_ptr<av::AvEngine> engine;
  // The IM session: the own user, the IM server's address. Outlives the parts.
  const TIMCFG* cfg = nullptr;
  // Where "skin/" with the volume pictures is.
  QString programFolder;
  // What the engine shows the relay to act for the own user in this call;
  // without one, the IM call proof with the IM session key.
  std::function<av::MediaProof(const wire::TIMVideoStart&)> proof;
};

class EngineVideoPart final : public ImVideoPart {
 public:
  static constexpr int kLevelIntervalMs = 50;

  EngineVideoPart(ImVideoContext context, const ImVideoPlaces& places);
  // Stops the call and takes its widgets out of the places.
  ~EngineVideoPart() override;
  EngineVideoPart(const EngineVideoPart&) = delete;
  EngineVideoPart& operator=(const EngineVideoPart&) = delete;

  // A second video start while a call runs moves it to the new ports. A
  // start naming a port 0, or before the IM server is known, starts nothing.
  void StartVideo(const wire::TIMVideoStart& start) override;
  void StopVideo() override;
  bool Running() const override { return friendPanel_ != nullptr; }
  void ShowSettings() override;

  // Reads both levels into the bars (what Timer_Vol does).
  void UpdateLevels();
  ImVideoPorts Ports() const { return ports_; }
  TfrmAvRecvForm* FriendPanel() const { return friendPanel_; }
  TfrmAvSenderForm* OwnPanel() const { return ownPanel_; }
  TVolumePaintBox* FriendBar() const { return paint_Vol_d; }
  TVolumePaintBox* OwnBar() const { return paint_Vol_l; }
  TAvSettingsPanel* SettingsPanel() const { return pnl_AvSet; }
  ImAvSettings& Settings() { return settings_; }
  bool WatchesLevels() const { return Timer_Vol.isActive(); }

 private:
  av::MediaProof ProofFor(const wire::TIMVideoStart& start) const;

  ImVideoContext context_;
  ImVideoPlaces places_;
  ImAvSettings settings_;
  ImVideoPorts ports_;
  QTimer Timer_Vol;
  QPointer<TfrmAvRecvForm> friendPanel_;
  QPointer<TfrmAvSenderForm> ownPanel_;
  QPointer<TVolumePaintBox> paint_Vol_d;
  QPointer<TVolumePaintBox> paint_Vol_l;
  QPointer<TAvSettingsPanel> pnl_AvSet;
};

// The factory the chat window calls with its places.
ImVideoPartFactory MakeEngineVideoPart(ImVideoContext context);

}  // namespace orv::im
