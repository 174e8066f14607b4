/*
 * Builds the room's action row of named buttons plus a help menu. Each click opens a dialog modal
 * to the room window, starts the wheel game, or emits a signal the hall handles (favourite,
 * ranking, operator page). Every dialog passes through ShowWindowModal, which is where the hall
 * gets to skin it. The loudspeaker and the placard share the one `dialog_` slot, so only one such
 * dialog is open at a time. The constructor registers the bar as the loudspeaker's sink, which
 * feeds it lines, the alert sound and new balances.
 */
#include "room/ui/room_action_bar.h"

#include <QAudioDevice>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaDevices>
#include <QMessageBox>
#include <QSoundEffect>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "room/auto_reply.h"
#include "room/room_controller.h"
#include "room/ui/about_window.h"
#include "room/ui/auto_reply_window.h"
#include "room/ui/chat_view.h"
#include "room/ui/loudspeaker_window.h"
#include "room/ui/placard_window.h"

namespace orv::room {

RoomActionBar::RoomActionBar(RoomController& room, foundation::TCFG& cfg, TEwebView& strip, QLabel& gold, QLabel& score,
                             QWidget* parent)
    : QWidget(parent),
      room_(room),
      cfg_(cfg),
      strip_(strip),
      gold_(gold),
      score_(score),
      starter_(DetachedStarter()),
      confirm_([](QWidget* over, const QString& question) {
        // The default confirmer counts only an explicit Yes as agreement; closing the box counts
        // as no.
        return QMessageBox::question(over, QStringLiteral("提示"), question) == QMessageBox::Yes;
      }) {
  setObjectName(QStringLiteral("pnl_RoomActions"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  // Each button is created with its object name and tooltip and appended to the row, so creation
  // order is the order shown.
  const auto button = [this, row](const char* name, const QString& text, const QString& hint) {
    auto* b = foundation::NamedButton(this, name, text, hint);
    row->addWidget(b);
    return b;
  };
  connect(button("btnMessage", QStringLiteral("小喇叭"), QStringLiteral("小喇叭")), &QPushButton::clicked, this,
          [this] { OpenLoudspeaker(); });
  connect(button("B_PlacardMessage", QStringLiteral("临时公告"), QStringLiteral("临时公告")), &QPushButton::clicked,
          this, [this] { OpenPlacard(); });
  connect(button("BtnAutoReply", QStringLiteral("自动回复"), QStringLiteral("自动回复")), &QPushButton::clicked, this,
          [this] { OpenAutoReply(); });
  connect(button("btnSave", QStringLiteral("收藏"), QStringLiteral("收藏本房间")), &QPushButton::clicked, this,
          &RoomActionBar::SaveFavourite);
  connect(button("btnRotora", QStringLiteral("转盘"), QStringLiteral("幸运大转盘")), &QPushButton::clicked, this,
          &RoomActionBar::StartRotora);
  connect(button("BtnList", QStringLiteral("排行榜"), QStringLiteral("排行榜")), &QPushButton::clicked, this,
          &RoomActionBar::rankingRequested);
  // Both operator pages open only when their configured address is non-blank; OpenUrlWhenSet drops
  // them silently otherwise.
  connect(button("B_PrivateMicMng", QStringLiteral("在线充值"), QStringLiteral("在线充值")), &QPushButton::clicked,
          this, [this] { OpenUrlWhenSet(cfg_.OnlinePayUrl, QStringLiteral("在线充值")); });
  connect(button("BsBtnLbl", QStringLiteral("运营商首页"), QStringLiteral("运营商首页")), &QPushButton::clicked, this,
          [this] { OpenUrlWhenSet(cfg_.HomeUrl, QStringLiteral("运营商首页")); });
  auto* help = button("btnHelp2", QStringLiteral("帮助"), QStringLiteral("帮助"));
  pop_help = new QMenu(this);
  pop_help->setObjectName(QStringLiteral("pop_help"));
  const auto item = [this](const char* name, const QString& text) {
    auto* a = pop_help->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  connect(item("A_Help_UserGroup", QStringLiteral("图标说明")), &QAction::triggered, this,
          [this] { OpenUrlWhenSet(cfg_.HelpUserGroupUrl, QStringLiteral("图标说明")); });
  connect(item("A_Help_UserRight", QStringLiteral("我的权限")), &QAction::triggered, this,
          [this] { OpenUrlWhenSet(cfg_.HelpUserRightUrl, QStringLiteral("我的权限")); });
  pop_help->addSeparator();
  connect(item("N_Copy", QStringLiteral("关于本软件")), &QAction::triggered, this, &RoomActionBar::ShowAbout);
  // The help menu pops up at the mouse, not under the button.
  connect(help, &QPushButton::clicked, this, [this] { pop_help->popup(QCursor::pos()); });
  row->addStretch(1);
  // From here on the room's loudspeaker delivers its lines, sound and balance updates to this bar
  // through the sink methods below.
  room_.Loudspeaker().SetSink(this);
}

// The room window frees its room logic before its widgets: nothing to detach here.
RoomActionBar::~RoomActionBar() = default;

void RoomActionBar::AppendLoudspeaker(const QString& html) { strip_.Append(html); }

void RoomActionBar::ShowBalances(std::int32_t gold, std::int32_t score) {
  gold_.setText(QString::number(gold));
  score_.setText(QString::number(score));
}

TfrmXiaoLaba* RoomActionBar::OpenLoudspeaker() {
  // While `dialog_` still points at a live dialog, that one is returned, cast to the loudspeaker
  // type, instead of opening another. QPointer becomes null once the dialog is deleted on close,
  // which lets the next click open a new one.
  if (dialog_) return qobject_cast<TfrmXiaoLaba*>(dialog_.data());
  auto& session = room_.Session();
  auto& speaker = room_.Loudspeaker();
  // The guest flag is true when userType is 0. The byte limit is the loudspeaker's own, not the
  // placard's.
  BroadcastDialogSetup setup{session.AppDir,
                             session.EmotionDir,
                             session.Emotion2Dir,
                             session.CurrentUser.Info.userType == 0,
                             font(),
                             RoomLoudspeaker::kMaxLoudspeakerBytes,
                             [this, &speaker](const QString& html) {
                               // Sending goes through the loudspeaker, which may ask a question
                               // first. The question appears over the open dialog, or over the
                               // room window if the dialog is gone, and counts as no when no
                               // confirmer is set.
                               return speaker.SendLoudspeaker(html, [this](const QString& question) {
                                 return confirm_ && confirm_(dialog_ ? dialog_.data() : window(), question);
                               });
                             },
                             [](const QString& text) {
                               // Notices from the dialog appear in the standard information box.
                               foundation::messageBoxes().show(QStringLiteral("提示"), text,
                                                               foundation::BoxIcon::Information);
                             }};
  auto* d = new TfrmXiaoLaba(std::move(setup), speaker.PriceHint(), window());
  ShowWindowModal(d);
  dialog_ = d;
  return d;
}

TfrmPlaCardForm* RoomActionBar::OpenPlacard() {
  auto& speaker = room_.Loudspeaker();
  // The right is checked before the single-dialog test, so a user without it gets the error box
  // even while a loudspeaker dialog is open.
  if (!speaker.MayPlacard()) {
    foundation::messageBoxes().show(QStringLiteral("错误"), NoPlacardRightText(), foundation::BoxIcon::Error);
    return nullptr;
  }
  if (dialog_) return qobject_cast<TfrmPlaCardForm*>(dialog_.data());
  auto& session = room_.Session();
  BroadcastDialogSetup setup{session.AppDir,
                             session.EmotionDir,
                             session.Emotion2Dir,
                             session.CurrentUser.Info.userType == 0,
                             font(),
                             RoomLoudspeaker::kMaxPlacardBytes,
                             [&speaker](const QString& html) { return speaker.SendPlacard(html); },
                             {}};
  auto* d = new TfrmPlaCardForm(std::move(setup), window());
  ShowWindowModal(d);
  dialog_ = d;
  return d;
}

TfrmAutoReply* RoomActionBar::OpenAutoReply() {
  // Not tracked in `dialog_`: each click opens a new dialog over ProgramAutoReply().
  auto* d = new TfrmAutoReply(ProgramAutoReply(), window());
  ShowWindowModal(d);
  return d;
}

void RoomActionBar::SaveFavourite() {
  const auto& room = room_.Session().RoomInfo;
  // With roomId 0 nothing is emitted and no success box appears.
  if (room.roomId == 0) return;
  emit favouriteRequested(room.roomId, QString::fromStdString(room.roomName));
  // The success box follows the signal whatever the hall does with it.
  foundation::messageBoxes().show(cfg_.AppTitle, QStringLiteral("房间已收藏成功!"), foundation::BoxIcon::Information);
}

// Every dialog of the bar: freed when closed, modal to the room, skinned by
// whoever listens to windowCreated.
void RoomActionBar::ShowWindowModal(QWidget* d) {
  // Deleting on close is what empties `dialog_` for the loudspeaker and placard dialogs.
  d->setAttribute(Qt::WA_DeleteOnClose);
  d->setWindowModality(Qt::WindowModal);
  // Emitted before show(), so the hall's skin is applied before the first paint.
  emit windowCreated(d);
  d->show();
}

// Goes through `starter_`, so a starter installed with SetStarter replaces the detached one.
void RoomActionBar::StartRotora() { room::StartRotora(cfg_, room_.Session(), starter_); }

void RoomActionBar::ShowAbout() {
  auto* d = new TfrmAboutForm(cfg_.AppTitle, window());
  ShowWindowModal(d);
}

// The sound effect is created on the first call that finds both the file and an output device,
// then reused. If either is missing, nothing is created and the next call checks again.
void RoomActionBar::PlayLoudspeakerSound() {
  // Without a sound file or an audio device the loudspeaker is silent.
  if (!sound_) {
    // The case-insensitive lookup finds "sound/IMglobal.wav" under AppDir even when the file on
    // disk uses different letter case.
    const QString file =
        foundation::findPathIgnoringCase(room_.Session().AppDir + QStringLiteral("sound/IMglobal.wav"));
    if (!QFileInfo::exists(file) || QMediaDevices::defaultAudioOutput().isNull()) return;
    sound_ = std::make_unique<QSoundEffect>();
    sound_->setSource(QUrl::fromLocalFile(file));
  }
  sound_->play();
}

void RoomActionBar::OpenUrlWhenSet(const QString& address, const QString& page) {
  // An address of only spaces is ignored. Otherwise the trimmed text goes to QUrl::fromUserInput,
  // which turns a bare host name into an http URL.
  if (address.trimmed().isEmpty()) return;
  emit urlRequested(QUrl::fromUserInput(address.trimmed()), page);
}

}  // namespace orv::room
