/*
 * Keeps one UDP socket, on a port the system picks, and a thread that sleeps in poll on that
 * socket and on an eventfd. Open creates both descriptors, sends the first greeting and starts
 * Run. Send can be called from any thread and uses the same socket. Run repeats the greeting every
 * keep-alive interval and drops datagrams that do not come from the relay's address and port. It
 * hands RTP packets to the video or audio handler by payload type and passes the user named in a
 * relay source message to the source handler.
 */
#include "av/gst/udp_link.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "av/relay_protocol.h"

namespace orv::av::gst {

UdpLink::UdpLink(Role role, std::int32_t userId, MediaProof proof, std::uint32_t ip, std::uint16_t port)
    : role_(role), userId_(userId), proof_(proof), ip_(ip), port_(port) {}

// The eventfd write wakes a sleeping poll. Joining before any close means Run never polls a closed
// descriptor, and it makes a receiver's bye the last datagram sent.
UdpLink::~UdpLink() {
  running_ = false;
  if (stopFd_ >= 0) {
    const std::uint64_t one = 1;
    (void)::write(stopFd_, &one, sizeof one);
  }
  if (thread_.joinable()) thread_.join();
  if (stopFd_ >= 0) ::close(stopFd_);
  if (fd_ >= 0) {
    if (role_ == Role::kReceiver) {
      const auto bye = RelayMessage{RelayMessage::Kind::kBye, userId_, proof_}.encode();
      Send(bye);
    }
    ::close(fd_);
  }
}

bool UdpLink::Open(std::string* error) {
  fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd_ < 0) {
    if (error) *error = std::string("no UDP socket: ") + std::strerror(errno);
    return false;
  }
  // The result is ignored, and the system may grant a smaller buffer.
  int size = 1 << 20;  // a key frame arrives as a burst of packets
  ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  // Port 0 on any address lets the system pick the port; the relay sees it as the source of the
  // greetings.
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  if (::bind(fd_, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    if (error) *error = std::string("cannot bind a UDP socket: ") + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  stopFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (stopFd_ < 0) {
    if (error) *error = std::string("no event descriptor: ") + std::strerror(errno);
    ::close(fd_);
    fd_ = -1;
    return false;
  }
  // The first greeting goes out now rather than one keep-alive interval later, which is why Run's
  // first deadline is a full interval away.
  Greet();
  running_ = true;
  thread_ = std::thread([this] { Run(); });
  return true;
}

void UdpLink::Send(std::span<const std::uint8_t> packet) {
  if (fd_ < 0) return;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = ip_;  // already in network order
  to.sin_port = htons(port_);
  // A full buffer or an unreachable relay loses the packet, as UDP does.
  (void)::sendto(fd_, packet.data(), packet.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

void UdpLink::Greet() {
  const auto kind = role_ == Role::kPublisher ? RelayMessage::Kind::kHello : RelayMessage::Kind::kSubscribe;
  Send(RelayMessage{kind, userId_, proof_}.encode());
}

void UdpLink::Run() {
  using Clock = std::chrono::steady_clock;
  auto nextGreeting = Clock::now() + std::chrono::milliseconds(RelayMessage::kKeepAliveMs);
  std::array<std::uint8_t, 2048> buffer{};
  while (running_) {
    // Asleep until a packet, the stop or the next greeting.
    const auto untilGreeting =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextGreeting - Clock::now()).count();
    std::array<pollfd, 2> p{pollfd{fd_, POLLIN, 0}, pollfd{stopFd_, POLLIN, 0}};
    // The +1 makes poll wake just after the deadline, never before it: 999.6 ms left truncates to
    // 999, giving 1000. An overdue greeting gives 1 ms rather than a zero timeout that would spin.
    const int ready = ::poll(p.data(), p.size(), static_cast<int>(std::max<std::int64_t>(untilGreeting, 0) + 1));
    if (!running_ || (p[1].revents & POLLIN)) break;
    // This is checked whatever woke poll, so steady traffic never delays the keep-alive.
    if (Clock::now() >= nextGreeting) {
      Greet();
      nextGreeting = Clock::now() + std::chrono::milliseconds(RelayMessage::kKeepAliveMs);
    }
    if (ready <= 0 || !(p[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n =
        ::recvfrom(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT, reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n <= 0) continue;
    // Both addresses are in network order; only the port needs converting.
    if (from.sin_addr.s_addr != ip_ || ntohs(from.sin_port) != port_) continue;
    const std::span<const std::uint8_t> d(buffer.data(), static_cast<std::size_t>(n));
    if (IsRtp(d)) {
      const auto type = RtpPayloadType(d);
      if (type == RelayMessage::kVideoPayloadType && video_) video_(d);
      if (type == RelayMessage::kAudioPayloadType && audio_) audio_(d);
    } else if (auto m = RelayMessage::decode(d); m && m->kind == RelayMessage::Kind::kSource) {
      if (source_) source_(m->userId);
    }
  }
}

}  // namespace orv::av::gst
