#include "server/room/presence_listener.h"

#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <thread>

namespace orv::server::room {
namespace {

constexpr std::size_t kMaxConnections = 20000;
// A client writes every 10 s; one silent for this long is gone.
constexpr auto kIdleLimit = std::chrono::seconds(60);

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, std::atomic<std::size_t>& count)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), count_(count) {}
  ~Connection() { --count_; }
  void Start() {
    Arm();
    Read();
  }

 private:
  void Arm() {
    timer_.expires_after(kIdleLimit);
    timer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) {
        asio::error_code ignored;
        self->socket_.close(ignored);
      }
    });
  }
  void Read() {
    socket_.async_read_some(asio::buffer(buffer_), [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
      if (ec) {
        self->timer_.cancel();
        return;
      }
      self->Arm();  // what was read ("A") carries nothing more
      self->Read();
    });
  }

  asio::ip::tcp::socket socket_;
  asio::steady_timer timer_;
  std::array<char, 64> buffer_{};
  std::atomic<std::size_t>& count_;
};

}  // namespace

struct PresenceListener::Running {
  // Before the context: its pending handlers still count down when it goes.
  std::atomic<std::size_t> connections{0};
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  std::thread thread;
  std::uint16_t port = 0;

  void Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (!ec) {
        if (connections.load() >= kMaxConnections) {
          asio::error_code ignored;
          socket.close(ignored);
        } else {
          ++connections;
          std::make_shared<Connection>(std::move(socket), connections)->Start();
        }
      }
      Accept();
    });
  }
};

PresenceListener::PresenceListener() = default;
PresenceListener::~PresenceListener() { Stop(); }

bool PresenceListener::Start(const std::string& address, std::uint16_t port, std::string* error) {
  Stop();
  auto r = std::make_unique<Running>();
  asio::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  if (!ec) r->acceptor.open(ip.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), ec);
  if (!ec) r->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) r->acceptor.bind(asio::ip::tcp::endpoint(ip, port), ec);
  if (!ec) r->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = "cannot listen on TCP " + address + ":" + std::to_string(port);
    return false;
  }
  r->port = r->acceptor.local_endpoint().port();
  r->Accept();
  Running* raw = r.get();
  r->thread = std::thread([raw] { raw->io.run(); });
  running_ = std::move(r);
  return true;
}

void PresenceListener::Stop() {
  if (!running_) return;
  running_->io.stop();
  if (running_->thread.joinable()) running_->thread.join();
  running_.reset();
}

std::uint16_t PresenceListener::Port() const { return running_ ? running_->port : 0; }
std::size_t PresenceListener::Connections() const { return running_ ? running_->connections.load() : 0; }

}  // namespace orv::server::room
