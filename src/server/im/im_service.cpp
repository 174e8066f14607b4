/*
 * Serves the IM protocol on one UDP socket. The socket's record handler checks each datagram with
 * the handler's Admit and a per-address quota, copies it and queues it on the worker pool. On a
 * worker, Serve runs the handler and Send puts its replies on the wire. Replies that carry a track
 * are sent tracked, and their outcome comes back through OnDelivery to the handler's Delivered on
 * a worker. A separate thread calls the handler's Expire every expiryPeriod. Stop acts only after
 * a successful Start, and it tears things down in order: the expiry thread, then the pool, then
 * the socket.
 */
#include "server/im/im_service.h"

#include <cstdio>
#include <exception>

namespace orv::server::im {

// quota_ is built from options_, not from the moved-from parameter; this works because options_ is
// declared before quota_ in the class.
ImService::ImService(ImHandler& handler, ImServiceOptions options)
    : handler_(handler), options_(std::move(options)), quota_(options_.perSource) {}

ImService::~ImService() { Stop(); }

// A second call while running does nothing and reports success. The pool is made before the record
// handler is set, because the handler submits to it.
bool ImService::Start(std::string* error) {
  if (running_) return true;
  pool_ = std::make_unique<WorkerPool>(options_.workers, options_.queueCapacity);
  transport::PacketClientOptions o;
  o.bindAddress = options_.bindAddress;
  o.bindPort = options_.port;
  o.reliability = options_.reliability;
  socket_ = std::make_shared<transport::PackUdpClient>(o);
  socket_->SetRecordHandler([this](const transport::RecordOrigin& origin, const std::uint8_t* data,
                                   std::int32_t length) {
    // Empty or null datagrams are refused before the handler sees them.
    if (!data || length <= 0) return false;
    const std::uint32_t address = origin.from.address;
    const std::uint16_t from = origin.from.port;
    // Refused here, a record that wanted acknowledgement comes again later.
    if (!handler_.Admit(address, from, wire::ByteView(data, static_cast<std::size_t>(length))) || !quota_.Take(address))
      return false;
    // Packs nonce and sequence into one 64-bit id, so nonce 7 with sequence 3 gives
    // 0x0000000700000003. Sequence 0 gives id 0 whatever the nonce.
    const std::uint64_t recordId = origin.sequence == 0 ? 0 : (std::uint64_t{origin.nonce} << 32 | origin.sequence);
    // The worker runs after this callback has returned, so it gets its own copy of the bytes held
    // by a shared pointer, not the pointer it was handed.
    auto copy = std::make_shared<const wire::Bytes>(data, data + length);
    // The address goes in the high bits and the port in the low 16, so each source socket has its
    // own key: 0x0A000001 with port 5000 gives 0x0A0000011388.
    const std::uint64_t shard = (std::uint64_t{address} << 16) | from;
    const bool queued = pool_->Submit(shard, [this, address, from, recordId, copy] {
      Serve(address, from, recordId, copy);
      // Every successful Take must be matched by one Give. Serve catches its own exceptions, so
      // this Give runs however the record ended.
      quota_.Give(address);
    });
    // A record that was refused by a full queue gives its slot back as well; otherwise the address
    // would lose quota for good.
    if (!queued) quota_.Give(address);
    return queued;
  });
  // Whether the socket could bind is read back through IsActive, not from a return value.
  socket_->SetActive(1);
  if (!socket_->IsActive()) {
    if (error) *error = "cannot bind UDP " + options_.bindAddress + ":" + std::to_string(options_.port);
    // The handler is unset before the socket and pool are dropped, so a failed Start leaves
    // nothing running and a later Start begins from scratch.
    socket_->SetRecordHandler(nullptr);
    socket_.reset();
    pool_.reset();
    return false;
  }
  // When the options ask for port 0, this is the port the system picked.
  port_ = socket_->LocalPort();
  running_ = true;
  // sending_ must be true before the expiry thread starts, because its rounds go through Send.
  sending_ = true;
  expiryStop_ = false;
  expiry_ = std::thread([this] { RunExpiry(); });
  return true;
}

void ImService::Stop() {
  if (!running_) return;
  // Cleared first, so a second Stop, including the one in the destructor, returns at once.
  running_ = false;
  {
    // The flag is set under the mutex, so the expiry thread's wait predicate cannot miss it
    // between its check and its sleep.
    std::lock_guard lock(expiryMutex_);
    expiryStop_ = true;
  }
  expiryWake_.notify_all();
  // After the join, no expiry round can call Send.
  if (expiry_.joinable()) expiry_.join();
  // No new records reach the pool from here on. The pool is stopped while sending_ is still true,
  // so the answers its queued tasks produce still go out.
  socket_->SetRecordHandler(nullptr);
  pool_->Stop();
  // What is still on its way is reported as not delivered (texts are kept);
  // nothing new is sent any more.
  sending_ = false;
  socket_->SetActive(0);
  socket_.reset();
  pool_.reset();
}

// Runs on workers and on the expiry thread. While sending is off, a tracked reply is reported to
// the handler as not delivered and an untracked one is simply dropped.
void ImService::Send(std::vector<ImReply> replies) {
  for (ImReply& r : replies) {
    if (!sending_) {
      if (r.track) handler_.Delivered(r.track, false, false);
      continue;
    }
    const auto length = static_cast<std::int32_t>(r.record.size());
    // A reply marked once is sent a single time; every other reply uses resendCount, which is 60
    // by default.
    const std::int32_t resend = r.once ? 1 : options_.resendCount;
    if (r.track == 0) {
      socket_->Send(r.address, r.port, resend, r.record.data(), length);
    } else {
      // The callback captures only the track; OnDelivery decides on which thread the handler's
      // bookkeeping runs.
      const std::uint64_t track = r.track;
      socket_->SendTracked(r.address, r.port, resend, r.record.data(), length,
                           [this, track](bool acknowledged) { OnDelivery(track, acknowledged); });
    }
  }
}

void ImService::OnDelivery(std::uint64_t track, bool acknowledged) {
  // On the socket's thread: the handler's work (the database) goes to a worker.
  auto task = [this, track, acknowledged] {
    try {
      Send(handler_.Delivered(track, acknowledged));
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvella-server: IM delivery not recorded: %s\n", e.what());
    }
  };
  // Here the pool is keyed by the track, not by a source. The task is refused when sending is off,
  // when there is no pool, or when the queue is full.
  if (!sending_ || !pool_ || !pool_->Submit(track, task)) {
    // Stopping (or the queue is full): record it here, send nothing new.
    try {
      // The result of this three-argument call is not sent, so nothing new goes out from this
      // path.
      handler_.Delivered(track, acknowledged, false);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvella-server: IM delivery not recorded: %s\n", e.what());
    }
  }
}

void ImService::Serve(std::uint32_t address, std::uint16_t port, std::uint64_t recordId,
                      const std::shared_ptr<const wire::Bytes>& data) {
  // Exceptions from the handler are logged and the record is dropped, so none of them escapes the
  // worker task.
  try {
    Send(handler_.Handle(ImRequest{address, port, wire::ByteView(data->data(), data->size()), recordId}));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvella-server: IM request dropped: %s\n", e.what());
  }
}

void ImService::RunExpiry() {
  std::unique_lock lock(expiryMutex_);
  // wait_for returns true only once expiryStop_ is set, which ends the loop. On a timeout it
  // returns false and one round runs, so with the default 1000 ms this is about once a second.
  while (!expiryWake_.wait_for(lock, options_.expiryPeriod, [this] { return expiryStop_; })) {
    // The lock is released around the handler call, so Stop can set the flag while a round is
    // running.
    lock.unlock();
    try {
      Send(handler_.Expire());
    } catch (const std::exception& e) {
      std::fprintf(stderr, "orvella-server: IM expiry failed: %s\n", e.what());
    }
    lock.lock();
  }
}

}  // namespace orv::server::im
