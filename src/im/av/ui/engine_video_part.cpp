/*
 * Puts the call's widgets into the chat window's places and drives them. The constructor adds both
 * volume bars and the hidden settings panel. StartVideo adds the friend's receive panel and the
 * own send panel above the bars and starts them on the chosen relay ports. Timer_Vol then copies
 * their levels into the bars on each tick, until StopVideo deletes the panels and zeroes the bars.
 * Every widget is held by a QPointer, so one deleted with its place reads as null, and each step
 * checks before use.
 */
#include "im/av/ui/engine_video_part.h"

#include <QBoxLayout>
#include <QVBoxLayout>

#include "im/av/im_video_picture.h"
#include "im/av/ui/av_recv_form.h"
#include "im/av/ui/av_sender_form.h"
#include "im/av/ui/av_settings_panel.h"
#include "im/av/ui/volume_paint_box.h"

namespace orv::im {

namespace {

// The place's box layout, made when it has none.
QBoxLayout* BoxOf(QWidget* place) {
  // A place that already has a box layout keeps it, and the new widgets go in among whatever it
  // holds.
  if (auto* box = qobject_cast<QBoxLayout*>(place->layout())) return box;
  if (place->layout()) return nullptr;  // another kind of layout: the widgets are placed by hand
  // A place with no layout gets a vertical box with no margins, 2 px spacing and a closing
  // stretch, so widgets put in later stay packed at the top.
  auto* box = new QVBoxLayout(place);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(2);
  box->addStretch(1);
  return box;
}

// Where a widget goes last in a box: before a stretch that ends it.
int LastPlace(QBoxLayout* box) {
  // For a box holding video, bar and stretch, the count is 3 and the answer is 2, so the next
  // widget lands before the stretch; with no closing stretch, -1 makes insertWidget append.
  return box->count() > 0 && box->itemAt(box->count() - 1)->spacerItem() ? box->count() - 1 : -1;
}

// Puts `w` into `place`: first (the video) or last (the bar).
void PutInto(QWidget* place, QWidget* w, bool first) {
  if (auto* box = BoxOf(place)) {
    box->insertWidget(first ? 0 : LastPlace(box), w);
  } else {
    // Without a box the widget is placed by hand: the video at the top, the bar 2 px below a
    // picture's height.
    w->move(0, first ? 0 : kImPictureHeight + 2);
  }
  w->show();
}

}  // namespace

EngineVideoPart::EngineVideoPart(ImVideoContext context, const ImVideoPlaces& places)
    : context_(std::move(context)), places_(places), settings_(context_.engine) {
  Timer_Vol.setObjectName(QStringLiteral("Timer_Vol"));
  Timer_Vol.setInterval(kLevelIntervalMs);
  // The lambda has no context object; the timer is a member, so it dies with this part and cannot
  // fire into a freed one.
  QObject::connect(&Timer_Vol, &QTimer::timeout, [this] { UpdateLevels(); });
  // Both bars are there, empty, from the window's creation on.
  if (places_.friendVideo) {
    paint_Vol_d = new TVolumePaintBox("paint_Vol_d", context_.programFolder, places_.friendVideo);
    PutInto(places_.friendVideo, paint_Vol_d, false);
  }
  if (places_.ownVideo) {
    paint_Vol_l = new TVolumePaintBox("paint_Vol_l", context_.programFolder, places_.ownVideo);
    PutInto(places_.ownVideo, paint_Vol_l, false);
  }
  if (places_.settings) {
    pnl_AvSet = new TAvSettingsPanel(settings_, places_.settings);
    if (auto* box = qobject_cast<QBoxLayout*>(places_.settings->layout())) box->insertWidget(LastPlace(box), pnl_AvSet);
    pnl_AvSet->hide();
    // A camera picked in the settings switches the running own panel at once; when no own panel
    // exists, nothing happens here.
    pnl_AvSet->SetCameraChanged([this](const QString& name) {
      if (ownPanel_) ownPanel_->SelectCamera(name.toStdString());
    });
  }
}

EngineVideoPart::~EngineVideoPart() {
  // StopVideo runs first so the panels and their engine objects go before the bars and the
  // settings panel; delete on an already null pointer does nothing.
  StopVideo();
  delete paint_Vol_d.data();
  delete paint_Vol_l.data();
  delete pnl_AvSet.data();
}

av::MediaProof EngineVideoPart::ProofFor(const wire::TIMVideoStart& start) const {
  // A supplied proof maker decides; otherwise the IM call kind with the session key is used, or 0
  // when there is no session.
  if (context_.proof) return context_.proof(start);
  return {av::MediaProof::Kind::kImCall, context_.cfg ? context_.cfg->SessionKey : 0};
}

void EngineVideoPart::StartVideo(const wire::TIMVideoStart& start) {
  // Every check comes before StopVideo, so a start that cannot be used leaves a running call as it
  // was, and one that can be used replaces it.
  if (!context_.cfg || !places_.friendVideo || !places_.ownVideo) return;
  const std::int32_t own = context_.cfg->OwnUser.UserID;
  const std::uint32_t server = context_.cfg->ServerIP;
  const ImVideoPorts ports = ChooseVideoPorts(start, own);
  if (!ports.Usable() || server == 0) return;
  StopVideo();
  ports_ = ports;
  const av::MediaProof proof = ProofFor(start);

  // The friend's panel receives on ports.receive and the own panel sends on ports.send; each goes
  // first in its place, above the bar.
  friendPanel_ = new TfrmAvRecvForm(context_.engine, places_.friendVideo);
  PutInto(places_.friendVideo, friendPanel_, true);
  friendPanel_->Start(own, server, ports.receive, proof);

  ownPanel_ = new TfrmAvSenderForm(context_.engine, places_.ownVideo);
  PutInto(places_.ownVideo, ownPanel_, true);
  // The camera chosen in this window's settings, or the first one.
  settings_.Cameras();
  if (!settings_.ChosenCamera().isEmpty()) ownPanel_->SelectCamera(settings_.ChosenCamera().toStdString());
  ownPanel_->Start(own, server, ports.send, proof);

  // Levels are read only while a call runs; StopVideo stops the timer again.
  Timer_Vol.start();
  if (pnl_AvSet) pnl_AvSet->Refresh();
}

void EngineVideoPart::StopVideo() {
  Timer_Vol.stop();
  // Deleting a panel stops its engine object and releases it.
  delete friendPanel_.data();
  delete ownPanel_.data();
  ports_ = {};
  // The bars stay in their places but drop to empty.
  if (paint_Vol_d) paint_Vol_d->SetPercent(0);
  if (paint_Vol_l) paint_Vol_l->SetPercent(0);
  if (pnl_AvSet) pnl_AvSet->hide();
}

void EngineVideoPart::ShowSettings() {
  if (!pnl_AvSet) return;
  pnl_AvSet->Refresh();
  pnl_AvSet->adjustSize();
  pnl_AvSet->show();
  pnl_AvSet->raise();
}

void EngineVideoPart::UpdateLevels() {
  // A panel already gone reads as 0 per cent.
  if (paint_Vol_d) paint_Vol_d->SetPercent(friendPanel_ ? ImVolumePercent(friendPanel_->Level()) : 0);
  if (paint_Vol_l) paint_Vol_l->SetPercent(ownPanel_ ? ImVolumePercent(ownPanel_->Level()) : 0);
}

ImVideoPartFactory MakeEngineVideoPart(ImVideoContext context) {
  // Each part gets its own copy of the context, while the places come from the window on each
  // call.
  return [context = std::move(context)](const ImVideoPlaces& places) -> std::unique_ptr<ImVideoPart> {
    return std::make_unique<EngineVideoPart>(context, places);
  };
}

}  // namespace orv::im
