#pragma once
// THallNetMng: sends every request of the hall protocol (server probe, login
// and logout, registration, room entry, personal data, password change,
// permission tables, gift list, gifts, dice, exchanges, loudspeaker and the
// site-wide broadcast microphone) and hands what arrives to the window that
// listens: the login window first, the hall window after a successful login.
#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "protocol/packet_link.h"
#include "protocol/receive_forwarder.h"
#include "wire/bytes.h"
#include "wire/records/common.h"

namespace orv::foundation {
class TCFG;
class TBChatCFG;
}  // namespace orv::foundation

namespace orv::protocol {

// The current local date and time as a day count since 1899-12-30.
using LocalTimeFunction = std::function<double()>;

class THallNetMng {
 public:
  static constexpr std::uint16_t kProbePort = 6201;
  static constexpr std::int32_t kResendCount = 60;
  static constexpr std::int32_t kProbeResendCount = 180;
  static constexpr int kLogoutRepeats = 4;

  // Starts receiving at once. `cfg` and `session` must outlive the manager.
  // An empty client: a new UDP packet client; an empty clock: the local time.
  THallNetMng(foundation::TCFG& cfg, foundation::TBChatCFG& session,
              std::shared_ptr<transport::IPacketClient> client = {}, LocalTimeFunction localTime = {});
  ~THallNetMng();
  THallNetMng(const THallNetMng&) = delete;
  THallNetMng& operator=(const THallNetMng&) = delete;

  // The requests. Each returns whether its record was handed to the packet
  // client (false: not sent, e.g. no server address known).
  bool ProbeServer(std::uint32_t address);
  // Also makes `userId` the current user's ID and `password` the session's password.
  bool Login(std::int32_t userId, const QString& password, std::uint8_t hasVideoDevice);
  bool RequestRoom(std::int32_t roomId);
  bool EnterRoom(std::int32_t roomId, const QString& roomPassword, std::uint8_t ticketAccepted);
  // Four times to every configured server; returns the number of records sent.
  int Logout();
  bool Register(const QString& nickName, const QString& password, const QString& email);
  bool SaveUserInfo(const wire::TChatUserInfo& user);
  bool ChangePassword(const QString& oldPassword, const QString& newPassword);
  bool ExchangeScore(std::int32_t amount);
  // A message over 399 GBK bytes is not sent.
  bool Loudspeaker(const QString& nickName, const QString& text);
  bool ExchangeGold(std::int32_t amount);
  bool RequestMngTable();
  bool RequestRoomTable();
  bool RequestGiftList();
  bool GiveGift(std::int32_t targetUserId, std::int32_t giftId, std::int32_t count);
  bool ThrowDice(std::int32_t diceValue, std::int32_t diceDelay);
  bool RequestBroadcastMic();
  bool ReleaseBroadcastMic();

  // Replaces the listening window's receive handler; see ReceiveForwarder.
  void SetReceiver(ReceiveFunction receiver);
  // The addresses whose records are handed on.
  const SourceFilter& Sources() const { return link_.Inbound().Sources(); }
  // When address:port last acknowledged a record; none when it never did or
  // the packet client keeps no such times.
  std::optional<std::chrono::steady_clock::time_point> LastAcknowledged(std::uint32_t address,
                                                                        std::uint16_t port) const {
    return link_.Client().LastAcknowledged(address, port);
  }

 private:
  // Writes ServerId and the current RoomId, then sends to the hall port.
  bool SendHall(wire::Bytes record, std::int32_t resendCount = kResendCount);
  // Sends as the builder wrote it.
  bool SendDirect(const wire::Bytes& record, std::uint16_t port, std::int32_t resendCount = kResendCount);

  foundation::TCFG& cfg_;
  foundation::TBChatCFG& session_;
  PacketLink link_;
  LocalTimeFunction localTime_;
};

}  // namespace orv::protocol
