#pragma once
// The game service on its UDP port (18001): the socket's thread only queues
// what arrives; workers run the handler (a login checks a slow password
// hash) and send its datagrams from the same socket.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "server/common/worker_pool.h"
#include "server/game/game_handler.h"
#include "transport/pack_udp_client.h"

namespace orv::server {

struct GameServiceOptions {
  std::string bindAddress = "127.0.0.1";
  std::uint16_t port = 18001;  // 0: any free port (tests)
  std::size_t workers = 2;
  std::size_t queueCapacity = 4096;
  std::int32_t resendCount = 20;  // answers and notices want acknowledgement
};

class GameService {
 public:
  GameService(GameHandler& handler, GameServiceOptions options);
  ~GameService();  // Stop()
  GameService(const GameService&) = delete;
  GameService& operator=(const GameService&) = delete;

  // False with a reason when the port cannot be bound.
  bool Start(std::string* error = nullptr);
  // Stops receiving, finishes the queued requests and sends their answers.
  void Stop();
  std::uint16_t Port() const { return port_; }

 private:
  void Serve(std::uint32_t address, std::uint16_t port, const std::shared_ptr<const wire::Bytes>& data);

  GameHandler& handler_;
  GameServiceOptions options_;
  std::shared_ptr<transport::PackUdpClient> socket_;
  std::unique_ptr<WorkerPool> pool_;
  std::uint16_t port_ = 0;
  bool running_ = false;
};

}  // namespace orv::server
