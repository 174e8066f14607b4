/*
 * Tests IniFile, which reads settings files with case-insensitive names and first-match-wins
 * rules, decodes GBK or UTF-8 with a mark, and rewrites single keys while keeping every other
 * byte. A fixture gives each test its own temporary folder, plus helpers that write and read raw
 * bytes, so expectations compare exact file contents. The read tests cover missing files, line
 * parsing, integers, booleans and bad encodings. The write tests cover edits in place, new
 * sections, folder creation, failure and case-insensitive lookup of the file.
 */
#include "foundation/ini_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <climits>

#include "wire/gbk.h"

namespace orv::foundation {
namespace {

// Converts a UTF-8 literal to GBK bytes, so test files hold text in the encoding IniFile decodes
// by default.
QByteArray gbk(const char* utf8) { return QByteArray::fromStdString(wire::utf8ToGbk(utf8)); }

// Each test gets a fresh QTemporaryDir, which is removed together with the fixture.
class IniFileTest : public ::testing::Test {
 protected:
  QString path(const QString& name = QStringLiteral("test.ini")) const { return dir_.filePath(name); }
  // The ASSERT here returns only from this void helper, not from the calling test.
  void write(const QByteArray& bytes, const QString& name = QStringLiteral("test.ini")) const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // A missing or unreadable file yields an empty array, so comparisons fail instead of crashing.
  QByteArray contents(const QString& name = QStringLiteral("test.ini")) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  const IniFile ini(path(QStringLiteral("absent.ini")));
  EXPECT_FALSE(ini.hasSection(QStringLiteral("app")));
  EXPECT_EQ(ini.readString(QStringLiteral("app"), QStringLiteral("AppName"), QStringLiteral("d")), QStringLiteral("d"));
  EXPECT_EQ(ini.readInt(QStringLiteral("app"), QStringLiteral("n"), 7), 7);
}

TEST_F(IniFileTest, ReadsWithTheRulesOfSettingsFiles) {
  // The input mixes CRLF, bare LF and a bare CR (after the Host line), together with comments,
  // malformed lines and a repeated section.
  write(
      "orphan=before any section\r\n"
      "[App]\r\n"
      "  AppName  =   Orvella Test   \r\n"
      "appname=second spelling loses\r\n"
      "; Comment=not a key\r\n"
      "# Hash=not a key\r\n"
      "no equals sign here\r\n"
      "=no key\r\n"
      "[broken header\r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Unbalanced=\"x\r\n"
      "Empty=\r\n"
      "Equals=a=b\r\n"
      "[ server1 ]\n"
      "Host=127.0.0.1\r"
      "[APP]\n"
      "AppName=later section loses\n"
      "Extra=in the later section\n");
  const IniFile ini(path());
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  const Case cases[] = {
      {"app", "appname", "Orvella Test"},  // names ignore case, value trimmed, first wins
      {"APP", "APPNAME", "Orvella Test"},
      {"app", "orphan", "<default>"},  // keys before the first section belong to none
      {"app", "; Comment", "<default>"},
      {"app", "# Hash", "<default>"},
      {"app", "no equals sign here", "<default>"},
      {"app", "Quoted", "  spaced  "},  // a pair of quotes is removed, the inside kept
      {"app", "Single", "x"},
      {"app", "Unbalanced", "\"x"},
      {"app", "Empty", ""},  // present but empty: not the default
      {"app", "Equals", "a=b"},
      {"server1", "host", "127.0.0.1"},  // section name trimmed; LF and CR line breaks
      {"app", "Extra", "<default>"},     // only the first of two equal sections is read
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ini.readString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
              QString::fromUtf8(c.expected))
        << c.section << " / " << c.key;
  }
  // Key names come from the first matching section only, in file order and in their file spelling.
  // Comments, lines without a key and the broken header line add nothing, and the header line does
  // not end the section.
  EXPECT_EQ(ini.keyNames(QStringLiteral("app")),
            (QStringList{QStringLiteral("AppName"), QStringLiteral("Quoted"), QStringLiteral("Single"),
                         QStringLiteral("Unbalanced"), QStringLiteral("Empty"), QStringLiteral("Equals")}));
}

TEST_F(IniFileTest, ReadIntTakesTheLeadingDecimalNumber) {
  write(
      "[n]\n"
      "plain=12\n"
      "negative= -7\n"
      "plus=+5\n"
      "suffix=12abc\n"
      "word=abc\n"
      "empty=\n"
      "sign=-\n"
      "huge=99999999999\n"
      "tiny=-99999999999\n"
      "hex=0x1F\n");
  const IniFile ini(path());
  // The parse stops at the first non-digit: "12abc" gives 12, and "0x1F" gives 0. Values beyond
  // int clamp to INT_MAX or INT_MIN. A lone sign, an empty value, a word or a missing key gives
  // the default 99.
  const std::pair<const char*, int> cases[] = {
      {"plain", 12}, {"negative", -7},  {"plus", 5},       {"suffix", 12}, {"word", 99},    {"empty", 99},
      {"sign", 99},  {"huge", INT_MAX}, {"tiny", INT_MIN}, {"hex", 0},     {"missing", 99},
  };
  for (const auto& [key, expected] : cases) {
    EXPECT_EQ(ini.readInt(QStringLiteral("n"), QString::fromUtf8(key), 99), expected) << key;
  }
}

// "1" and any case of "true" read as true, and "0" and "false" read as false. The unknown word is
// asked with default true, so this row does not show whether it was parsed or defaulted.
TEST_F(IniFileTest, ReadBoolTakesNumbersAndWords) {
  write("[b]\none=1\nzero=0\nTrue=TRUE\nfalse=false\nword=maybe\n");
  const IniFile ini(path());
  EXPECT_TRUE(ini.readBool(QStringLiteral("b"), QStringLiteral("one"), false));
  EXPECT_FALSE(ini.readBool(QStringLiteral("b"), QStringLiteral("zero"), true));
  EXPECT_TRUE(ini.readBool(QStringLiteral("b"), QStringLiteral("true"), false));
  EXPECT_FALSE(ini.readBool(QStringLiteral("b"), QStringLiteral("false"), true));
  EXPECT_TRUE(ini.readBool(QStringLiteral("b"), QStringLiteral("word"), true));
  EXPECT_FALSE(ini.readBool(QStringLiteral("b"), QStringLiteral("missing"), false));
}

TEST_F(IniFileTest, DecodesGbkAndSurvivesInvalidBytes) {
  // 0x81 0x5D is a GBK character whose second byte is ']'; 0xFF is never
  // valid; a lead byte cut off by the line end must not swallow the break.
  write(gbk("[大厅]\n名称=聊天室\n") + "[x\x81\x5D]\nk=v\n" + "bad=\xFF\xFF!ok\nlead=a\x81\nnext=1\n" +
        "\x81\n\xFF=\xFF\n");
  const IniFile ini(path());
  EXPECT_EQ(ini.readString(QStringLiteral("大厅"), QStringLiteral("名称")), QStringLiteral("聊天室"));
  // The section name is built by decoding the same two bytes, so the test does not depend on which
  // character they form.
  const QString section = QStringLiteral("x") + QString::fromStdString(wire::gbkToUtf8("\x81\x5D"));
  ASSERT_TRUE(ini.hasSection(section));
  EXPECT_EQ(ini.readString(section, QStringLiteral("k")), QStringLiteral("v"));
  // Invalid bytes are replaced, but the valid text after them is kept.
  EXPECT_TRUE(ini.readString(section, QStringLiteral("bad")).endsWith(QStringLiteral("ok")));
  EXPECT_EQ(ini.readInt(section, QStringLiteral("next"), 0), 1);
}

// With the UTF-8 mark, the file is decoded as UTF-8 rather than GBK, and the mark does not become
// part of the first header.
TEST_F(IniFileTest, ReadsAFileWithAUtf8Mark) {
  write("\xEF\xBB\xBF[app]\nAppName=中文\n");
  const IniFile ini(path());
  EXPECT_EQ(ini.readString(QStringLiteral("app"), QStringLiteral("AppName")), QStringLiteral("中文"));
}

TEST_F(IniFileTest, WriteKeepsEveryOtherLineAndWritesGbk) {
  write(
      "; settings\r\n"
      "[FriendCondition]\r\n"
      "FRIENDCONDITION=old\r\n"
      "other=1\r\n"
      "\r\n"
      "[next]\r\n"
      "k=v\r\n");
  IniFile ini(path());
  // The existing key keeps its stored spelling "FRIENDCONDITION", and only its value changes,
  // written as GBK bytes.
  ASSERT_TRUE(
      ini.writeString(QStringLiteral("friendcondition"), QStringLiteral("FriendCondition"), QStringLiteral("新值")));
  // The newline in the value becomes a space, so one value cannot add lines; the new key goes at
  // the end of its section.
  ASSERT_TRUE(ini.writeString(QStringLiteral("next"), QStringLiteral("added"), QStringLiteral("two\nlines")));
  // The new key is placed after the section's last key and before the blank line that ends the
  // section. It uses the file's CRLF breaks.
  ASSERT_TRUE(ini.writeInt(QStringLiteral("FriendCondition"), QStringLiteral("count"), 3));
  // A new section is appended after a blank line, and true is written as "1".
  ASSERT_TRUE(ini.writeBool(QStringLiteral("new section"), QStringLiteral("flag"), true));
  EXPECT_EQ(contents(), QByteArray("; settings\r\n"
                                   "[FriendCondition]\r\n"
                                   "FRIENDCONDITION=") +
                            gbk("新值") +
                            "\r\n"
                            "other=1\r\n"
                            "count=3\r\n"
                            "\r\n"
                            "[next]\r\n"
                            "k=v\r\n"
                            "added=two lines\r\n"
                            "\r\n"
                            "[new section]\r\n"
                            "flag=1\r\n");
  // A fresh reader checks that the written GBK text and the new section read back.
  const IniFile again(path());
  EXPECT_EQ(again.readString(QStringLiteral("FriendCondition"), QStringLiteral("FriendCondition")),
            QStringLiteral("新值"));
  EXPECT_TRUE(again.readBool(QStringLiteral("NEW SECTION"), QStringLiteral("flag"), false));
}

TEST_F(IniFileTest, WriteCreatesTheFileAndItsFolder) {
  IniFile ini(path(QStringLiteral("sub/dir/new.ini")));
  ASSERT_TRUE(ini.writeString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
  // With no existing file, the folders are created, the line breaks are bare LF, and the file
  // starts with no blank line.
  EXPECT_EQ(contents(QStringLiteral("sub/dir/new.ini")), QByteArray("[s]\nk=v\n"));
}

TEST_F(IniFileTest, WriteFailureIsReported) {
  // This makes test.ini a regular file, so nothing can be created beneath it.
  write("x");
  // A file stands where the folder would have to be.
  IniFile ini(path(QStringLiteral("test.ini/inner.ini")));
  EXPECT_FALSE(ini.writeString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v")));
  // The failed write still leaves the value in memory, so reads through the same object see it.
  EXPECT_EQ(ini.readString(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("v"));
}

TEST_F(IniFileTest, FindsTheFileIgnoringLetterCase) {
  ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("Config")));
  write("[app]\nAppName=found\n", QStringLiteral("Config/Global.ini"));
  IniFile ini(path(QStringLiteral("config/GLOBAL.INI")));
  // path() reports the spelling found on disk, not the spelling asked for.
  EXPECT_EQ(ini.path(), path(QStringLiteral("Config/Global.ini")));
  EXPECT_EQ(ini.readString(QStringLiteral("app"), QStringLiteral("AppName")), QStringLiteral("found"));

  // A new file goes into the existing folder, whatever case it was asked with.
  IniFile created(path(QStringLiteral("CONFIG/FriendCondition.ini")));
  ASSERT_TRUE(created.writeString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
  EXPECT_TRUE(QFile::exists(path(QStringLiteral("Config/FriendCondition.ini"))));
  // The existing "Config" folder is reused, and no second folder spelled as asked is made.
  EXPECT_FALSE(QDir(path(QStringLiteral("CONFIG"))).exists());
}

}  // namespace
}  // namespace orv::foundation
