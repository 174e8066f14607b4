/*
 * Ties the room's three public mic windows, the local video and the list tabs to RoomMics. It
 * builds the mic button and its menu, and gives each public window the session, the user actions
 * and a zoom handler. It then registers itself as the RoomMics sink. Zooming moves a public window
 * out of its column onto the owner, over the chat. It remembers the old parent and layout slot per
 * mic so that zoom 0 can put the window back.
 */
#include "room/ui/room_mic_controls.h"

#include <QBoxLayout>
#include <QCursor>
#include <algorithm>

#include "foundation/session_state.h"
#include "room/room_controller.h"

namespace orv::room {

RoomMicControls::RoomMicControls(RoomController& room, std::array<TbChatReceiverForm*, 3> mics,
                                 TbChatSenderForm& localVideo, QTabWidget& lists, QWidget& owner)
    : QObject(&owner), room_(room), mics_(mics), localVideo_(localVideo), lists_(lists), owner_(owner) {
  B_Mic_State = new QPushButton(QStringLiteral("麦克风"), &owner);
  B_Mic_State->setObjectName(QStringLiteral("B_Mic_State"));
  BuildMenu(owner);
  connect(B_Mic_State, &QPushButton::clicked, this, [this] {
    // The menu pops up only when RoomMics allows it.
    if (room_.Mics().OpenMicMenu()) pop_Mic->popup(QCursor::pos());
  });
  for (auto* mic : mics_) {
    mic->AttachSession(&room_.Session());
    mic->SetUserActions(UserActions(room_.Mics()));
    mic->SetZoomHandler([this, mic](int step) { ZoomPublic(*mic, step); });
  }
  room_.Mics().SetSink(this);
}

// The actions capture `mics` by reference, so that RoomMics must outlive every window holding
// them.
VideoWindowUserActions UserActions(RoomMics& mics) {
  VideoWindowUserActions a;
  a.chatWith = [&mics](std::int32_t id) { mics.ChooseChatTarget(id); };
  a.giveTo = [&mics](std::int32_t id) { mics.ChooseGiftTarget(id); };
  a.mayCancelMic = [&mics](std::int32_t id) { return mics.MayCancelMicOf(id); };
  a.cancelMic = [&mics](std::int32_t id) { mics.CancelMicOf(id); };
  return a;
}

void RoomMicControls::BuildMenu(QWidget& owner) {
  pop_Mic = new QMenu(&owner);
  pop_Mic->setObjectName(QStringLiteral("pop_Mic"));
  const auto action = [this](const char* name, const QString& text) {
    auto* a = pop_Mic->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  auto& mics = room_.Mics();
  connect(action("A_Pub_mic", QStringLiteral("上公麦")), &QAction::triggered, this,
          [&mics] { mics.RequestPublicMic(); });
  pop_Mic->addSeparator();
  // These three names and the captions below are parallel by index: entry i pairs an object name
  // and mic state with caption i.
  const std::pair<const char*, wire::MicState> kinds[] = {{"A_PrivateMic_NoCertify", wire::MicState::PrivateOpen},
                                                          {"A_PrivateMic_Vip", wire::MicState::PrivateVip},
                                                          {"A_PrivateMic_Certiry", wire::MicState::PrivateConfirm}};
  const QString captions[] = {QStringLiteral("私麦（所有人可连接)"), QStringLiteral("私麦(VIP会员可连接)"),
                              QStringLiteral("私麦(需确认连接)")};
  for (std::size_t i = 0; i < 3; ++i) {
    const wire::MicState kind = kinds[i].second;
    connect(action(kinds[i].first, captions[i]), &QAction::triggered, this,
            [&mics, kind] { mics.RequestPrivateMic(kind); });
  }
  pop_Mic->addSeparator();
  auto& broadcast = room_.Broadcast();
  connect(action("A_gMic", QStringLiteral("全站直播")), &QAction::triggered, this,
          [&broadcast] { broadcast.RequestBroadcast(); });
  pop_Mic->addSeparator();
  // One "下麦" action releases both the mic and the user's own broadcast.
  connect(action("A_NoMic", QStringLiteral("下麦")), &QAction::triggered, this, [&mics, &broadcast] {
    mics.ReleaseMic();
    broadcast.ReleaseOwnBroadcast();
  });
}

void RoomMicControls::ZoomPublic(TbChatReceiverForm& mic, int step) {
  // The zoom stays within 0 to 2; at zoom 2 a step of +1 clamps back to 2 and returns with nothing
  // changed.
  const int zoom = std::clamp(mic.Zoom() + step, 0, 2);
  if (zoom == mic.Zoom()) return;
  // Mic numbers 1 to 3 become indexes 0 to 2 into `homes_` and `homeIndex_`.
  const std::size_t n = static_cast<std::size_t>(mic.Number() - 1);
  // Only the first zoom-in moves the window; going from 1 to 2 finds it already on the owner.
  if (zoom > 0 && mic.parentWidget() != &owner_) {
    // Off the video column, over the chat: the top left of the chat column.
    QWidget* home = mic.parentWidget();
    auto* layout = home ? qobject_cast<QBoxLayout*>(home->layout()) : nullptr;
    // The slot in the column's box layout is recorded, or -1 when the parent has no box layout.
    homeIndex_[n] = layout ? layout->indexOf(&mic) : -1;
    if (layout) layout->removeWidget(&mic);
    homes_[n] = home;
    const auto* chat = owner_.findChild<QWidget*>(QStringLiteral("web_public"));
    // The window goes to the top left of the chat's parent widget, or of the owner when no
    // "web_public" child is found.
    const QWidget* area = chat && chat->parentWidget() ? chat->parentWidget() : &owner_;
    mic.setParent(&owner_);
    // mapTo converts that corner into the owner's coordinates, since the window is now the owner's
    // child.
    mic.move(area->mapTo(&owner_, QPoint(0, 0)));
  }
  mic.SetZoom(zoom);
  // Back at zoom 0, the window returns to its recorded parent; a recorded -1 reinserts it at slot
  // 0.
  if (zoom == 0 && mic.parentWidget() == &owner_ && homes_[n]) {
    mic.setParent(homes_[n]);
    if (auto* layout = qobject_cast<QBoxLayout*>(homes_[n]->layout()))
      layout->insertWidget(homeIndex_[n] < 0 ? 0 : homeIndex_[n], &mic, 0, Qt::AlignLeft);
  }
  // setParent hides a widget, so show() is needed after either move; raise() keeps it above the
  // chat.
  mic.show();
  mic.raise();
}

void RoomMicControls::StartPublicMics() {
  const auto& addresses = room_.Session().PublicMics;
  // Mic i receives from PublicMics[i], so the session's addresses must be in the same order as
  // `mics_`.
  for (std::size_t i = 0; i < mics_.size(); ++i) mics_[i]->StartReceive(addresses[i].ip, addresses[i].port);
}

void RoomMicControls::StopPublicMics() {
  for (auto* mic : mics_) mic->StopReceive();
  // Receiving stops first, then the RoomMics state is cleared.
  room_.Mics().Clear();
}

void RoomMicControls::ShowPublicMic(int number, std::int32_t userId, const QString& caption, std::uint8_t,
                                    bool userChanged) {
  // Numbers outside 1 to 3 are ignored.
  if (number < 1 || number > static_cast<int>(mics_.size())) return;
  TbChatReceiverForm* mic = mics_[static_cast<std::size_t>(number - 1)];
  mic->SetCaption(caption);
  // The caption is set on every call, but the user only when it changed.
  if (userChanged) mic->SetMicUser(userId);
  mic->update();
}

// Only the text of the mic queue tab changes; the tab's contents stay as they are.
void RoomMicControls::SetMicQueueCaption(const QString& caption) { lists_.setTabText(kMicQueueTab, caption); }

void RoomMicControls::HideLocalVideo() { localVideo_.hide(); }

void RoomMicControls::SetPublicDelays(std::int32_t milliseconds) {
  // Windows without a receiver are skipped.
  for (auto* mic : mics_)
    if (auto* r = mic->Receiver()) r->SetDelay(milliseconds);
}

}  // namespace orv::room
