#pragma once
// The IM network manager: builds and sends every IM request to the IM server,
// runs the periodic friend-state query and keep-alive, and hands received
// datagrams from the IM server on to the contact-list window.
//
// Every operation except the receive path runs on the user-interface thread.
// The receive path runs on the packet client's thread and only passes the
// datagram to the handler the window registered (which copies it into its
// receive queue). Datagrams from any address the manager has not sent to are
// refused there, so a forged datagram reaches no window.
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "im/im_configuration.h"
#include "protocol/source_filter.h"
#include "transport/packet_client.h"
#include "wire/records/im.h"

namespace orv::im {

class TIMNetMng {
 public:
  // Same shape as the packet client's handler; returns whether it took the datagram.
  using ReceiveHandler = transport::IPacketClient::ReceiveHandler;
  // Milliseconds of a monotonic clock; only differences matter (they may wrap).
  using Clock = std::function<std::uint32_t()>;
  // Waits the given milliseconds (between the logout copies).
  using Pause = std::function<void(int milliseconds)>;
  // The 1021 record prepared from the friend list (command, own id, ids).
  using StateQueryBuilder = std::function<wire::TIMStateQuery()>;
  using Guid = std::array<std::uint8_t, 16>;

  static constexpr std::int32_t kLoginResends = 2000;
  static constexpr std::int32_t kRequestResends = 160;
  static constexpr std::int32_t kSendOnce = 1;  // logout and state query repeat themselves
  static constexpr std::uint32_t kStateQueryPeriodMs = 10000;
  static constexpr std::uint32_t kKeepAlivePeriodMs = 600000;
  static constexpr int kLogoutCopies = 5;
  static constexpr int kLogoutPauseMs = 2;
  // Friend ids per state query; a longer friend list goes out in several queries.
  static constexpr std::size_t kMaxIdsPerQuery = 253;
  static constexpr std::uint8_t kQueryAll = 1;

  // Takes the packet client over: registers the receive path and activates it.
  // `cfg` must outlive the manager.
  explicit TIMNetMng(const TIMCFG& cfg,
                     std::shared_ptr<transport::IPacketClient> client = transport::CreatePackUdpClient(),
                     Clock clock = {}, Pause pause = {});
  // Deactivates the packet client (records already handed over still leave)
  // and releases it.
  ~TIMNetMng();
  TIMNetMng(const TIMNetMng&) = delete;
  TIMNetMng& operator=(const TIMNetMng&) = delete;

  // Set by the contact-list window right after creation; may be replaced or
  // cleared at any time. Without one every datagram is dropped.
  void SetReceiveHandler(ReceiveHandler handler);
  // Where Tick takes the friend ids from; without one it queries no friend.
  void SetStateQueryBuilder(StateQueryBuilder builder);

  // Each request returns whether its record was handed to the packet client
  // (false: not sent, e.g. inactive or no server known).

  bool SendLogin(std::int32_t userId, const QString& password, std::uint8_t status = 1);
  // Five 1013 packets, 2 ms apart; returns how many were handed over.
  int SendLogout();
  // Sends the prepared record with the own id, the session key and the query
  // byte filled in again; true when every part went.
  bool SendStateQuery(std::uint8_t queryByte, const wire::TIMStateQuery& record);
  bool SendGetFriends();
  bool SendAddFriend(std::int32_t targetUserId);
  bool SendAddFriendReply(std::int32_t requesterId, std::uint8_t answer);
  bool SendDeleteFriend(std::int32_t friendId);
  // `sentAt` is the local time as a day count. A text of more than 800 GBK
  // bytes is not sent: false. `delivered`, when given, hears whether the IM
  // server acknowledged the text (see IPacketClient::SendTracked).
  bool SendText(std::int32_t friendId, const QString& text, double sentAt, transport::DeliveryOutcome delivered = {});
  bool SendKeepAlive();
  bool SendVideoInvite(std::int32_t friendId, const Guid& first, const Guid& second);
  bool SendVideoReply(std::int32_t friendId, std::uint8_t answer);
  bool SendVideoStop(std::int32_t friendId);
  bool SendGift(std::int32_t friendId, std::uint8_t giftNumber, std::int32_t count);
  // Writes the header word and hands the record to the packet client for the
  // IM server. False (nothing sent) while the packet client is inactive, while
  // the server is unknown, or for a record shorter than the IM head.
  // `delivered`, when given, goes with the record to the packet client's
  // SendTracked (not told when the record is refused here).
  bool SendPacket(std::uint8_t* record, std::int32_t length, std::int32_t resendCount,
                  transport::DeliveryOutcome delivered = {});

  // The periodic work, called regularly by the contact-list window: after
  // the login answer, a state query for all friends when more than 10 s have
  // passed since the last one and a keep-alive when more than 600 s have.
  void Tick();

  transport::IPacketClient& PacketClient() { return *client_; }

 private:
  bool OnDatagram(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length);
  template <class R>
  bool SendRecord(const R& record, std::int32_t resendCount, transport::DeliveryOutcome delivered = {});
  std::int32_t OwnId() const { return cfg_.OwnUser.UserID; }

  const TIMCFG& cfg_;
  std::shared_ptr<transport::IPacketClient> client_;
  Clock clock_;
  Pause pause_;
  StateQueryBuilder buildStateQuery_;
  protocol::SourceFilter sources_;

  std::mutex handlerMutex_;
  std::shared_ptr<const ReceiveHandler> handler_;

  // Tick counts of the last periodic packets; the first of each goes out on
  // the first Tick after the login answer whatever the clock shows.
  std::uint32_t lastStateQuery_ = 0;
  std::uint32_t lastKeepAlive_ = 0;
  bool stateQuerySent_ = false;
  bool keepAliveSent_ = false;
};

}  // namespace orv::im
