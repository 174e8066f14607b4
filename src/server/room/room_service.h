#pragma once
// The room service on its sockets: one UDP port per room (the port stored
// with the room, or any free one), the TCP presence port, a few workers that
// run RoomCore, and a timer that removes silent users and passes on the
// maintenance notice. The packet clients' threads only queue what arrives.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/common/source_quota.h"
#include "server/common/worker_pool.h"
#include "server/room/presence_listener.h"
#include "server/room/room_core.h"
#include "transport/pack_udp_client.h"

namespace orv::server::room {

struct RoomServiceOptions {
  std::string bindAddress = "127.0.0.1";
  bool anyPorts = false;  // every room on a free port
  // The rooms this process serves (a site on several processes); empty: every room.
  std::vector<std::int32_t> onlyRooms;
  std::uint16_t presencePort = 6202;  // TCP; 0: any free port
  std::size_t workers = 2;
  std::size_t queueCapacity = 16384;  // records waiting per worker
  std::size_t perSource = 256;        // records of one source waiting at once
  std::chrono::milliseconds sweepInterval{1000};
  transport::ReliabilitySettings reliability;
};

class RoomService {
 public:
  RoomService(RoomCore& core, Storage& storage, RoomServiceOptions options);
  ~RoomService();  // Stop()
  RoomService(const RoomService&) = delete;
  RoomService& operator=(const RoomService&) = delete;

  // Binds every room of the database and the presence port; false with a
  // reason, nothing left running, when one cannot be bound.
  bool Start(std::string* error = nullptr);
  void Stop();

  // The port room `roomId` is served on (0: not served).
  std::uint16_t RoomPort(std::int32_t roomId) const;
  std::uint16_t PresencePort() const { return presence_.Port(); }
  std::size_t RoomCount() const { return sockets_.size(); }
  // The lowest and highest room port in use (0, 0 without rooms).
  std::pair<std::uint16_t, std::uint16_t> PortRange() const;

  // Queues a record of the room economy that reached the hall or auxiliary
  // port; false when it is refused (the source's share or the queue is full).
  bool FromHall(HallPort port, Endpoint from, wire::ByteView data, std::uint64_t recordId);
  // Sends what the core decided.
  void Deliver(const Outbox& out);
  // The timer's work, also callable directly.
  void SweepNow();
  void NotifyMaintenance();

 private:
  void Serve(std::int32_t roomId, Endpoint from, std::shared_ptr<const wire::Bytes> data);
  void Tick();
  void CheckMaintenanceRequest();

  RoomCore& core_;
  Storage& storage_;
  RoomServiceOptions options_;
  std::unordered_map<std::int32_t, std::shared_ptr<transport::PackUdpClient>> sockets_;
  std::unique_ptr<WorkerPool> pool_;
  SourceQuota quota_;
  PresenceListener presence_;
  std::optional<std::string> maintenanceSeen_;

  std::mutex timerMutex_;
  std::condition_variable timerWake_;
  bool stopping_ = false;
  std::thread timer_;
  std::atomic<bool> running_{false};
};

// The setting the administrative command changes to ask a running server for
// the maintenance notice.
inline constexpr const char* kMaintenanceSetting = "maintenance_notice";

}  // namespace orv::server::room
