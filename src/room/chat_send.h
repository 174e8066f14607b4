#pragma once
// The room's send action (`A_Chat_Send`): the checks in their order, the
// filter, the emotion codes, the font wrapper, the request and the local echo.
#include <QColor>
#include <QFont>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

namespace orv::foundation {
class TBChatCFG;
}

namespace orv::room {

class RoomUserLists;

enum class ChatSendOutcome {
  GuestWhisper,       // box "你不能说悄悄话"
  GuestTooEarly,      // private view: "您是游客，权限不够，一分钟后才能发言！"
  NotInRoom,          // nothing
  WhisperToEveryone,  // box "你不能对所有人说悄悄话"
  Empty,              // box "内容不能为空"
  TooFast,            // private view: "您的发言速度太快，请稍候再试"
  TooLong,            // private view: OverLimitText; the text stays in the box
  NoPublicChat,       // private view: "消息发送失败，本房间禁止公聊"
  NoPrivateChat,      // private view: "消息发送失败，本房间禁止私聊"
  NoTarget,           // nothing
  Sent,
};

// What the action works with; the room window fills it from its widgets.
struct ChatSendContext {
  ChatSendContext(foundation::TBChatCFG& s, RoomUserLists& l) : session(s), lists(l) {}
  foundation::TBChatCFG& session;
  RoomUserLists& lists;
  bool whisper = false;  // E_Silent
  // The input box.
  std::function<QString()> getHtml;
  std::function<void()> clearInput;
  QFont font;
  QColor color;
  // Folders: the filter file and the emotion pictures.
  QString filterFile;                    // ConfigDir + "FilterMessage.txt"
  QString emotionDir;                    // AppDir + "Emotion/"
  std::function<std::uint32_t()> clock;  // millisecond ticks
  // What the user is shown.
  std::function<void(const QString& text)> warningBox;     // caption "警告"
  std::function<void(const QString& text)> systemMessage;  // the private view
  std::function<void(const QString& line)> echo;           // the private view
  // SendChat of the room manager: target id, HTML, public flag, whisper flag.
  std::function<bool(std::int32_t, const QString&, std::uint8_t, std::uint8_t)> send;
};

bool IsGuest(std::uint32_t userId);

// Why a text over its byte limit was not sent, and by how much it is over
// (`bytes` > `limit`, both GBK bytes as they would go out).
QString OverLimitText(std::size_t bytes, std::size_t limit);

ChatSendOutcome RunChatSend(ChatSendContext& c);

}  // namespace orv::room
