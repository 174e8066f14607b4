#pragma once
// A talking window's receive queue and pump: the manager's receive handler
// pushes into the queue (on the packet client's thread), the pump hands one
// record per event-loop turn to the window's dispatcher on its own thread.
#include <QObject>
#include <cstdint>
#include <functional>

#include "foundation/packet_pump.h"
#include "protocol/receive_forwarder.h"
#include "transport/receive_queue.h"
#include "wire/bytes.h"

namespace orv::shell {

class RecordInbox final : public QObject {
 public:
  using Dispatch = std::function<void(std::uint32_t address, std::uint16_t port, const wire::Bytes& record)>;

  RecordInbox(std::int32_t capacity, Dispatch dispatch, QObject* parent = nullptr);
  ~RecordInbox() override;

  // The handler to give the manager (SetReceiver); valid while this lives.
  protocol::ReceiveFunction Receiver();
  // Stops handing records on (the window is going away).
  void Stop() { stopped_ = true; }

 private:
  bool HandleOne();

  transport::ReceiveQueue queue_;
  foundation::PacketPump* pump_;
  Dispatch dispatch_;
  bool stopped_ = false;
};

}  // namespace orv::shell
