#pragma once
// The cipher of the saved password: turns a password into a text that can be
// kept in the per-user settings and back. The key is a fixed text of the
// program, so this keeps the password from being read at a glance, not from
// someone who has the program.
#include <QString>

namespace orv::foundation {

class PasswordCipher {
 public:
  // Base64 of a random nonce followed by the authenticated ciphertext of the
  // UTF-8 text, under a key derived from `key`. An empty text stays empty.
  QString Encrypt(const QString& plain, const QString& key) const;
  // The text given to Encrypt with the same key; empty for an empty, malformed
  // or altered text or another key.
  QString Decrypt(const QString& text, const QString& key) const;
};

}  // namespace orv::foundation
