#pragma once
// A talking window's inbox: the receive queue the network manager's handler
// pushes into (on the packet client's thread) and the packet pump that hands
// one record per event-loop turn to the window's handler on its own thread.
// The hall, the login window, the room and the game window each own one.
#include <QObject>
#include <cstdint>
#include <functional>

#include "foundation/packet_pump.h"
#include "transport/receive_queue.h"
#include "wire/bytes.h"

namespace orv::foundation {

class RecordInbox final : public QObject {
 public:
  // Gets the record only for the call; it is a copy, so the handler may open
  // a modal box (the pump does not re-enter meanwhile).
  using Handler = std::function<void(wire::ByteView record)>;
  // The manager's receive handler: the sender's address (network order), its
  // port and the record; returns whether the queue took it.
  using Receiver =
      std::function<bool(std::uint32_t address, std::uint16_t port, const std::uint8_t* data, std::int32_t length)>;

  // An inbox with a queue of its own of `capacity` records.
  RecordInbox(std::int32_t capacity, Handler handler, QObject* parent = nullptr);
  // An inbox on a queue someone else fills and owns (the game client's);
  // `queue` must outlive the inbox.
  RecordInbox(transport::ReceiveQueue& queue, Handler handler, QObject* parent = nullptr);
  ~RecordInbox() override;
  RecordInbox(const RecordInbox&) = delete;
  RecordInbox& operator=(const RecordInbox&) = delete;

  // The handler to give the manager; valid while this inbox lives.
  Receiver MakeReceiver();
  transport::ReceiveQueue& Queue() { return queue_; }
  // Where the record being handled came from (address in network order).
  std::uint32_t CurrentAddress() const { return currentAddress_; }
  std::uint16_t CurrentPort() const { return currentPort_; }

  // Takes the oldest record and hands it on; false when the queue is empty.
  bool HandleOne();
  // Stops handing records on (the window is going away); records still
  // arriving are taken and dropped.
  void Stop() { stopped_ = true; }

 private:
  transport::ReceiveQueue ownQueue_;
  transport::ReceiveQueue& queue_;
  PacketPump* pump_;
  Handler handler_;
  wire::Bytes current_;
  std::uint32_t currentAddress_ = 0;
  std::uint16_t currentPort_ = 0;
  bool stopped_ = false;
};

}  // namespace orv::foundation
