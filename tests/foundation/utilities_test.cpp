#include "foundation/utilities.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/test_app.h"

namespace orv::foundation {
namespace {

TEST(TsFunction, CopyTextCountsFromOne) {
  struct Case {
    QString text;
    int start;
    int count;
    QString expected;
  };
  const Case cases[] = {
      {QStringLiteral("abcdef"), 1, 3, QStringLiteral("abc")},
      {QStringLiteral("abcdef"), 4, 100, QStringLiteral("def")},  // cut at the end
      {QStringLiteral("abcdef"), 6, 1, QStringLiteral("f")},
      {QStringLiteral("abcdef"), 7, 1, QString()},
      {QStringLiteral("abcdef"), 0, 3, QString()},
      {QStringLiteral("abcdef"), -2, 3, QString()},
      {QStringLiteral("abcdef"), 2, 0, QString()},
      {QStringLiteral("abcdef"), 2, -1, QString()},
      {QString(), 1, 1, QString()},
      {QStringLiteral("聊天室"), 2, 1, QStringLiteral("天")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sFunction().CopyText(c.text, c.start, c.count), c.expected)
        << c.text.toStdString() << " " << c.start << " " << c.count;
  }
}

TEST(TsFunction, SplitCharKeepsInnerEmptyPartsButNotTheLast) {
  struct Case {
    QString text;
    QStringList parts;
  };
  const Case cases[] = {
      {QStringLiteral("a||b|"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
      {QStringLiteral("a|b"), {QStringLiteral("a"), QStringLiteral("b")}},
      {QStringLiteral("|a"), {QString(), QStringLiteral("a")}},
      {QStringLiteral("a||"), {QStringLiteral("a"), QString()}},
      {QStringLiteral("|"), {QString()}},
      {QStringLiteral("a"), {QStringLiteral("a")}},
      {QString(), {}},
  };
  for (const Case& c : cases) {
    QStringList list{QStringLiteral("left over")};
    sFunction().SplitChar(c.text, QLatin1Char('|'), list);
    EXPECT_EQ(list, c.parts) << c.text.toStdString();
    EXPECT_EQ(sFunction().SplitChar(c.text, QLatin1Char('|')), c.parts) << c.text.toStdString();
  }
}

TEST(TsFunction, PartBeforeAndPartAt) {
  const QString sep = QStringLiteral("|");
  EXPECT_EQ(sFunction().PartBefore(QStringLiteral("x|y|z"), sep), QStringLiteral("x"));
  EXPECT_EQ(sFunction().PartBefore(QStringLiteral("xyz"), sep), QString());
  EXPECT_EQ(sFunction().PartBefore(QStringLiteral("|y"), sep), QString());

  const std::pair<int, const char*> cases[] = {{0, "x"}, {1, "y"}, {2, ""}, {-1, ""}, {100, ""}};
  for (const auto& [index, expected] : cases) {
    EXPECT_EQ(sFunction().PartAt(QStringLiteral("x|y"), sep, index), QString::fromUtf8(expected)) << index;
  }
  EXPECT_EQ(sFunction().PartAt(QStringLiteral("a||c"), sep, 1), QString());
  EXPECT_EQ(sFunction().PartAt(QStringLiteral("a||c"), sep, 2), QStringLiteral("c"));
  EXPECT_EQ(sFunction().PartAt(QStringLiteral("a<br>b"), QStringLiteral("<br>"), 1), QStringLiteral("b"));
}

TEST(TsFunction, ModuleDirEndsWithASeparator) {
  orv::testing::EnsureApp();
  EXPECT_EQ(sFunction().ModuleDir(), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

// Worked through by hand, key 0x4142 (high byte 0x41):
//   c = 0x41 equals the high byte: out 0x41 'A'; k = 37058 - 16706 * 51814
//     = 37058 - 865604684 ≡ 37058 - 5196 = 31862 (0x7C76)  (mod 65536)
//   c = 0x00: out 0x00 ^ 0x7C = 0x7C '|'; k = 37058 - 31862 * 51814 ≡ 56766 (0xDDBE)
//   c = 0xFF: out 0xFF ^ 0xDD = 0x22 '"'
// and key 0xFFFF, where k + c overflows 16 bits:
//   c = 0x01: out 0x01 ^ 0xFF = 0xFE; k = 37058 - 65536 * 51814 ≡ 37058 (0x90C2)
//   c = 0x90 equals the high byte: out 0x90
TEST(TsFunction, DecodeTextFollowsTheRunningKey) {
  EXPECT_EQ(sFunction().DecodeBytes(QStringLiteral("4100FF"), 0x4142), QByteArray("A|\""));
  EXPECT_EQ(sFunction().DecodeText(QStringLiteral("4100FF"), 0x4142), QStringLiteral("A|\""));
  EXPECT_EQ(sFunction().DecodeBytes(QStringLiteral("4100ff"), 0x4142), QByteArray("A|\""));
  EXPECT_EQ(sFunction().DecodeBytes(QStringLiteral("0190"), 0xFFFF), QByteArray("\xFE\x90"));
  // Only complete pairs count; decoding stops at a character that is not hexadecimal.
  EXPECT_EQ(sFunction().DecodeBytes(QStringLiteral("41001"), 0x4142), QByteArray("A|"));
  EXPECT_EQ(sFunction().DecodeBytes(QStringLiteral("41G0FF"), 0x4142), QByteArray("A"));
  EXPECT_EQ(sFunction().DecodeBytes(QString(), 0x4142), QByteArray());
}

}  // namespace
}  // namespace orv::foundation
