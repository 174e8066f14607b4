#pragma once
// IPv4 address helpers. Addresses as int are in network order (the byte
// order of in_addr.s_addr and of the records).
#include <cstdint>
#include <string>
#include <string_view>

namespace orv::transport {

// A host name or dotted address to dotted text; "0.0.0.0" when it cannot be
// resolved. A name lookup may take as long as the system's resolver does.
std::string ResolveHost(std::string_view host);
// Dotted text of an address.
std::string AddressToText(std::uint32_t address);
// The address of strict dotted text ("a.b.c.d", blanks around it allowed);
// 0 for anything else.
std::uint32_t TextToAddress(std::string_view text);

}  // namespace orv::transport
