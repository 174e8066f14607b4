#pragma once
// The base of the game client: owns a packet client and the receive queue the
// game window takes its records from, and sends records to one game server.
//
// The receive path runs on the packet client's thread and only copies a
// record into the queue, and only one whose source is the game server: the
// address the client has sent to. Forged datagrams from other hosts are
// refused and never reach the window.
#include <cstdint>
#include <memory>

#include "protocol/source_filter.h"
#include "transport/packet_client.h"
#include "transport/receive_queue.h"

namespace orv::wheel {

class TGameClientBase {
 public:
  static constexpr std::int32_t kQueueCapacity = 1024;
  static constexpr std::int32_t kResendCount = 100;

  // Creates the queue, then takes the packet client over: registers the
  // receive path and activates it.
  explicit TGameClientBase(std::shared_ptr<transport::IPacketClient> client = transport::CreatePackUdpClient());
  // Deactivates the packet client (records already handed over still leave)
  // and releases it, then the queue.
  virtual ~TGameClientBase();
  TGameClientBase(const TGameClientBase&) = delete;
  TGameClientBase& operator=(const TGameClientBase&) = delete;

  // Hands the record to the packet client for the game server. False when
  // nothing goes out: no server yet, or the packet client refused it.
  bool Send(const void* record, std::int32_t length);

  // Where the game window takes received records from (it may register a wake-up).
  transport::ReceiveQueue& ReceiveQueue() { return queue_; }

  std::uint32_t ServerAddress() const { return serverAddress_; }  // IPv4, network order
  std::uint16_t ServerPort() const { return serverPort_; }

 protected:
  void SetServer(std::uint32_t address, std::uint16_t port);
  transport::IPacketClient& PacketClient() { return *client_; }

 private:
  bool OnDatagram(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length);

  transport::ReceiveQueue queue_;
  protocol::SourceFilter sources_;
  std::shared_ptr<transport::IPacketClient> client_;
  std::uint32_t serverAddress_ = 0;
  std::uint16_t serverPort_ = 0;
};

}  // namespace orv::wheel
