#include "foundation/password_cipher.h"

#include <gtest/gtest.h>

#include <QByteArray>

namespace orv::foundation {
namespace {

const QString kKey = QStringLiteral("kvpz");

TEST(PasswordCipher, RoundTripsAndHidesThePassword) {
  const PasswordCipher des;
  for (const QString& plain : {QStringLiteral("a"), QStringLiteral("secret123"), QStringLiteral("密码 with spaces"),
                               QString(200, QLatin1Char('x'))}) {
    const QString stored = des.Encrypt(plain, kKey);
    if (plain.size() >= 6) {  // a short one may occur in the text by chance
      EXPECT_FALSE(stored.contains(plain));
    }
    EXPECT_FALSE(stored.contains(QLatin1Char('\n')));
    EXPECT_EQ(des.Decrypt(stored, kKey), plain);
  }
  // A fresh nonce each time: equal passwords do not give equal texts.
  EXPECT_NE(des.Encrypt(QStringLiteral("same"), kKey), des.Encrypt(QStringLiteral("same"), kKey));
  EXPECT_TRUE(des.Encrypt(QString(), kKey).isEmpty());
}

TEST(PasswordCipher, BadTextsDecryptToEmpty) {
  const PasswordCipher des;
  const QString good = des.Encrypt(QStringLiteral("secret"), kKey);
  QString flipped = good;
  flipped[30] = flipped[30] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
  const QString cases[] = {
      QString(),
      QStringLiteral("not base64 !!!"),
      QStringLiteral("AAAA"),                                // shorter than nonce and tag
      QString::fromLatin1(QByteArray(40, '\0').toBase64()),  // right length, wrong tag
      flipped,                                               // altered
      good.left(good.size() - 4),                            // cut
      QStringLiteral("密码"),
  };
  for (const QString& text : cases) EXPECT_TRUE(des.Decrypt(text, kKey).isEmpty()) << text.toStdString();
  EXPECT_TRUE(des.Decrypt(good, QStringLiteral("other key")).isEmpty());
}

}  // namespace
}  // namespace orv::foundation
