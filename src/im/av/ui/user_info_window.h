#pragma once
// TfrmUserInfoForm "用户资料": a received user profile (3006), read only, on
// three pages ("基本资料", "详细资料", "联系方式") under a TColorPanel header
// with the nickname. Every text is shown as plain text; nothing in it is
// opened or loaded (the home page is only text).
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>

#include "im/av/user_profile_view.h"
#include "im/im_video_part.h"

namespace orv::im {

class TColorPanel;

class TfrmUserInfoForm final : public QDialog {
  Q_OBJECT

 public:
  explicit TfrmUserInfoForm(QWidget* owner);

  void Fill(const UserProfileView& view);
  std::int32_t ShownUserId() const { return shownUserId_; }

 private:
  QLineEdit* Field(const char* name);

  std::int32_t shownUserId_ = 0;
  TColorPanel* pnl_Title = nullptr;
  QTabWidget* pg_Info = nullptr;
  QLineEdit *E_UserID = nullptr, *E_NickName = nullptr, *E_Idiograph = nullptr, *E_Age = nullptr, *E_Sex = nullptr,
            *E_Province = nullptr, *E_City = nullptr, *E_Country = nullptr, *E_OnineTime = nullptr;
  QLabel *L_UserType = nullptr, *L_UserMoney = nullptr, *Image1 = nullptr;
  QLineEdit *E_RealName = nullptr, *E_BloodType = nullptr, *E_FinishSchool = nullptr, *E_Profession = nullptr,
            *E_HomePage = nullptr;
  QPlainTextEdit* E_Note = nullptr;
  QLineEdit *E_Email = nullptr, *E_Tel = nullptr, *E_Postalcode = nullptr, *E_Address = nullptr;
};

// The hook the contact list calls with a received profile: a profile window
// owned by `owner`, filled and shown (not modal). A second profile of a user
// whose window is still open refills that window rather than opening another;
// with kMaxProfileWindows open, the oldest shows the new profile. A closed
// window frees itself. A new window wears the skin `skin` gives it.
constexpr qsizetype kMaxProfileWindows = 8;
ShowProfileHook MakeShowProfileHook(QString programFolder, ImSkinHook skin = {});

}  // namespace orv::im
