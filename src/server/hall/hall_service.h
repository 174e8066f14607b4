#pragma once
// The hall service on its three UDP sockets: the probe port (6201), the hall
// port and the auxiliary port. The packet clients' threads only queue what
// arrives; a few workers run the handler and send the answers back from the
// socket the request came to.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "server/common/source_quota.h"
#include "server/common/worker_pool.h"
#include "server/hall/hall_handler.h"
#include "transport/pack_udp_client.h"

namespace orv::server {

struct HallServiceOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t probePort = 6201;  // fixed for clients; 0 only in tests
  std::uint16_t hallPort = 6211;
  std::uint16_t auxPort = 6212;
  std::size_t workers = 2;
  std::size_t queueCapacity = 4096;  // requests waiting per worker
  std::size_t perAddress = 64;       // requests of one source address waiting at once
  transport::ReliabilitySettings reliability;
};

struct HallCounters {
  std::uint64_t handled = 0;   // requests run through the handler
  std::uint64_t answered = 0;  // answers sent
  std::uint64_t refused = 0;   // not queued (queues or the source's share full, logins over their rate)
  std::uint64_t failed = 0;    // the handler threw (a failing database)
};

// Takes the room economy's records that reach the hall and auxiliary ports
// before the hall queues them: nullopt when the record is not the economy's,
// else whether it was accepted. `recordId` names the record as the
// transport carried it (sender nonce and sequence number; 0 when it wanted
// no acknowledgement), so that a retransmitted money request is recognised.
using HallRecordRouter = std::function<std::optional<bool>(HallSocket socket, std::uint32_t address, std::uint16_t port,
                                                           wire::ByteView data, std::uint64_t recordId)>;

class HallService {
 public:
  HallService(HallHandler& handler, HallServiceOptions options);
  // Set before Start.
  void SetRouter(HallRecordRouter router) { router_ = std::move(router); }
  ~HallService();  // Stop()
  HallService(const HallService&) = delete;
  HallService& operator=(const HallService&) = delete;

  // Binds the three sockets and starts serving; false with a reason when a
  // socket cannot be bound (nothing is left running then).
  bool Start(std::string* error = nullptr);
  // Stops receiving, finishes the queued requests, sends what they answer.
  void Stop();

  std::uint16_t ProbePort() const { return probePort_; }
  std::uint16_t HallPort() const { return hallPort_; }
  std::uint16_t AuxPort() const { return auxPort_; }
  HallCounters Counters() const;

 private:
  struct Socket;
  bool Open(Socket& s, HallSocket kind, std::uint16_t port, std::string* error);
  void Serve(Socket& s, std::uint32_t address, std::uint16_t port, std::shared_ptr<const wire::Bytes> data);

  HallHandler& handler_;
  HallServiceOptions options_;
  std::unique_ptr<Socket> probe_, hall_, aux_;
  std::unique_ptr<WorkerPool> pool_;
  SourceQuota quota_;
  HallRecordRouter router_;
  std::uint16_t probePort_ = 0, hallPort_ = 0, auxPort_ = 0;
  std::atomic<std::uint64_t> handled_{0}, answered_{0}, refused_{0}, failed_{0};
  bool running_ = false;
};

}  // namespace orv::server
