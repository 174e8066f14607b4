/*
 * Handles both sides of watching another user's private mic. The requester asks through
 * ConnectPrivateMic and gets the answer in OnVideoAnswer. The owner keeps incoming requests in
 * requests_ and shows them one at a time in the sink's request panel. ToggleRequestPanel is the
 * only code here that shows or hides that panel: it hides a visible panel, otherwise it takes the
 * next request and shows it. OnVideoPermission stores an owner's VideoKey on his user record,
 * where ConnectPrivateMic later reads it for a confirm-kind mic. Open and close notices go out
 * through VideoConnMessage and arrive as template lines in OnVideoConnNotice.
 */
#include "room/room_private_mics.h"

#include <algorithm>

#include "foundation/session_state.h"
#include "room/chat_templates.h"
#include "room/room_controller.h"
#include "wire/records/room_mics.h"
#include "wire/records/room_relay.h"

namespace orv::room {

namespace {

QString NickOf(const foundation::TBChatUser& user) { return QString::fromStdString(user.Info.nickName); }

}  // namespace

RoomPrivateMics::RoomPrivateMics(RoomController& room) : room_(room) {}

void RoomPrivateMics::InstallHandlers(RoomDispatcher& dispatcher) {
  dispatcher.SetHandler(wire::PrivateVideoRequest::kCmd, [this](wire::ByteView r) { OnVideoRequest(r); });
  dispatcher.SetHandler(wire::PrivateVideoAnswer::kCmd, [this](wire::ByteView r) { OnVideoAnswer(r); });
  dispatcher.SetHandler(wire::VideoPermissionNotice::kCmd, [this](wire::ByteView r) { OnVideoPermission(r); });
  dispatcher.SetHandler(wire::VideoConnMessage::kCmd, [this](wire::ByteView r) { OnVideoConnNotice(r); });
}

void RoomPrivateMics::ConnectPrivateMic(std::int32_t userId) {
  auto& lists = room_.Lists();
  if (userId == 0 || lists.IsCurrentUser(userId)) return;
  const auto* user = lists.Users.FindUser(userId);
  if (!user) return;
  // Only a user on one of the private kinds is asked; any other mic state sends nothing.
  switch (user->RoomPart.micState) {
    case wire::MicState::PrivateOpen:
    case wire::MicState::PrivateVip: room_.Net().PrivateVideoRequest(userId, 0); break;
    // The key is the one the last permission notice stored for this owner.
    case wire::MicState::PrivateConfirm: room_.Net().PrivateVideoRequest(userId, user->VideoKey); break;
    default: break;
  }
}

void RoomPrivateMics::ToggleRequestPanel() {
  if (!sink_) return;
  if (sink_->RequestPanelVisible()) {
    sink_->HideVideoRequest();
    return;
  }
  protocol::TPrivateReqMng::Record next;
  // With nothing queued, or with a requester who has left the room, the panel stays hidden.
  if (!requests_.TakeNext(next)) return;
  const std::int32_t id = protocol::TPrivateReqMng::RequesterOf(next);
  const auto* user = room_.Lists().Users.FindUser(id);
  if (!user) return;
  sink_->ShowVideoRequest(id, QStringLiteral("%1(%2)").arg(NickOf(*user)).arg(id), user->Info.faceIndex);
}

void RoomPrivateMics::AnswerShownRequest(bool accept) {
  const std::int32_t id = requests_.CurrentRequester();
  // The answer is sent only while the requester is still in the room; the panel toggles either
  // way.
  if (id != 0 && room_.Lists().Users.FindUser(id)) {
    const auto result = accept ? wire::PrivateVideoResult::Accepted : wire::PrivateVideoResult::Refused;
    room_.Net().PrivateVideoAnswer(id, room_.Session().GetUserId(), static_cast<std::uint8_t>(result));
  }
  // With the panel showing, this call hides it, and the next request shows on the next toggle.
  ToggleRequestPanel();
}

void RoomPrivateMics::WindowClosed(std::int32_t ownerId) {
  // 1 is the closed flag, as OnVideoConnNotice reads it.
  if (ownerId != 0) room_.Net().VideoConnMessage(ownerId, 1);
}

void RoomPrivateMics::OwnerChanged(std::int32_t userId) {
  if (sink_ && userId != 0) sink_->ClosePrivateWindow(userId);
}

void RoomPrivateMics::OnVideoRequest(wire::ByteView record) {
  // The raw record is queued whole, so its size must match the queue's record exactly.
  if (record.size() != protocol::TPrivateReqMng::kRecordSize) return;
  protocol::TPrivateReqMng::Record copy;
  std::copy(record.begin(), record.end(), copy.begin());
  if (!room_.Lists().Users.FindUser(protocol::TPrivateReqMng::RequesterOf(copy))) return;
  requests_.Add(copy);
  // If the panel is already up, this call hides it instead of showing the new request.
  ToggleRequestPanel();
}

void RoomPrivateMics::OnVideoAnswer(wire::ByteView record) {
  auto answer = wire::decodeExact<wire::PrivateVideoAnswer>(record);
  if (!answer) return;
  const std::int32_t ownerId = answer->ownerId;
  // Any earlier window for this owner closes before the result is looked at, refusals included.
  if (sink_) sink_->ClosePrivateWindow(ownerId);
  const auto* owner = room_.Lists().Users.FindUser(ownerId);
  // For an unknown owner the window is closed but nothing is said.
  if (!owner || ownerId == 0) return;
  const QString nick = NickOf(*owner);
  const auto say = [&](const char* pattern) {
    room_.ShowSystemMessage(ChatView::Private, QString::fromUtf8(pattern).arg(nick).arg(ownerId));
  };
  auto& session = room_.Session();
  const auto open = [&] {
    // An index the room does not have opens nothing.
    const std::int32_t index = answer->privateMicIndex;
    if (!sink_ || index < 0 || index >= foundation::TBChatCFG::kPrivateMicCount) return;
    const auto& mic = session.PrivateMics[static_cast<std::size_t>(index)];
    sink_->OpenPrivateWindow(ownerId, nick, mic.ip, mic.port);
  };
  switch (answer->result) {
    case wire::PrivateVideoResult::Accepted: {
      say("连接%1(%2)的视频成功");
      // The requester id in the answer decides whether the owner is told; 0 is the open flag.
      const bool quiet = std::ranges::find(kQuietAccounts, answer->requesterId) != std::end(kQuietAccounts);
      if (!quiet) room_.Net().VideoConnMessage(ownerId, 0);
      open();
      break;
    }
    case wire::PrivateVideoResult::NoRight: say("连接%1(%2)的视频失败，权限不够"); break;
    case wire::PrivateVideoResult::Pending: say("连接%1(%2)的视频的请求已发出，请等待..."); break;
    case wire::PrivateVideoResult::Refused: say("连接%1(%2)的视频请求被对方拒绝"); break;
    // A result not listed here still opens the window, but with no text and no notice.
    default: open(); break;
  }
}

void RoomPrivateMics::OnVideoPermission(wire::ByteView record) {
  auto grant = wire::decode<wire::VideoPermissionNotice>(record);
  if (!grant) return;
  auto* owner = room_.Lists().Users.FindUser(grant->rec.ownerId);
  if (!owner || grant->rec.ownerId == 0) return;
  // A new permission replaces any key stored earlier for this owner.
  owner->VideoKey = grant->rec.videoKey;
  room_.ShowSystemMessage(ChatView::Private, QStringLiteral("%1 已允许你观看视频").arg(NickOf(*owner)));
}

void RoomPrivateMics::OnVideoConnNotice(wire::ByteView record) {
  auto notice = wire::decodeExact<wire::VideoConnMessage>(record);
  if (!notice) return;
  const auto* user = room_.Lists().Users.FindUser(notice->userId);
  if (!user || notice->userId == 0) return;
  // A closed value of 0 selects the open template; any other value selects the close one.
  const QString key =
      notice->closed == 0 ? QStringLiteral("VideoConn_message_open") : QStringLiteral("VideoConn_message_Close");
  const QString line =
      FormatTemplate(room_.Session().ReadChatTemplate(key), {notice->userId, NickOf(*user), notice->userId});
  if (!line.isEmpty()) room_.Sink().AppendPrivate(line);
}

}  // namespace orv::room
