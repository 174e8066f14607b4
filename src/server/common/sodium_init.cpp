/*
 * Runs libsodium's initialisation once per process under std::call_once; after a failed
 * initialisation every call throws.
 */
#include "server/common/sodium_init.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace orv::server {

void EnsureSodium() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] { ok = sodium_init() >= 0; });
  if (!ok) throw std::runtime_error("libsodium cannot be initialised");
}

}  // namespace orv::server
