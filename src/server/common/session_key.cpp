/*
 * Draws a session key from the given source or from libsodium, repeating until it is non-zero.
 */
#include "server/common/session_key.h"

#include <sodium.h>

namespace orv::server {

std::int32_t NewSessionKey(const std::function<std::int32_t()>& source) {
  for (;;) {
    std::int32_t key = 0;
    if (source) {
      key = source();
    } else {
      randombytes_buf(&key, sizeof key);
    }
    if (key != 0) return key;
  }
}

}  // namespace orv::server
