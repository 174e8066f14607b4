#pragma once
// A received user profile (3006) as the profile window shows it: every field
// as display text, without widgets. Texts come from the network and are shown
// as plain text only; control and direction-override characters are taken out
// so that a profile cannot break lines or turn what follows it around.
#include <QString>

#include "wire/records/im.h"

namespace orv::im {

struct UserProfileView {
  QString userId;       // E_UserID
  QString nickName;     // E_NickName
  QString userType;     // L_UserType
  QString money;        // L_UserMoney: "金币：" and the gold
  QString idiograph;    // E_Idiograph
  QString sex;          // E_Sex: "男" / "女"
  QString age;          // E_Age
  QString country;      // E_Country
  QString province;     // E_Province
  QString city;         // E_City
  QString email;        // E_Email
  QString address;      // E_Address
  QString postalCode;   // E_Postalcode
  QString telephone;    // E_Tel
  QString realName;     // E_RealName
  QString bloodType;    // E_BloodType
  QString school;       // E_FinishSchool
  QString profession;   // E_Profession: the profile carries none, so it stays empty
  QString homePage;     // E_HomePage (text, never opened)
  QString note;         // E_Note, the only text that keeps its line breaks
  QString onlineHours;  // E_OnineTime: whole hours of the minutes on line
  QString facePath;     // Image1: the face picture's file; empty when it does not exist
};

// `programFolder`: where "face/<n>-2.bmp" is looked for.
UserProfileView ToUserProfileView(const wire::TIMProfileNotice& notice, const QString& programFolder);

// A received text made safe to show on one line (or, with `keepLineBreaks`,
// on several): control characters become spaces, direction overrides go.
QString ProfileText(const std::string& utf8, bool keepLineBreaks = false);

}  // namespace orv::im
