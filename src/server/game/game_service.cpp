/*
 * Binds a PackUdpClient and creates a WorkerPool. The socket's receive handler copies each
 * datagram and submits it under a shard built from the sender's address and port, so one sender's
 * datagrams are served in order on one worker. Serve runs the handler and sends each reply from
 * the same socket, either once or with the configured resend count. Start undoes everything when
 * the bind fails, and Stop detaches the handler first, then drains the pool before closing the
 * socket.
 */
#include "server/game/game_service.h"

#include <cstdio>
#include <exception>

#include "wire/records/game.h"

namespace orv::server {

GameService::GameService(GameHandler& handler, GameServiceOptions options)
    : handler_(handler), options_(std::move(options)) {}

GameService::~GameService() { Stop(); }

bool GameService::Start(std::string* error) {
  if (running_) return true;
  pool_ = std::make_unique<WorkerPool>(options_.workers, options_.queueCapacity);
  transport::PacketClientOptions o;
  o.bindAddress = options_.bindAddress;
  o.bindPort = options_.port;
  socket_ = std::make_shared<transport::PackUdpClient>(o);
  socket_->SetReceiveHandler(
      [this](std::uint32_t address, std::uint16_t from, const std::uint8_t* data, std::int32_t length) {
        if (!data || length <= 0) return false;
        // Logins are bounded per address before they cost a worker anything.
        const wire::ByteView view(data, static_cast<std::size_t>(length));
        // A login over the handler's per-address attempt bound is refused here, before it takes a
        // queue slot or a worker.
        if (view.size() >= 4 && wire::peekCmd(view) == wire::TRotoraLogin::kCmd && !handler_.AdmitLogin(address))
          return false;
        // The bytes are copied because the queued task runs later, on a worker thread, after this
        // callback has returned.
        auto copy = std::make_shared<const wire::Bytes>(data, data + length);
        // E.g. address 0x0A000001 and port 5000 (0x1388) give shard 0x0A0000011388.
        const std::uint64_t shard = (std::uint64_t{address} << 16) | from;
        return pool_->Submit(shard, [this, address, from, copy] { Serve(address, from, copy); });
      });
  socket_->SetActive(1);
  if (!socket_->IsActive()) {
    if (error) *error = "cannot bind UDP " + options_.bindAddress + ":" + std::to_string(options_.port);
    socket_->SetReceiveHandler(nullptr);
    socket_.reset();
    pool_.reset();
    return false;
  }
  port_ = socket_->LocalPort();
  running_ = true;
  return true;
}

void GameService::Stop() {
  if (!running_) return;
  running_ = false;
  socket_->SetReceiveHandler(nullptr);
  // The pool is stopped before the socket goes inactive, so the requests still queued can send
  // their answers.
  pool_->Stop();
  socket_->SetActive(0);
  socket_.reset();
  pool_.reset();
}

void GameService::Serve(std::uint32_t address, std::uint16_t port, const std::shared_ptr<const wire::Bytes>& data) {
  try {
    for (const GameReply& r : handler_.Handle(GameRequest{address, port, wire::ByteView(data->data(), data->size())}))
      socket_->Send(r.address, r.port, r.once ? 1 : options_.resendCount, r.record.data(),
                    static_cast<std::int32_t>(r.record.size()));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "orvella-server: game request dropped: %s\n", e.what());
  }
}

}  // namespace orv::server
