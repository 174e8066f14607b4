/*
 * Turns a received profile notice into display texts. Each network text goes through ProfileText,
 * numbers are formatted, minutes become hours, and the face picture's path is kept only when the
 * file exists.
 */
#include "im/av/user_profile_view.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/deploy_path.h"

namespace orv::im {

namespace {

bool IsDirectionControl(char16_t c) {
  // The Unicode directional embedding, override and isolate controls, plus the left-to-right,
  // right-to-left and Arabic letter marks.
  return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F || c == 0x061C;
}

}  // namespace

QString ProfileText(const std::string& utf8, bool keepLineBreaks) {
  const QString in = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
  QString out;
  out.reserve(in.size());
  for (const QChar ch : in) {
    const char16_t c = ch.unicode();
    if (IsDirectionControl(c)) continue;
    // Tracing a, CR, LF, b: on one line both controls become spaces, giving two spaces between a
    // and b; with line breaks kept, the CR is dropped and the LF stays.
    if (c == u'\n' && keepLineBreaks) {
      out += ch;
    } else if (c == u'\r') {
      if (!keepLineBreaks) out += u' ';
    } else if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0) || c == 0x2028 || c == 0x2029) {
      out += u' ';
    } else {
      out += ch;
    }
  }
  return out;
}

UserProfileView ToUserProfileView(const wire::TIMProfileNotice& notice, const QString& programFolder) {
  const wire::TIMUserProfile& p = notice.profile;
  UserProfileView v;
  v.userId = QString::number(notice.user.userId);
  v.nickName = ProfileText(notice.user.nickName);
  v.userType = QString::number(p.userType);
  v.money = QStringLiteral("金币：") + QString::number(p.money);
  v.idiograph = ProfileText(p.idiograph);
  // Any nonzero sex value shows as 男, and zero as 女.
  v.sex = p.sex != 0 ? QStringLiteral("男") : QStringLiteral("女");
  v.age = QString::number(p.age);
  v.country = ProfileText(p.country);
  v.province = ProfileText(p.province);
  v.city = ProfileText(p.city);
  v.email = ProfileText(p.email);
  v.address = ProfileText(p.address);
  v.postalCode = ProfileText(p.postalCode);
  v.telephone = ProfileText(p.telephone);
  v.realName = ProfileText(p.realName);
  v.bloodType = ProfileText(p.bloodType);
  v.school = ProfileText(p.school);
  v.homePage = ProfileText(p.homePage);
  v.note = ProfileText(p.note, true);
  // Minutes to whole hours; a negative count (which no server means) shows 0.
  v.onlineHours = QString::number(p.onlineTime > 0 ? p.onlineTime / 60 : 0);
  const QString face = foundation::findPathIgnoringCase(
      QDir(programFolder).filePath(QStringLiteral("face/%1-2.bmp").arg(notice.user.face)));
  // Face 5 is looked for as face/5-2.bmp; when no such file is found, facePath stays empty and the
  // window shows no picture.
  if (QFileInfo(face).isFile()) v.facePath = face;
  return v;
}

}  // namespace orv::im
