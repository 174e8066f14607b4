#pragma once
// The room window's action buttons beyond chat: the loudspeaker (btnMessage)
// and the placard (B_PlacardMessage) with their dialogs, the auto reply
// (BtnAutoReply), the favourite (btnSave), the wheel game (btnRotora), the
// ranking (BtnList), the operator's pages (BsBtnLbl, B_PrivateMicMng) and the
// help menu (btnHelp2: 图标说明, 我的权限, 关于本软件). What belongs to the hall
// (the favourites, the ranking window, the system browser) is asked for
// through signals, so the room library stays free of the hall's parts.
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include "room/room_loudspeaker.h"
#include "room/rotora_launch.h"

class QLabel;
class QSoundEffect;

namespace orv::foundation {
class TCFG;
}

namespace orv::room {

class RoomController;
class BroadcastDialog;
class TfrmXiaoLaba;
class TfrmPlaCardForm;
class TfrmAutoReply;

class TEwebView;

class RoomActionBar final : public QWidget, public LoudspeakerWindowSink {
  Q_OBJECT
 public:
  // `strip` is the room's `LoudspeakerView`, `gold` and `score` its balance
  // labels; all outlive the bar. The bar shows the room's loudspeaker.
  RoomActionBar(RoomController& room, foundation::TCFG& cfg, TEwebView& strip, QLabel& gold, QLabel& score,
                QWidget* parent = nullptr);
  ~RoomActionBar() override;

  // The dialogs open window-modal without blocking; each is freed when it closes.
  TfrmXiaoLaba* OpenLoudspeaker();
  TfrmPlaCardForm* OpenPlacard();  // nullptr after the refusal box
  TfrmAutoReply* OpenAutoReply();
  void SaveFavourite();
  void StartRotora();
  void ShowAbout();
  // LoudspeakerWindowSink
  void AppendLoudspeaker(const QString& html) override;
  void PlayLoudspeakerSound() override;
  void ShowBalances(std::int32_t gold, std::int32_t score) override;
  // The starter of the game program (tests give their own).
  void SetStarter(ProgramStarter start) { starter_ = std::move(start); }
  // Asks a yes/no question over `parent` (the hall gives its skinned box).
  using Confirmer = std::function<bool(QWidget* parent, const QString& question)>;
  void SetConfirmer(Confirmer confirm) { confirm_ = std::move(confirm); }
  QMenu& HelpMenu() { return *pop_help; }

 signals:
  // btnSave: the hall adds the room to its favourites.
  void favouriteRequested(int roomId, const QString& roomName);
  // BtnList: the hall shows its ranking window.
  void rankingRequested();
  // A page of the operator for the system's browser; `page` names it ("图标说明")
  // for a user who has no browser and is shown where the page is instead.
  void urlRequested(const QUrl& url, const QString& page);
  // A dialog of the room was made: the hall skins it as its own windows.
  void windowCreated(QWidget* window);

 private:
  void OpenUrlWhenSet(const QString& address, const QString& page);
  void ShowWindowModal(QWidget* d);

  RoomController& room_;
  foundation::TCFG& cfg_;
  TEwebView& strip_;
  QLabel& gold_;
  QLabel& score_;
  ProgramStarter starter_;
  Confirmer confirm_;
  QPointer<BroadcastDialog> dialog_;
  std::unique_ptr<QSoundEffect> sound_;
  QMenu* pop_help = nullptr;
};

}  // namespace orv::room
