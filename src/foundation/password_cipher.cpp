/*
 * Turns a password into a printable text and back with libsodium's secretbox. A 32-byte key is
 * hashed from the key text, and each encryption draws a fresh nonce. The stored text is Base64 of
 * the nonce followed by the MAC and ciphertext. Decrypt takes that layout apart again and
 * authenticates it, so any failure comes back as an empty string.
 */
#include "foundation/password_cipher.h"

#include <sodium.h>

#include <QByteArray>
#include <array>

namespace orv::foundation {
namespace {

// sodium_init runs once per process; it returns 0 or 1 on success (1 when it was already
// initialised) and -1 on failure.
bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

// An unkeyed generic hash of the UTF-8 key text, sized to the secretbox key, so the same text
// always gives the same key.
Key deriveKey(const QString& keyText) {
  const QByteArray bytes = keyText.toUtf8();
  Key key{};
  crypto_generichash(key.data(), key.size(), reinterpret_cast<const unsigned char*>(bytes.constData()),
                     static_cast<unsigned long long>(bytes.size()), nullptr, 0);
  return key;
}

}  // namespace

QString PasswordCipher::Encrypt(const QString& plain, const QString& key) const {
  // An empty password and a library that failed to start both give an empty text.
  if (plain.isEmpty() || !sodiumReady()) return {};
  const QByteArray message = plain.toUtf8();
  const Key k = deriveKey(key);
  // Layout is nonce, then MAC, then ciphertext: a 5-byte password makes 24 + 16 + 5 = 45 bytes,
  // which is 60 Base64 characters.
  QByteArray box(static_cast<qsizetype>(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + message.size(),
                 '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(box.data());
  // A new random nonce on each call, so encrypting the same password twice gives two different
  // texts.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(message.constData()),
                        static_cast<unsigned long long>(message.size()), nonce, k.data());
  return QString::fromLatin1(box.toBase64());
}

QString PasswordCipher::Decrypt(const QString& text, const QString& key) const {
  if (text.isEmpty() || !sodiumReady()) return {};
  const auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return {};
  const QByteArray& box = *decoded;
  constexpr qsizetype overhead = crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES;
  // Too short to hold a nonce and a MAC, so nothing can be authenticated.
  if (box.size() < overhead) return {};
  const Key k = deriveKey(key);
  const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
  QByteArray message(box.size() - overhead, '\0');
  // The length passed covers MAC plus ciphertext; a wrong key or any altered byte makes the open
  // fail.
  if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(message.data()), nonce + crypto_secretbox_NONCEBYTES,
                                 static_cast<unsigned long long>(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                 k.data()) != 0) {
    return {};
  }
  return QString::fromUtf8(message);
}

}  // namespace orv::foundation
