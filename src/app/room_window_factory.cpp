#include "app/room_window_factory.h"

#include <QMovie>
#include <QPixmap>
#include <QPointer>
#include <map>
#include <memory>

#include "foundation/configuration.h"
#include "protocol/hall_net_mng.h"
#include "room/ui/room_extras_bar.h"
#include "room/ui/room_window.h"
#include "shell/data_module.h"
#include "shell/favourite_rooms.h"
#include "shell/hall_window.h"
#include "shell/page_address_box.h"
#include "shell/shell_env.h"
#include "shell/skin_dialogs.h"
#include "shell/web_windows.h"

namespace orv::app {
namespace {

// The user-type icons and their animation frames, the faces and the state
// icons, as the data module loaded them.
room::UserListArt DataModuleArt() {
  room::UserListArt art;
  art.rankIcon = [](std::uint8_t type) {
    QPixmap p;
    if (shell::Tdm* d = shell::dm()) d->GetUserTypeIcon(type, p);
    return p;
  };
  // One movie per animated user type, opened on first use; frames wrap.
  auto movies = std::make_shared<std::map<int, std::unique_ptr<QMovie>>>();
  art.rankFrame = [movies](std::uint8_t type, int frame) {
    shell::Tdm* d = shell::dm();
    if (!d) return QPixmap();
    auto it = movies->find(type);
    if (it == movies->end()) {
      const QString file = d->GetUserTypeAnimation(type);
      std::unique_ptr<QMovie> movie;
      if (!file.isEmpty()) {
        movie = std::make_unique<QMovie>(file);
        if (!movie->isValid() || movie->frameCount() <= 0) movie.reset();
      }
      it = movies->emplace(type, std::move(movie)).first;
    }
    if (!it->second) return QPixmap();
    it->second->jumpToFrame(frame % it->second->frameCount());
    return it->second->currentPixmap();
  };
  art.face = [](int face) {
    shell::Tdm* d = shell::dm();
    return d ? d->FaceImage(face) : QPixmap();
  };
  art.stateIcon = [](int number) {
    QPixmap p;
    if (shell::Tdm* d = shell::dm()) d->GetStateIcon(number, p);
    return p;
  };
  if (shell::Tdm* d = shell::dm()) art.videoIdle = d->VideoLogo();
  return art;
}

}  // namespace

std::function<QWidget*(QWidget* parent)> RoomWindowFactory(std::function<shell::TfrmHallForm*()> hall) {
  return [hall = std::move(hall)](QWidget* parent) -> QWidget* {
    shell::TfrmHallForm* h = hall ? hall() : nullptr;
    if (!h) return nullptr;
    auto* room =
        new room::TfrmbMainForm(h->Config(), h->Session(), h->RoomCmd(), h->MngCmd(), {}, DataModuleArt(), parent);
    // Queued: the room asks from inside its own handler, which must finish
    // before the hall deletes the window.
    QObject::connect(
        room, &room::TfrmbMainForm::closeRequested, h, [h] { h->LeaveRoomFromHall(); }, Qt::QueuedConnection);
    QObject::connect(room, &room::TfrmbMainForm::addFriendRequested, h, [h](int userId) { h->AddFriend(userId); });
    // The user information window: made at the first request, then reused, shown modally.
    QPointer<shell::TfrmUserMsg> userMsg;
    QObject::connect(room, &room::TfrmbMainForm::userInfoRequested, room, [h, room, userMsg](int userId) mutable {
      if (!userMsg) userMsg = new shell::TfrmUserMsg(h->Config().LookUserMsgUrl, room);
      userMsg->SetUserId(static_cast<std::uint32_t>(userId));
      userMsg->exec();
    });
    // The room's own actions that belong to the hall: the favourites, the
    // loudspeaker request, the ranking window, the browser and the game start.
    auto& actions = room->Actions();
    QObject::connect(&actions, &room::RoomActionBar::favouriteRequested, h,
                     [h](int roomId, const QString& name) { h->Favorites().AddRoom(roomId, name); });
    QObject::connect(&actions, &room::RoomActionBar::rankingRequested, room, [h, room] {
      auto* ranking = new shell::TfrmList(room);
      ranking->SetAddress(h->Config().RankInsideUrl);
      ranking->setAttribute(Qt::WA_DeleteOnClose);
      ranking->setWindowModality(Qt::WindowModal);
      ranking->show();
    });
    // Where no browser takes the page, the user is shown its address to copy.
    QObject::connect(&actions, &room::RoomActionBar::urlRequested, room, [room](const QUrl& url, const QString& page) {
      shell::OpenPageOrShowAddress(page, url.toString(), room);
    });
    actions.SetStarter(&shell::StartProgram);
    actions.SetConfirmer([](QWidget* over, const QString& question) {
      return shell::skinDialogs().confirm(over, QStringLiteral("提示"), question);
    });
    // The room and its dialogs wear the hall's skin.
    QObject::connect(&actions, &room::RoomActionBar::windowCreated, room, [](QWidget* w) {
      if (shell::Tdm* d = shell::dm()) d->ApplySkin(w);
    });
    if (shell::Tdm* d = shell::dm()) d->ApplySkin(room);
    QPointer<shell::TfrmHallForm> hallForm(h);
    room->Room().Loudspeaker().SetSender([hallForm](const QString& nick, const QString& html) {
      return hallForm && hallForm->HallNetMng().Loudspeaker(nick, html);
    });
    // Gifts go out through the hall's manager.
    room->Room().Gifts().SetSender([hallForm](std::int32_t receiverId, std::int32_t giftId, std::int32_t count) {
      return hallForm && hallForm->HallNetMng().GiveGift(receiverId, giftId, count);
    });
    // Dice and the two exchanges go out through the hall's manager too.
    auto& extras = room->Extras();
    extras.Dice().SetSender([hallForm](std::int32_t value, std::int32_t delay) {
      return hallForm && hallForm->HallNetMng().ThrowDice(value, delay);
    });
    extras.Exchanges().SetScoreSender(
        [hallForm](std::int32_t amount) { return hallForm && hallForm->HallNetMng().ExchangeScore(amount); });
    extras.Exchanges().SetGoldSender(
        [hallForm](std::int32_t amount) { return hallForm && hallForm->HallNetMng().ExchangeGold(amount); });
    QObject::connect(&extras, &room::RoomExtrasBar::windowCreated, room, [](QWidget* w) {
      if (shell::Tdm* d = shell::dm()) d->ApplySkin(w);
    });
    // The broadcast is asked for and given up through the hall's manager.
    room->Room().Broadcast().SetHallRequests(
        [hallForm] {
          if (hallForm) hallForm->HallNetMng().RequestBroadcastMic();
        },
        [hallForm] {
          if (hallForm) hallForm->HallNetMng().ReleaseBroadcastMic();
        });
    room->StartRoom();
    return room;
  };
}

}  // namespace orv::app
