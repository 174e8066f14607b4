/*
 * Hashes and verifies passwords in libsodium's crypto_pwhash string format, always over
 * ComparedPassword, the cut GBK prefix. HashPassword and VerifyPassword both call EnsureSodium
 * first, so neither depends on a caller having set up libsodium.
 */
#include "server/storage/password_hash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

#include "wire/gbk.h"

namespace orv::server {

std::string_view ComparedPassword(std::string_view gbk) {
  // gbkCutLength gives how many leading bytes to keep, so a longer password matches any password
  // that shares its kept prefix.
  return gbk.substr(0, wire::gbkCutLength(gbk, kComparedPasswordBytes));
}

std::string HashPassword(std::string_view gbk, HashCost cost) {
  EnsureSodium();
  const std::string_view compared = ComparedPassword(gbk);
  // Minimal takes libsodium's lowest limits; any other cost takes the interactive ones.
  const unsigned long long ops =
      cost == HashCost::Minimal ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE;
  const std::size_t mem = cost == HashCost::Minimal ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE;
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str(out, compared.data(), compared.size(), ops, mem) != 0)
    throw std::runtime_error("password hashing ran out of memory");
  return std::string(out);
}

bool VerifyPassword(const std::string& storedHash, std::string_view gbk) {
  EnsureSodium();
  const std::string_view compared = ComparedPassword(gbk);
  return crypto_pwhash_str_verify(storedHash.c_str(), compared.data(), compared.size()) == 0;
}

bool ParseHashCost(std::string_view text, HashCost& cost) {
  if (text == "min" || text == "minimal") {
    cost = HashCost::Minimal;
    return true;
  }
  if (text == "interactive") {
    cost = HashCost::Interactive;
    return true;
  }
  return false;
}

}  // namespace orv::server
