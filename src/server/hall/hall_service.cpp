/*
 * Receives records on the three hall sockets, filters and queues them, and has worker threads
 * answer them through the handler. Each socket's packet client calls the record handler set in
 * Open, which offers the record to the router first. It then charges a login attempt and a
 * per-address share, and queues a copy on the worker pool keyed by source. Serve runs the handler
 * and sends the reply from the socket the request came to. Start binds the hall and auxiliary
 * ports before the probe port. Stop detaches the receivers, drains the pool, then closes the
 * sockets.
 */
#include "server/hall/hall_service.h"

#include <cstdio>
#include <exception>

#include "wire/record.h"
#include "wire/records/hall.h"

namespace orv::server {

struct HallService::Socket {
  HallSocket kind = HallSocket::Hall;
  std::shared_ptr<transport::PackUdpClient> client;
};

HallService::HallService(HallHandler& handler, HallServiceOptions options)
    : handler_(handler), options_(std::move(options)), quota_(options_.perAddress) {}

HallService::~HallService() { Stop(); }

bool HallService::Open(Socket& s, HallSocket kind, std::uint16_t port, std::string* error) {
  transport::PacketClientOptions o;
  o.bindAddress = options_.bindAddress;
  o.bindPort = port;
  o.reliability = options_.reliability;
  s.kind = kind;
  s.client = std::make_shared<transport::PackUdpClient>(o);
  // The handler keeps this raw pointer, so the Socket must outlive the client's callbacks; Stop
  // detaches them before resetting the sockets.
  Socket* raw = &s;
  s.client->SetRecordHandler(
      [this, raw](const transport::RecordOrigin& origin, const std::uint8_t* data, std::int32_t length) {
        if (!data || length <= 0) return false;
        const std::uint32_t address = origin.from.address;
        const std::uint16_t from = origin.from.port;
        const wire::ByteView view(data, static_cast<std::size_t>(length));
        // A zero sequence means the sender wanted no acknowledgement. Otherwise the nonce is the
        // high half and the sequence the low half: nonce 5, sequence 7 gives 0x0000000500000007.
        const std::uint64_t recordId = origin.sequence == 0 ? 0 : (std::uint64_t{origin.nonce} << 32 | origin.sequence);
        if (router_)
          if (const std::optional<bool> taken = router_(raw->kind, address, from, view, recordId)) return *taken;
        // Logins are bounded per address before they cost a worker anything.
        const bool login =
            raw->kind == HallSocket::Hall && view.size() >= 4 && wire::peekCmd(view) == wire::HallLoginRequest::kCmd;
        // A refused login skips quota_.Take, so no share is held. A login admitted here but
        // refused by the quota still uses up its attempt.
        if ((login && !handler_.AdmitLogin(address)) || !quota_.Take(address)) {
          ++refused_;
          return false;
        }
        // The queued task owns its own copy of the bytes.
        auto copy = std::make_shared<const wire::Bytes>(data, data + length);
        const std::uint64_t shard = (std::uint64_t{address} << 16) | from;
        const bool queued = pool_->Submit(shard, [this, raw, address, from, copy] {
          Serve(*raw, address, from, copy);
          // The source's share is returned only after the answer has gone out.
          quota_.Give(address);
        });
        // The task will never run, so its share is returned here.
        if (!queued) {
          quota_.Give(address);
          ++refused_;
        }
        return queued;
      });
  s.client->SetActive(1);
  // Whether the socket was bound is known only from IsActive after activation.
  if (s.client->IsActive()) return true;
  if (error) *error = "cannot bind UDP " + options_.bindAddress + ":" + std::to_string(port);
  return false;
}

bool HallService::Start(std::string* error) {
  if (running_) return true;
  pool_ = std::make_unique<WorkerPool>(options_.workers, options_.queueCapacity);
  probe_ = std::make_unique<Socket>();
  hall_ = std::make_unique<Socket>();
  aux_ = std::make_unique<Socket>();
  // The ports the probe answer announces must be known before any probe is
  // answered: bind the hall and auxiliary ports first.
  if (!Open(*hall_, HallSocket::Hall, options_.hallPort, error) ||
      !Open(*aux_, HallSocket::Aux, options_.auxPort, error)) {
    // Stop does nothing unless running_ is set, so it is set here to tear down what was opened.
    running_ = true;
    Stop();
    return false;
  }
  // LocalPort gives the port actually bound, which matters when the option is 0.
  hallPort_ = hall_->client->LocalPort();
  auxPort_ = aux_->client->LocalPort();
  handler_.SetAnnouncedPorts(hallPort_, auxPort_);
  if (!Open(*probe_, HallSocket::Probe, options_.probePort, error)) {
    running_ = true;
    Stop();
    return false;
  }
  probePort_ = probe_->client->LocalPort();
  running_ = true;
  return true;
}

void HallService::Stop() {
  if (!running_) return;
  // Handlers are detached first so nothing new is queued. The pool then finishes the queued
  // requests while the sockets are still active to send their answers.
  running_ = false;
  for (Socket* s : {probe_.get(), hall_.get(), aux_.get()})
    if (s && s->client) s->client->SetReceiveHandler(nullptr);
  if (pool_) pool_->Stop();
  for (Socket* s : {probe_.get(), hall_.get(), aux_.get()})
    if (s && s->client) s->client->SetActive(0);
  probe_.reset();
  hall_.reset();
  aux_.reset();
  pool_.reset();
}

void HallService::Serve(Socket& s, std::uint32_t address, std::uint16_t port, std::shared_ptr<const wire::Bytes> data) {
  ++handled_;
  try {
    const std::optional<HallReply> reply =
        handler_.Handle(HallRequest{s.kind, address, port, wire::ByteView(data->data(), data->size())});
    // No reply means the request is dropped silently.
    if (!reply) return;
    // resendCount comes from the reply, so unverified answers go out once. Only a positive Send
    // result counts as answered.
    if (s.client->Send(address, port, reply->resendCount, reply->record.data(),
                       static_cast<std::int32_t>(reply->record.size())) > 0)
      ++answered_;
  } catch (const std::exception& e) {
    // The request is dropped and logged, and the worker goes on with the next one.
    ++failed_;
    std::fprintf(stderr, "orvella-server: hall request dropped: %s\n", e.what());
  }
}

HallCounters HallService::Counters() const {
  return HallCounters{handled_.load(), answered_.load(), refused_.load(), failed_.load()};
}

}  // namespace orv::server
