#pragma once
// The key a login gives a session: random, and never 0 (a record with key 0
// names no session).
#include <cstdint>
#include <functional>

namespace orv::server {

// A new key from `source` when given (tests make keys predictable), else from
// libsodium's random bytes (initialised by the caller).
std::int32_t NewSessionKey(const std::function<std::int32_t()>& source);

}  // namespace orv::server
