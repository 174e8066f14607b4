#include "transport/net_functions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>

#include "text/text.h"

namespace orv::transport {

std::string AddressToText(std::uint32_t address) {
  in_addr a{};
  a.s_addr = address;
  char text[INET_ADDRSTRLEN] = {};
  if (inet_ntop(AF_INET, &a, text, sizeof text) == nullptr) return "0.0.0.0";
  return text;
}

std::uint32_t TextToAddress(std::string_view text) {
  const std::string s(::orv::text::TrimAscii(text));
  in_addr a{};
  if (inet_pton(AF_INET, s.c_str(), &a) != 1) return 0;
  return a.s_addr;
}

std::string ResolveHost(std::string_view host) {
  const std::string name(::orv::text::TrimAscii(host));
  // An embedded NUL would cut the name passed to the C functions, so such input is refused.
  if (name.empty() || name.find('\0') != std::string::npos) return "0.0.0.0";
  if (const std::uint32_t dotted = TextToAddress(name); dotted != 0) return AddressToText(dotted);
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) return "0.0.0.0";
  std::uint32_t address = 0;
  for (const addrinfo* p = found; p != nullptr && address == 0; p = p->ai_next) {
    if (p->ai_family != AF_INET || p->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in in{};
    std::memcpy(&in, p->ai_addr, sizeof in);
    address = in.sin_addr.s_addr;
  }
  freeaddrinfo(found);
  return AddressToText(address);
}

}  // namespace orv::transport
