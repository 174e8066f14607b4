#pragma once
// Host name resolution for the configuration, behind an interface so that
// tests can answer without a name server.
#include <QString>
#include <cstdint>

namespace orv::foundation {

class HostResolver {
 public:
  virtual ~HostResolver() = default;
  // IPv4 address (network order) of a host name or dotted address; 0 when it
  // cannot be resolved.
  virtual std::uint32_t resolve(const QString& host) = 0;
};

// The system's resolver (dotted addresses pass through without a lookup).
HostResolver& systemHostResolver();

}  // namespace orv::foundation
