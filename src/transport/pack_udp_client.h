#pragma once
// The packet client over a UDP socket of standalone Asio. One I/O thread per
// client runs the socket, the retransmission timer and the receive handler;
// the delivery rules themselves live in ReliableChannel.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "transport/packet_client.h"
#include "transport/reliable_channel.h"
#include "transport/transport_types.h"

namespace orv::transport {

struct PacketClientOptions {
  std::string bindAddress = "0.0.0.0";
  std::uint16_t bindPort = 0;  // 0: an ephemeral port
  // Fan-out bursts of a server arrive faster than one thread may take them.
  int receiveBufferBytes = 4 << 20;
  ReliabilitySettings reliability;
};

struct PacketClientCounters {
  ChannelStats channel;
  std::uint64_t truncated = 0;  // datagrams larger than the receive buffer
};

class PackUdpClient final : public IPacketClient {
 public:
  explicit PackUdpClient(PacketClientOptions options = {});
  ~PackUdpClient() override;
  PackUdpClient(const PackUdpClient&) = delete;
  PackUdpClient& operator=(const PackUdpClient&) = delete;

  // SetActive(1) leaves the client inactive when the socket cannot be bound.
  void SetActive(int flag) override;
  bool IsActive() const override { return active_.load(); }
  void SetReceiveHandler(ReceiveHandler handler) override;
  // Like a receive handler, with the record's sender nonce and sequence number
  // (the servers keep them to recognise a retransmitted request). Replaces
  // the receive handler.
  using RecordHandler = std::function<bool(const RecordOrigin& origin, const std::uint8_t* data, std::int32_t length)>;
  void SetRecordHandler(RecordHandler handler);
  std::int32_t Send(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                    std::int32_t length) override;
  std::optional<TimePoint> LastAcknowledged(std::uint32_t address, std::uint16_t port) const override;
  // Send, and tell `outcome` on the I/O thread whether the record was
  // acknowledged (true) or given up (false; also when it could not be sent,
  // then before returning). It should only hand the news on.
  std::int32_t SendTracked(std::uint32_t address, std::uint16_t port, std::int32_t resendCount, const void* data,
                           std::int32_t length, DeliveryOutcome outcome) override;
  bool TellsDelivery() const override { return true; }

  // The bound port while active (0 before the first activation).
  std::uint16_t LocalPort() const { return localPort_.load(); }
  std::uint32_t Nonce() const { return channel_.Nonce(); }
  // What the client has done so far; waits briefly for the I/O thread.
  PacketClientCounters Counters() const;

 private:
  struct Running;
  class SocketSink;

  void FlushOutbox(Running& r, std::size_t limit);
  void StartReceive(Running& r);
  void ReceiveWaiting(Running& r);
  void Rearm(Running& r);
  bool Deliver(const RecordOrigin& origin, ByteSpan record);

  PacketClientOptions options_;
  std::unique_ptr<SocketSink> sink_;
  ReliableChannel channel_;  // used on the I/O thread while active
  std::atomic<std::uint64_t> truncated_{0};

  mutable std::mutex lifecycle_;  // SetActive against SetActive and Counters
  mutable std::mutex state_;      // Send against SetActive
  std::unique_ptr<Running> running_;
  std::atomic<bool> active_{false};
  std::atomic<std::uint16_t> localPort_{0};
  std::atomic<std::thread::id> ioThread_{};

  // The channel's acknowledgement times, copied on the I/O thread for readers
  // on other threads (only destinations this client sent to).
  mutable std::mutex ackMutex_;
  std::unordered_map<Endpoint, TimePoint, EndpointHash> lastAck_;

  std::mutex handlerMutex_;
  std::shared_ptr<const RecordHandler> handler_;
};

}  // namespace orv::transport
