#pragma once
// The private microphones without widgets: asking to watch one ("连接私麦",
// 2133), the owner's side of a request (the request queue TPrivateReqMng and
// the request panel, his answer 2134), the requester's side (the answer 2134
// that opens the floating window, the permission 4041 that stores the owner's
// VideoKey), and the open/close notices 13001 both ways. The room window
// implements PrivateMicSink.
#include <QString>
#include <cstdint>

#include "protocol/private_req_mng.h"
#include "wire/bytes.h"

namespace orv::room {

class RoomController;
class RoomDispatcher;

// What the room window does for the private microphones; every call runs on
// the user-interface thread.
class PrivateMicSink {
 public:
  virtual ~PrivateMicSink() = default;
  // The request panel `pnl_Req`.
  virtual bool RequestPanelVisible() const = 0;
  // Shows the panel for `userId`: `info` is "%s(%d)" (nick, id).
  virtual void ShowVideoRequest(std::int32_t userId, const QString& info, int faceIndex) = 0;
  virtual void HideVideoRequest() = 0;
  // A floating window receiving the owner's private mic at ip:port.
  virtual void OpenPrivateWindow(std::int32_t ownerId, const QString& caption, std::uint32_t ip,
                                 std::uint16_t port) = 0;
  // Closes the owner's window, if one is open (no notice is sent).
  virtual void ClosePrivateWindow(std::int32_t ownerId) = 0;
};

class RoomPrivateMics {
 public:
  // Accounts that never tell a mic owner they watch him.
  static constexpr std::int32_t kQuietAccounts[] = {10000, 1000};

  // `room` outlives the private mics part.
  explicit RoomPrivateMics(RoomController& room);

  void SetSink(PrivateMicSink* sink) { sink_ = sink; }
  void InstallHandlers(RoomDispatcher& dispatcher);

  // "连接私麦" for `userId`: a request with his VideoKey for a confirm-kind mic.
  void ConnectPrivateMic(std::int32_t userId);
  // "接受(&A)" / "拒绝(&R)" in the request panel.
  void AnswerShownRequest(bool accept);
  // The floating window's close button: the owner is told.
  void WindowClosed(std::int32_t ownerId);
  // The owner's 1015 or his leaving: his window closes.
  void OwnerChanged(std::int32_t userId);

  const protocol::TPrivateReqMng& Requests() const { return requests_; }

  void OnVideoRequest(wire::ByteView record);
  void OnVideoAnswer(wire::ByteView record);
  void OnVideoPermission(wire::ByteView record);
  void OnVideoConnNotice(wire::ByteView record);

 private:
  void ToggleRequestPanel();

  RoomController& room_;
  PrivateMicSink* sink_ = nullptr;
  protocol::TPrivateReqMng requests_;
};

}  // namespace orv::room
