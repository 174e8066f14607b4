#pragma once
// A received chat record (1042): kind 0 (chat), 1 (room notice) and 3 (copy
// of a whisper for users who watch whispers), rendered with the templates and
// the tools switches. The text is reduced to safe markup before it is shown.
#include <QString>
#include <cstdint>

#include "wire/records/room_chat.h"

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::room {

class RoomUsers;

// The tools menu switches that decide what is shown.
struct ChatDisplaySwitches {
  bool hidePublicChat = false;   // A_T_D_PubChat "屏蔽公聊"
  bool hidePrivateChat = false;  // A_T_D_PrivateChat "屏蔽私聊"
  bool scrollScreen = true;      // A_T_ScrollScreen "自动清屏" (check mark only)
  bool hideInOut = false;        // A_T_D_InOutMessage "屏蔽进出消息"
  bool hideGifts = false;        // A_T_D_GiftInfo "屏蔽道具"
  bool viewWhispers = false;     // A_T_D_ViewSilent "查私聊"
};

enum class ChatView { None, Public, Private };

struct ChatReceived {
  ChatView view = ChatView::None;
  QString line;                  // header line and reduced text
  bool flash = false;            // addressed to the current user while the room is not active
  std::int32_t autoReplyTo = 0;  // sender to hand to the auto reply (0: none)
};

inline constexpr char kAutoReplyMarker[] = "(^zdhf^)";

// `roomActive`: the room window is the active window.
ChatReceived HandleChatMessage(const wire::ChatMessage& msg, const foundation::TBChatCFG& session,
                               const RoomUsers& users, const ChatDisplaySwitches& switches, bool roomActive);

// Received HTML as it may be shown.
QString ReduceReceived(const QString& html);

}  // namespace orv::room
