/*
 * Supplies the process-wide system resolver: the name is trimmed, a blank name gives 0 without any
 * lookup, and anything else goes through the transport layer's lookup and address conversion.
 */
#include "foundation/host_resolver.h"

#include "transport/net_functions.h"

namespace orv::foundation {
namespace {

class SystemHostResolver final : public HostResolver {
 public:
  std::uint32_t resolve(const QString& host) override {
    const QString name = host.trimmed();
    if (name.isEmpty()) return 0;
    return transport::TextToAddress(transport::ResolveHost(name.toStdString()));
  }
};

}  // namespace

HostResolver& systemHostResolver() {
  static SystemHostResolver resolver;
  return resolver;
}

}  // namespace orv::foundation
