// The profile window with a table of received profiles: ordinary, empty,
// as long as the record allows, and hostile (markup, control and direction
// characters, lengths beyond the field), each read from the wire as the
// contact list receives it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <vector>

#include "im/av/ui/user_info_window.h"
#include "support/find_child.h"
#include "support/test_app.h"
#include "wire/record.h"

namespace orv::im {
namespace {

using ::orv::testing::FindChild;

struct Expected {
  const char* field;  // object name
  QString text;
};

struct ProfileCase {
  const char* name;
  wire::TIMProfileNotice notice;
  std::vector<Expected> shown;
};

wire::TIMProfileNotice Ordinary() {
  wire::TIMProfileNotice n;
  n.user.userId = 10001;
  n.user.face = 3;
  n.user.nickName = "小明";
  auto& p = n.profile;
  p.userType = 12;
  p.money = 5230;
  p.idiograph = "今天天气不错";
  p.sex = 1;
  p.age = 27;
  p.country = "中国";
  p.province = "浙江";
  p.city = "杭州";
  p.email = "xm@example.org";
  p.address = "西湖区文三路1号";
  p.postalCode = "310000";
  p.telephone = "0571-8888";
  p.realName = "王小明";
  p.bloodType = "AB";
  p.school = "浙江大学";
  p.homePage = "http://example.org/~xm";
  p.note = "第一行\n第二行";
  p.onlineTime = 119;
  p.score = 77;
  return n;
}

// The notice as the contact list gets it: encoded, then read back.
wire::TIMProfileNotice ThroughWire(const wire::TIMProfileNotice& n) {
  const auto bytes = wire::encode(n);
  auto back = wire::decode<wire::TIMProfileNotice>(wire::view(bytes));
  EXPECT_TRUE(back);
  return back ? back->rec : wire::TIMProfileNotice{};
}

std::vector<ProfileCase> Cases() {
  std::vector<ProfileCase> cases;
  cases.push_back({"ordinary",
                   ThroughWire(Ordinary()),
                   {{"E_UserID", "10001"},
                    {"E_NickName", "小明"},
                    {"L_UserType", "12"},
                    {"L_UserMoney", "金币：5230"},
                    {"E_Idiograph", "今天天气不错"},
                    {"E_Sex", "男"},
                    {"E_Age", "27"},
                    {"E_Country", "中国"},
                    {"E_Province", "浙江"},
                    {"E_City", "杭州"},
                    {"E_Email", "xm@example.org"},
                    {"E_Address", "西湖区文三路1号"},
                    {"E_Postalcode", "310000"},
                    {"E_Tel", "0571-8888"},
                    {"E_RealName", "王小明"},
                    {"E_BloodType", "AB"},
                    {"E_FinishSchool", "浙江大学"},
                    {"E_Profession", ""},
                    {"E_HomePage", "http://example.org/~xm"},
                    {"E_Note", "第一行\n第二行"},
                    {"E_OnineTime", "1"}}});

  wire::TIMProfileNotice empty;
  empty.user.userId = 7;
  cases.push_back({"empty",
                   ThroughWire(empty),
                   {{"E_UserID", "7"},
                    {"E_NickName", ""},
                    {"E_Sex", "女"},
                    {"E_Age", "0"},
                    {"L_UserMoney", "金币：0"},
                    {"E_Note", ""},
                    {"E_OnineTime", "0"}}});

  // Every text at its field's limit: the record cuts, never spills into the next field.
  wire::TIMProfileNotice longest = Ordinary();
  longest.profile.idiograph = std::string(60, 'S');
  longest.profile.city = "哈尔滨市道里区";  // 14 GBK bytes for 8: cut between characters
  longest.profile.note = std::string(200, 'N');
  longest.profile.homePage = std::string(150, 'h');
  longest.profile.onlineTime = 60 * 24 * 365;
  cases.push_back({"long",
                   ThroughWire(longest),
                   {{"E_Idiograph", QString(40, QLatin1Char('S'))},
                    {"E_City", "哈尔滨市"},
                    {"E_Note", QString(103, QLatin1Char('N'))},
                    {"E_HomePage", QString(92, QLatin1Char('h'))},
                    {"E_Country", "中国"},
                    {"E_OnineTime", "8760"}}});

  // Markup and addresses stay text; control characters become spaces, line
  // breaks stay only in the note, direction overrides go.
  wire::TIMProfileNotice hostile = Ordinary();
  hostile.user.nickName = "<b>管理员</b>";
  hostile.profile.idiograph = "<img src=x onerror=alert(1)>";
  hostile.profile.homePage = "javascript:alert(1)";
  hostile.profile.email = "a\tb\r\nc";
  hostile.profile.realName = "\x01gnp.exe";
  hostile.profile.note = "<script>x</script>\r\n&lt;";
  hostile.profile.onlineTime = -500;
  hostile.profile.age = -3;
  cases.push_back({"hostile",
                   ThroughWire(hostile),
                   {{"E_NickName", "<b>管理员</b>"},
                    {"E_Idiograph", "<img src=x onerror=alert(1)>"},
                    {"E_HomePage", "javascript:alert(1)"},
                    {"E_Email", "a b  c"},
                    {"E_RealName", " gnp.exe"},
                    {"E_Note", "<script>x</script>\n&lt;"},
                    {"E_OnineTime", "0"},
                    {"E_Age", "-3"}}});
  return cases;
}

QString Shown(const QWidget& window, const char* name) {
  if (auto* e = window.findChild<QLineEdit*>(QString::fromLatin1(name))) return e->text();
  if (auto* l = window.findChild<QLabel*>(QString::fromLatin1(name))) {
    EXPECT_EQ(l->textFormat(), Qt::PlainText) << name;
    return l->text();
  }
  if (auto* t = window.findChild<QPlainTextEdit*>(QString::fromLatin1(name))) return t->toPlainText();
  ADD_FAILURE() << "no field " << name;
  return {};
}

class UserInfoWindow : public ::testing::Test {
 protected:
  void SetUp() override { ::orv::testing::EnsureApp(); }
  bool app_ = (::orv::testing::EnsureApp(), true);  // before the first widget
  QWidget owner_;
};

TEST_F(UserInfoWindow, ShowsEachProfileAsPlainText) {
  for (const ProfileCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TfrmUserInfoForm window(nullptr);
    window.Fill(ToUserProfileView(c.notice, QString()));
    for (const Expected& e : c.shown) EXPECT_EQ(Shown(window, e.field), e.text) << e.field;
    // Nothing on the window takes input.
    for (auto* edit : window.findChildren<QLineEdit*>())
      EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_TRUE(FindChild<QPlainTextEdit>(&window, "E_Note")->isReadOnly());
  }
}

TEST(ProfileText, DirectionOverridesGoAndOnlyTheNoteKeepsItsLines) {
  // GBK carries no direction overrides; a text from elsewhere may.
  EXPECT_EQ(ProfileText("\u202Egnp.exe\u2066x"), QStringLiteral("gnp.exex"));
  EXPECT_EQ(ProfileText("a\nb\u2028c"), QStringLiteral("a b c"));
  EXPECT_EQ(ProfileText("a\r\nb", true), QStringLiteral("a\nb"));
}

TEST_F(UserInfoWindow, AFieldLengthBeyondTheRecordIsCutAtTheNextField) {
  // A length byte of 255 in the 40-byte signature field: the text ends where the field does.
  wire::TIMProfileNotice n = Ordinary();
  auto bytes = wire::encode(n);
  const std::size_t at = 36 + 45;
  bytes[at] = 255;
  for (std::size_t i = 1; i <= 40; ++i) bytes[at + i] = 'Z';
  const auto back = wire::decode<wire::TIMProfileNotice>(wire::view(bytes));
  ASSERT_TRUE(back);
  const UserProfileView v = ToUserProfileView(back->rec, QString());
  EXPECT_LE(v.idiograph.size(), 40);
  EXPECT_EQ(v.sex, QStringLiteral("男"));  // the next field is read where it is
}

TEST_F(UserInfoWindow, PagesTitleAndFace) {
  QTemporaryDir folder;
  ASSERT_TRUE(QDir(folder.path()).mkpath(QStringLiteral("face")));
  QImage face(40, 40, QImage::Format_RGB888);
  face.fill(QColor(200, 30, 30));
  ASSERT_TRUE(face.save(folder.path() + QStringLiteral("/face/3-2.bmp")));

  TfrmUserInfoForm window(nullptr);
  window.Fill(ToUserProfileView(Ordinary(), folder.path()));
  EXPECT_EQ(window.windowTitle(), QStringLiteral("用户资料"));
  auto* pages = FindChild<QTabWidget>(&window, "pg_Info");
  ASSERT_NE(pages, nullptr);
  ASSERT_EQ(pages->count(), 3);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("基本资料"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("详细资料"));
  EXPECT_EQ(pages->tabText(2), QStringLiteral("联系方式"));
  EXPECT_FALSE(FindChild<QLabel>(&window, "Image1")->pixmap().isNull());

  // Another face number has no picture: the place stays empty.
  wire::TIMProfileNotice other = Ordinary();
  other.user.face = 99;
  window.Fill(ToUserProfileView(other, folder.path()));
  EXPECT_TRUE(FindChild<QLabel>(&window, "Image1")->pixmap().isNull());
}

TEST_F(UserInfoWindow, TheHookOpensOneWindowPerUserAndClosingFreesIt) {
  const ShowProfileHook show = MakeShowProfileHook(QString());
  const auto windows = [this] { return owner_.findChildren<TfrmUserInfoForm*>(QString(), Qt::FindDirectChildrenOnly); };
  show(&owner_, Ordinary());
  ASSERT_EQ(windows().size(), 1);
  EXPECT_TRUE(windows().front()->isVisible());
  EXPECT_FALSE(windows().front()->isModal());

  // The same user again refills his window; another user gets his own.
  wire::TIMProfileNotice changed = Ordinary();
  changed.profile.city = "宁波";
  show(&owner_, changed);
  ASSERT_EQ(windows().size(), 1);
  EXPECT_EQ(Shown(*windows().front(), "E_City"), QStringLiteral("宁波"));
  wire::TIMProfileNotice other = Ordinary();
  other.user.userId = 10002;
  show(&owner_, other);
  ASSERT_EQ(windows().size(), 2);

  // Unasked profiles of ever new users open no more than the limit of windows.
  for (std::int32_t id = 20000; id < 20000 + 3 * kMaxProfileWindows; ++id) {
    wire::TIMProfileNotice n = Ordinary();
    n.user.userId = id;
    show(&owner_, n);
  }
  EXPECT_EQ(windows().size(), kMaxProfileWindows);

  // "关闭" closes the window, which frees itself.
  for (auto* w : windows()) FindChild<QPushButton>(w, "B_Close")->click();
  EXPECT_TRUE(::orv::testing::RunUntil([&] { return windows().isEmpty(); }));
}

}  // namespace
}  // namespace orv::im
