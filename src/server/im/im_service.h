#pragma once
// The IM service on its UDP port (12001): the socket's thread admits and
// queues what arrives (logins and each source's records are bounded before
// they cost a worker anything), workers run the handler and send its
// datagrams, a timer takes silent sessions off line once a second, and the
// transport reports each tracked text's delivery back to the handler.
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/common/source_quota.h"
#include "server/common/worker_pool.h"
#include "server/im/im_handler.h"
#include "transport/pack_udp_client.h"

namespace orv::server::im {

struct ImServiceOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 12001;  // 0: any free port (tests)
  std::size_t workers = 2;
  std::size_t queueCapacity = 4096;
  std::size_t perSource = 256;    // records of one address waiting for the workers
  std::int32_t resendCount = 60;  // answers and relayed records want acknowledgement
  std::chrono::milliseconds expiryPeriod{1000};
  transport::ReliabilitySettings reliability;
};

class ImService {
 public:
  ImService(ImHandler& handler, ImServiceOptions options);
  ~ImService();  // Stop()
  ImService(const ImService&) = delete;
  ImService& operator=(const ImService&) = delete;

  bool Start(std::string* error = nullptr);
  // Stops receiving, finishes the queued records and sends their answers.
  void Stop();
  std::uint16_t Port() const { return port_; }

 private:
  void Serve(std::uint32_t address, std::uint16_t port, std::uint64_t recordId,
             const std::shared_ptr<const wire::Bytes>& data);
  void Send(std::vector<ImReply> replies);
  void OnDelivery(std::uint64_t track, bool acknowledged);
  void RunExpiry();

  ImHandler& handler_;
  ImServiceOptions options_;
  std::shared_ptr<transport::PackUdpClient> socket_;
  std::unique_ptr<WorkerPool> pool_;
  SourceQuota quota_;
  std::uint16_t port_ = 0;
  bool running_ = false;
  std::atomic<bool> sending_{false};  // false while stopping: nothing new goes out

  std::mutex expiryMutex_;
  std::condition_variable expiryWake_;
  bool expiryStop_ = false;
  std::thread expiry_;
};

}  // namespace orv::server::im
