#pragma once
// Sends one enveloped record (kind 1) from a socket bound to a given loopback
// address, e.g. 127.0.0.2, as a host other than the server would. The
// datagram is in the receiver's socket buffer when the call returns.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "transport/envelope.h"

namespace orv::testing {

inline bool SendEnvelopedFrom(const char* sourceIp, std::uint16_t toPort, const std::string& record) {
  std::vector<std::uint8_t> datagram(transport::kEnvelopeSize + record.size());
  transport::WriteEnvelope(datagram.data(), transport::Envelope{transport::DatagramKind::Record, 0x5EED, 0});
  std::copy(record.begin(), record.end(), datagram.begin() + transport::kEnvelopeSize);

  const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  sockaddr_in from{};
  from.sin_family = AF_INET;
  ::inet_pton(AF_INET, sourceIp, &from.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  to.sin_port = htons(toPort);
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from) == 0 &&
                  ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) ==
                      static_cast<ssize_t>(datagram.size());
  ::close(fd);
  return ok;
}

}  // namespace orv::testing
