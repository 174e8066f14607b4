/*
 * Checks the text helpers: slicing text at markers with TextBefore, TextAfter and TextBetween,
 * converting between paths and percent-encoded file URLs, turning an address into dotted text,
 * cutting text to a GBK byte budget, reading GBK text files with their line endings joined, and
 * the captions and icons of the message boxes. Most tests run a table of cases and print the input
 * text when a case fails. The tests that need the application directory or the boxes create the
 * application object first.
 */
#include "foundation/text_functions.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <vector>

#include "foundation/message_boxes.h"
#include "foundation/utilities.h"
#include "support/recording_boxes.h"
#include "support/test_app.h"
#include "wire/gbk.h"

namespace orv::foundation {
namespace {

// The markers are three characters long, so the cases show that the whole marker is skipped, not
// just its first character.
const QString kOpen = QStringLiteral("[[[");
const QString kClose = QStringLiteral("]]]");

TEST(TextFunctions, BeforeAfterAndBetween) {
  struct Case {
    QString text;
    QString before;   // TextBefore(text, "[[[")
    QString after;    // TextAfter(text, "[[[")
    QString between;  // TextBetween(text, "[[[", "]]]")
  };
  // Read each row across. TextBefore is empty when the opening marker is missing or comes first.
  // TextAfter is then the whole text. TextBetween is empty unless a closing marker follows the
  // opening one, and it takes only the first pair, as the row with two pairs shows.
  const Case cases[] = {
      {QStringLiteral("a[[[12]]]b"), QStringLiteral("a"), QStringLiteral("12]]]b"), QStringLiteral("12")},
      {QStringLiteral("]]][[[12]]]"), QStringLiteral("]]]"), QStringLiteral("12]]]"),
       QString()},  // starts with the closing marker
      {QStringLiteral("[[[12]]]"), QString(), QStringLiteral("12]]]"), QStringLiteral("12")},
      {QStringLiteral("x]]]y[[[z"), QStringLiteral("x]]]y"), QStringLiteral("z"),
       QString()},  // no closing after the opening
      {QStringLiteral("no markers"), QString(), QStringLiteral("no markers"), QString()},
      {QStringLiteral("a[[[b"), QStringLiteral("a"), QStringLiteral("b"), QString()},
      {QStringLiteral("a[[[]]]"), QStringLiteral("a"), QStringLiteral("]]]"), QString()},
      {QStringLiteral("[[[x]]][[[y]]]"), QString(), QStringLiteral("x]]][[[y]]]"), QStringLiteral("x")},
      {QString(), QString(), QString(), QString()},
  };
  for (const Case& c : cases) {
    const std::string text = c.text.toStdString();
    EXPECT_EQ(TextBefore(c.text, kOpen), c.before) << text;
    EXPECT_EQ(TextAfter(c.text, kOpen), c.after) << text;
    EXPECT_EQ(TextBetween(c.text, kOpen, kClose), c.between) << text;
  }
}

TEST(TextFunctions, FileUrlsAndBack) {
  struct Case {
    QString path;
    QString url;
  };
  // A space becomes %20 while the Chinese path is left as it is in the URL, and a trailing slash
  // is kept in both directions.
  const Case cases[] = {
      {QStringLiteral("/home/user/My Chat/skin/a b.htm"), QStringLiteral("file:///home/user/My%20Chat/skin/a%20b.htm")},
      {QStringLiteral("/opt/orvella/"), QStringLiteral("file:///opt/orvella/")},
      {QStringLiteral("/中文/x"), QStringLiteral("file:///中文/x")},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathToFileUrl(c.path), c.url);
    EXPECT_EQ(FileUrlToPath(c.url), c.path);
  }
  // Without the scheme the whole text is taken.
  EXPECT_EQ(FileUrlToPath(QStringLiteral("/a%20b")), QStringLiteral("/a b"));

  // applicationDirPath and AppDirUrl need the application object.
  orv::testing::EnsureApp();
  const QString dirUrl = AppDirUrl();
  EXPECT_TRUE(dirUrl.startsWith(QStringLiteral("file:///")));
  EXPECT_TRUE(dirUrl.endsWith(QLatin1Char('/')));
  // AppDirUrl ends in a slash, so its path form is the application directory plus one separator.
  EXPECT_EQ(FileUrlToPath(dirUrl), QCoreApplication::applicationDirPath() + QLatin1Char('/'));
}

TEST(TextFunctions, DottedAddresses) {
  // inet_addr returns the address in network byte order, and the dotted text comes out in the
  // order it was written, so the caller swaps no bytes.
  EXPECT_EQ(AddressToDottedText(inet_addr("192.168.1.20")), QStringLiteral("192.168.1.20"));
  EXPECT_EQ(AddressToDottedText(inet_addr("127.0.0.1")), QStringLiteral("127.0.0.1"));
  EXPECT_EQ(AddressToDottedText(0), QStringLiteral("0.0.0.0"));
}

TEST(TextFunctions, CutToGbkBytesNeverSplitsACharacter) {
  const QString chinese = QStringLiteral("聊天室");  // two GBK bytes each
  // Worked: three characters of two bytes each make 6 bytes, so a budget of 5 keeps two characters
  // (4 bytes) rather than half of the third. With ab in front, 3 bytes leave room for ab only.
  EXPECT_EQ(CutToGbkBytes(chinese, 6), chinese);
  EXPECT_EQ(CutToGbkBytes(chinese, 5), QStringLiteral("聊天"));
  EXPECT_EQ(CutToGbkBytes(QStringLiteral("ab聊天"), 3), QStringLiteral("ab"));
  EXPECT_EQ(CutToGbkBytes(QStringLiteral("abcdef"), 4), QStringLiteral("abcd"));
  EXPECT_EQ(CutToGbkBytes(QStringLiteral("abc"), 0), QString());
}

TEST(TextFunctions, ReadTextFileDecodesGbkAndJoinsLines) {
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("RoomMessage.txt")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The trailing 0xFF is not valid GBK and comes back as U+FFFD. Both \r\n and a lone \r become
  // \n, and a final \n is added to the last line.
  file.write(QByteArray::fromStdString(wire::utf8ToGbk("欢迎\r\nline two\rthree")) + "\xFF");
  file.close();
  const QString expected = QStringLiteral("欢迎\nline two\nthree\uFFFD\n");
  EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("RoomMessage.txt"))), expected);
  // The same file is found under a name with different letter case, and a missing file gives an
  // empty string.
  EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("roommessage.TXT"))), expected);
  EXPECT_EQ(ReadTextFile(dir.filePath(QStringLiteral("missing.txt"))), QString());
}

TEST(TextFunctions, MessageBoxesCarryTheirCaptionsAndIcons) {
  orv::testing::EnsureApp();
  orv::testing::RecordingBoxes boxes;
  // The display name becomes the caption of sFunction().InfoBox, while ShowErrorBox and
  // ShowInfoBox use their own fixed captions.
  QGuiApplication::setApplicationDisplayName(QStringLiteral("Orvella Title"));
  ShowErrorBox(QStringLiteral("e"));
  ShowInfoBox(QStringLiteral("i"));
  sFunction().InfoBox(QStringLiteral("t"));
  ASSERT_EQ(boxes.boxes.size(), 3u);
  EXPECT_EQ(boxes.boxes[0].caption, QStringLiteral("错误"));
  EXPECT_EQ(boxes.boxes[0].icon, BoxIcon::Error);
  EXPECT_EQ(boxes.boxes[0].text, QStringLiteral("e"));
  EXPECT_EQ(boxes.boxes[1].caption, QStringLiteral("提示"));
  EXPECT_EQ(boxes.boxes[1].icon, BoxIcon::Information);
  EXPECT_EQ(boxes.boxes[2].caption, QStringLiteral("Orvella Title"));
  EXPECT_EQ(boxes.boxes[2].icon, BoxIcon::Information);
}

}  // namespace
}  // namespace orv::foundation
