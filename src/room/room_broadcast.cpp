/*
 * Handles the site-wide broadcast for one room. Asking for it and giving it up go through
 * callbacks supplied by the hall, and three dispatcher handlers react to the server's records. A
 * successful answer for the current user points the session's sender at the broadcast port and
 * starts it. A stop for the current user stops that sender. Every state record updates the
 * remembered broadcaster and, when a sink and a broadcast port are set, tells the sink whom to
 * show.
 */
#include "room/room_broadcast.h"

#include "foundation/session_state.h"
#include "room/room_controller.h"
#include "wire/records/room_mics.h"

namespace orv::room {

RoomBroadcast::RoomBroadcast(RoomController& room) : room_(room) {}

void RoomBroadcast::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::BroadcastMicAnswer::kCmd, [this](wire::ByteView r) { OnAnswer(r); });
  dispatcher.SetHandler(wire::BroadcastStoppedNotice::kCmd, [this](wire::ByteView r) { OnStopped(r); });
  dispatcher.SetHandler(wire::BroadcastStateNotice::kCmd, [this](wire::ByteView r) { OnState(r); });
}

void RoomBroadcast::RequestBroadcast() {
  if (!room_.CurrentUserRoomRight(kGlobalBroadcast)) {
    foundation::TBChatCFG::ShowError(QStringLiteral("您没有全站直播权限"));
    return;
  }
  if (request_) request_();
}

void RoomBroadcast::ReleaseOwnBroadcast() {
  const std::int32_t me = room_.Session().GetUserId();
  // A zero id, or a broadcaster other than the current user, returns before both the release
  // callback and the sender stop.
  if (me == 0 || broadcaster_ != me) return;
  if (release_) release_();
  if (auto& sender = room_.Session().AvSender) sender->Stop();
}

void RoomBroadcast::OnAnswer(wire::ByteView record) {
  auto answer = wire::decode<wire::BroadcastMicAnswer>(record);
  auto& session = room_.Session();
  if (!answer || answer->rec.userId != session.GetUserId()) return;
  if (answer->rec.result != 0) {
    room_.ShowSystemMessage(ChatView::Private, QStringLiteral("申请全站直播失败"));
    return;
  }
  room_.ShowSystemMessage(ChatView::Private, QStringLiteral("申请全站直播成功,现在本站所有用户均可看到您的图象"));
  // Sending needs a sender and a broadcast port from the room login. The stream goes to the first
  // private mic's ip, which the room login sets to the room server, with the session key as proof.
  if (auto& sender = session.AvSender; sender && session.BroadcastPort != 0) {
    sender->SetSessionProof({av::MediaProof::Kind::kRoomSession, session.SessionKey});
    sender->Connect(session.GetUserId(), session.PrivateMics[0].ip, session.BroadcastPort);
    sender->Start();
  }
}

void RoomBroadcast::OnStopped(wire::ByteView record) {
  auto notice = wire::decodeExact<wire::BroadcastStoppedNotice>(record);
  auto& session = room_.Session();
  if (!notice || notice->userId != session.GetUserId()) return;
  if (auto& sender = session.AvSender) sender->Stop();
}

void RoomBroadcast::OnState(wire::ByteView record) {
  auto state = wire::decodeExact<wire::BroadcastStateNotice>(record);
  if (!state) return;
  // The broadcaster is stored before the sink and port checks, so ReleaseOwnBroadcast can compare
  // against it even when no window or port is set.
  broadcaster_ = state->userId;
  const auto& session = room_.Session();
  if (!sink_ || session.BroadcastPort == 0) return;
  if (state->userId == 0)
    sink_->ShowBroadcast(0, QStringLiteral("空闲"), 0, 0);
  else
    sink_->ShowBroadcast(state->userId, QString::fromStdString(state->nickName), session.PrivateMics[0].ip,
                         session.BroadcastPort);
}

}  // namespace orv::room
