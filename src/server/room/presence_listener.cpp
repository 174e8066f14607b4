/*
 * Accepts TCP connections on one background thread and keeps each one open only while its client
 * keeps writing. Running owns the io_context, acceptor and thread: Start binds and starts Accept's
 * self-rearming loop, and Stop halts and joins it. Each accepted socket first takes a slot from
 * the shared Tally, counted per IPv4 address and in total. Its Connection gives the slot back when
 * the last handler holding it lets go. A failed accept waits on a doubling timer before it tries
 * again.
 */
#include "server/room/presence_listener.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <asio.hpp>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>

namespace orv::server::room {
namespace {

// A client writes every 10 s; one silent for this long is gone.
constexpr auto kIdleLimit = std::chrono::seconds(60);
// Descriptors kept for the other services (UDP sockets, database, web).
constexpr std::size_t kReservedDescriptors = 256;
// Waits after a failed accept: from the first, doubling up to the last.
constexpr auto kFirstAcceptRetry = std::chrono::milliseconds(10);
constexpr auto kLastAcceptRetry = std::chrono::milliseconds(1000);

// The connections open now, in total and per address.
class Tally {
 public:
  // Counts one more connection unless the total or this address is already at its limit.
  // operator[] creates the entry, so a refused first connection from an address erases it again.
  bool Take(std::uint32_t address, const PresenceLimits& limits) {
    std::lock_guard lock(mutex_);
    std::size_t& mine = perAddress_[address];
    if (total_ >= limits.maxConnections || mine >= limits.perAddress) {
      if (mine == 0) perAddress_.erase(address);
      return false;
    }
    ++mine;
    ++total_;
    return true;
  }
  void Give(std::uint32_t address) {
    std::lock_guard lock(mutex_);
    auto it = perAddress_.find(address);
    if (it != perAddress_.end() && --it->second == 0) perAddress_.erase(it);
    --total_;
  }
  std::size_t Total() const {
    std::lock_guard lock(mutex_);
    return total_;
  }

 private:
  mutable std::mutex mutex_;
  std::size_t total_ = 0;
  std::map<std::uint32_t, std::size_t> perAddress_;
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  Connection(asio::ip::tcp::socket socket, Tally& tally, std::uint32_t address)
      : socket_(std::move(socket)), timer_(socket_.get_executor()), tally_(tally), address_(address) {}
  // The slot comes back when the last handler holding the Connection finishes, not when the socket
  // closes.
  ~Connection() { tally_.Give(address_); }
  // Arming before the first read also closes a client that connects and never writes.
  void Start() {
    Arm();
    Read();
  }

 private:
  void Arm() {
    timer_.expires_after(kIdleLimit);
    // An expiry closes the socket, which makes the pending read fail. A re-arm or a cancel gives
    // operation_aborted and closes nothing.
    timer_.async_wait([self = shared_from_this()](const asio::error_code& ec) {
      if (!ec) {
        asio::error_code ignored;
        self->socket_.close(ignored);
      }
    });
  }
  void Read() {
    socket_.async_read_some(asio::buffer(buffer_),
                            [self = shared_from_this()](const asio::error_code& ec, std::size_t) {
                              // Any read error ends the connection, whether end of stream or the
                              // failure that follows an idle close. Cancelling the timer drops the
                              // last reference.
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
  Tally& tally_;
  std::uint32_t address_;
};

// What the process may open, less what the other services need.
std::size_t DescriptorBound() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return SIZE_MAX;
  const auto open = static_cast<std::size_t>(limit.rlim_cur);
  // Keeps kReservedDescriptors back when the limit is more than twice that, otherwise keeps half.
  // A limit of 1024 gives 768, and 400 gives 200.
  return open > 2 * kReservedDescriptors ? open - kReservedDescriptors : open / 2;
}

}  // namespace

struct PresenceListener::Running {
  explicit Running(PresenceLimits l) : limits(l) {}
  PresenceLimits limits;
  // Before the context: its pending handlers still count down when it goes.
  Tally tally;
  asio::io_context io;
  asio::ip::tcp::acceptor acceptor{io};
  asio::steady_timer retry{io};
  std::chrono::milliseconds retryWait = kFirstAcceptRetry;
  std::thread thread;
  std::uint16_t port = 0;

  void Accept() {
    acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket socket) {
      if (ec == asio::error::operation_aborted) return;
      if (ec) {
        // Out of descriptors (or memory): waiting frees some, spinning does not.
        retry.expires_after(retryWait);
        // The waits run 10, 20, 40, 80, 160, 320 and 640 ms, then 1000 ms for every later failure.
        retryWait = std::min(retryWait * 2, std::chrono::duration_cast<std::chrono::milliseconds>(kLastAcceptRetry));
        retry.async_wait([this](const asio::error_code& waited) {
          if (!waited) Accept();
        });
        return;
      }
      retryWait = kFirstAcceptRetry;
      asio::error_code peerError;
      const auto peer = socket.remote_endpoint(peerError);
      // Peers that are not IPv4 all share the tally entry of address 0.
      const std::uint32_t address = !peerError && peer.address().is_v4() ? peer.address().to_v4().to_uint() : 0;
      if (peerError || !tally.Take(address, limits)) {
        asio::error_code ignored;
        socket.close(ignored);
      } else {
        std::make_shared<Connection>(std::move(socket), tally, address)->Start();
      }
      // Queued again only once this accept completes, so one accept is pending at a time.
      Accept();
    });
  }
};

PresenceListener::PresenceListener(PresenceLimits limits) : limits_(limits) {}
PresenceListener::~PresenceListener() { Stop(); }

bool PresenceListener::Start(const std::string& address, std::uint16_t port, std::string* error) {
  // A running listener is torn down first, so calling Start again rebinds.
  Stop();
  PresenceLimits limits = limits_;
  // Only ever lowered, never raised above the configured value.
  limits.maxConnections = std::min(limits.maxConnections, DescriptorBound());
  auto r = std::make_unique<Running>(limits);
  asio::error_code ec;
  const auto ip = asio::ip::make_address(address, ec);
  // Each step runs only if every step before it succeeded, so the first error reaches the single
  // failure branch.
  if (!ec) r->acceptor.open(ip.is_v6() ? asio::ip::tcp::v6() : asio::ip::tcp::v4(), ec);
  if (!ec) r->acceptor.set_option(asio::ip::tcp::acceptor::reuse_address(true), ec);
  if (!ec) r->acceptor.bind(asio::ip::tcp::endpoint(ip, port), ec);
  if (!ec) r->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) {
    if (error) *error = "cannot listen on TCP " + address + ":" + std::to_string(port);
    return false;
  }
  // Read back from the socket so that binding to port 0 reports the port the system chose.
  r->port = r->acceptor.local_endpoint().port();
  r->Accept();
  Running* raw = r.get();
  // A raw pointer is enough here: running_ owns Running, and Stop joins the thread before freeing
  // it.
  r->thread = std::thread([raw] { raw->io.run(); });
  running_ = std::move(r);
  return true;
}

void PresenceListener::Stop() {
  if (!running_) return;
  // run returns without running the pending handlers; reset then destroys them together with the
  // context.
  running_->io.stop();
  if (running_->thread.joinable()) running_->thread.join();
  running_.reset();
}

std::uint16_t PresenceListener::Port() const { return running_ ? running_->port : 0; }
std::size_t PresenceListener::Connections() const { return running_ ? running_->tally.Total() : 0; }

}  // namespace orv::server::room
