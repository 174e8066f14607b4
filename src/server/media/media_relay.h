#pragma once
// The media relay: one UDP socket per microphone port (the private
// microphones, the three public ones and the site-wide broadcast), one thread.
// For each port it forwards the stream of the user who holds that microphone
// in his room to the receivers of the same room who subscribed (the broadcast
// to the receivers of every room). Who holds what comes from MediaGrants.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/common/media_grants.h"
#include "server/media/relay_port.h"

namespace orv::server::media {

struct MediaRelayOptions {
  std::string bindAddress = "127.0.0.1";
  // Each media port is bound at its own number; with `ephemeral` each takes any
  // free port instead (tests), found with LocalPort().
  bool ephemeral = false;
  RelayLimits limits;
};

// The media ports of the reference server: private microphones 20000 … 20050
// (the base plus 0 … kPrivateCount), the public ones and the broadcast.
std::vector<std::uint16_t> DefaultMediaPorts();

class MediaRelay {
 public:
  MediaRelay(const MediaGrants& grants, MediaRelayOptions options,
             std::vector<std::uint16_t> mediaPorts = DefaultMediaPorts());
  ~MediaRelay();  // Stop()
  MediaRelay(const MediaRelay&) = delete;
  MediaRelay& operator=(const MediaRelay&) = delete;

  // Serves these ports too, asking `grants` instead (the IM calls' ports and
  // the IM service); before Start.
  void ServeAlso(const MediaGrants& grants, std::vector<std::uint16_t> mediaPorts);
  // The IM calls' ports (MediaPorts::kImCallBase and on).
  static std::vector<std::uint16_t> ImCallPorts();

  // Binds every port and starts the relay thread; false with a reason (nothing
  // left running then).
  bool Start(std::string* error = nullptr);
  void Stop();

  // The local port serving `mediaPort`; 0 when it is not served.
  std::uint16_t LocalPort(std::uint16_t mediaPort) const;

  struct Counters {
    std::uint64_t forwarded = 0;  // datagrams forwarded (each to all its receivers)
    std::uint64_t refused = 0;    // RTP datagrams of no accepted publisher
  };
  Counters Totals() const;

 private:
  struct Impl;
  const MediaGrants& grants_;
  MediaRelayOptions options_;
  std::vector<std::uint16_t> mediaPorts_;
  std::vector<std::pair<const MediaGrants*, std::vector<std::uint16_t>>> moreGrants_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace orv::server::media
