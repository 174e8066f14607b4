#pragma once
// Stored passwords: libsodium's password hash (Argon2id) over the part of a
// password every service compares, the first 16 GBK bytes.
//
// The hash cost is a setting. `Interactive` is libsodium's interactive level
// (64 MiB, two passes: about a tenth of a second per login); `Minimal` is its
// lowest level (a few microseconds) for tests, benchmarks and throw-away
// demo databases. A stored hash records its own cost, so databases written
// with either level verify under both.
#include <cstddef>
#include <string>
#include <string_view>

#include "server/common/sodium_init.h"

namespace orv::server {

enum class HashCost { Minimal, Interactive };

// GBK bytes of a password that are compared: its first 16 bytes, cut so that
// a double-byte character is never split.
inline constexpr std::size_t kComparedPasswordBytes = 16;
std::string_view ComparedPassword(std::string_view gbk);

// The storable hash of ComparedPassword(gbk). Throws std::runtime_error when
// libsodium runs out of memory.
std::string HashPassword(std::string_view gbk, HashCost cost);

// Whether ComparedPassword(gbk) is the password of `storedHash`.
bool VerifyPassword(const std::string& storedHash, std::string_view gbk);

// Parses "min" / "interactive"; false for anything else.
bool ParseHashCost(std::string_view text, HashCost& cost);

}  // namespace orv::server
