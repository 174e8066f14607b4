#pragma once
// The engine's side of the media relay: one UDP socket and a small thread. A
// publisher's link sends the RTP packets of the pipeline and a hello every
// second; a receiver's link subscribes every second from the socket it
// receives on and hands the relay's RTP packets on by payload type. Only
// datagrams from the relay's address and port are taken.
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <thread>

#include "av/relay_protocol.h"

namespace orv::av::gst {

class UdpLink {
 public:
  enum class Role { kPublisher, kReceiver };
  using PacketHandler = std::function<void(std::span<const std::uint8_t>)>;

  // `ip`: the relay's address as the records carry it (network order value);
  // `proof`: what the hello or subscribe shows the relay to act for `userId`.
  UdpLink(Role role, std::int32_t userId, MediaProof proof, std::uint32_t ip, std::uint16_t port);
  ~UdpLink();  // a receiver says goodbye; the thread ends
  UdpLink(const UdpLink&) = delete;
  UdpLink& operator=(const UdpLink&) = delete;

  // Handlers (set before Open) run on the link's thread.
  void OnVideo(PacketHandler h) { video_ = std::move(h); }
  void OnAudio(PacketHandler h) { audio_ = std::move(h); }
  // Told the user whose stream the relay forwards.
  void OnSource(std::function<void(std::int32_t)> h) { source_ = std::move(h); }
  // Opens the socket, greets the relay and starts the thread.
  bool Open(std::string* error = nullptr);
  // Sends one RTP packet to the relay (any thread).
  void Send(std::span<const std::uint8_t> packet);

 private:
  void Run();
  void Greet();

  Role role_;
  std::int32_t userId_;
  MediaProof proof_;
  std::uint32_t ip_;
  std::uint16_t port_;
  int fd_ = -1;
  // Wakes the receiving thread to stop: it otherwise sleeps until a packet
  // comes or the next greeting is due, so that an idle link costs nothing.
  int stopFd_ = -1;
  std::atomic<bool> running_{false};
  PacketHandler video_, audio_;
  std::function<void(std::int32_t)> source_;
  std::thread thread_;
};

}  // namespace orv::av::gst
