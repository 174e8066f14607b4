#pragma once
// libsodium must be initialised before its random bytes or hashes are used.

namespace orv::server {

// Initialises libsodium (once per process); throws when it cannot.
void EnsureSodium();

}  // namespace orv::server
