#include "server/web/connection_deadline.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

namespace orv::server::web {
namespace {

// How often the sockets are looked at: a tenth of the deadline, so that a
// connection is cut at most that much late, but no more often than every
// 50 ms and no less than once a second. An idle server with the usual 10 s
// deadline wakes once a second instead of four times.
std::chrono::milliseconds SweepInterval(std::chrono::milliseconds deadline) {
  return std::clamp(deadline / 10, std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
}

// The local port of a connected TCP socket, 0 for anything else.
std::uint16_t ConnectedLocalPort(int fd) {
  sockaddr_storage local{}, peer{};
  socklen_t localLength = sizeof local, peerLength = sizeof peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localLength) != 0) return 0;
  if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0) return 0;  // listening
  if (local.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port);
  if (local.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port);
  return 0;
}

}  // namespace

ConnectionDeadline::ConnectionDeadline(std::uint16_t port, std::chrono::milliseconds deadline)
    : port_(port), deadline_(deadline), thread_([this] { Run(); }) {}

ConnectionDeadline::~ConnectionDeadline() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ConnectionDeadline::Run() {
  std::unique_lock lock(mutex_);
  const auto interval = SweepInterval(deadline_);
  while (!wake_.wait_for(lock, interval, [this] { return stopping_; })) Sweep(std::chrono::steady_clock::now());
}

void ConnectionDeadline::Sweep(std::chrono::steady_clock::time_point now) {
  std::map<std::uint64_t, std::chrono::steady_clock::time_point> seen;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    int fd = -1;
    try {
      fd = std::stoi(entry.path().filename().string());
    } catch (...) {
      continue;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || ConnectedLocalPort(fd) != port_) continue;
    const std::uint64_t inode = st.st_ino;
    auto known = firstSeen_.find(inode);
    const auto since = known == firstSeen_.end() ? now : known->second;
    seen.emplace(inode, since);
    if (now - since < deadline_) continue;
    // The same socket still (its number may have been reused meanwhile).
    struct stat again {};
    if (::fstat(fd, &again) == 0 && again.st_ino == inode) ::shutdown(fd, SHUT_RDWR);
  }
  firstSeen_ = std::move(seen);  // closed connections are forgotten
}

}  // namespace orv::server::web
