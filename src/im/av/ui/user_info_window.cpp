/*
 * Builds the read-only profile dialog and fills it. The constructor lays out a gradient title
 * panel, a tab widget with three form pages of read-only line edits and plain labels, and a close
 * button. Fill copies a UserProfileView into those widgets and remembers whose profile is shown.
 * MakeShowProfileHook converts a received notice, then finds or makes a window among the owner's
 * direct children and fills it, so windows are reused by user id and capped in number.
 */
#include "im/av/ui/user_info_window.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/widget_helpers.h"
#include "im/av/ui/color_panel.h"

namespace orv::im {

namespace {

constexpr QSize kFaceSize{64, 64};

// Labels take plain text, so received markup shows as written, and their text can be selected with
// the mouse.
QLabel* PlainLabel(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  l->setTextFormat(Qt::PlainText);
  l->setTextInteractionFlags(Qt::TextSelectableByMouse);
  return l;
}

// Returns the page and hands its form layout back through `form`; the constructor reuses one
// `form` variable, so each addRow goes to the page made last.
QWidget* Page(QTabWidget* tabs, const char* name, const QString& caption, QFormLayout*& form) {
  auto* page = new QWidget(tabs);
  page->setObjectName(QString::fromLatin1(name));
  form = new QFormLayout(page);
  tabs->addTab(page, caption);
  return page;
}

}  // namespace

// A read-only line edit owned by the dialog; the form layout it is added to places it on its page.
QLineEdit* TfrmUserInfoForm::Field(const char* name) {
  auto* e = new QLineEdit(this);
  e->setObjectName(QString::fromLatin1(name));
  e->setReadOnly(true);
  return e;
}

TfrmUserInfoForm::TfrmUserInfoForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmUserInfoForm"));
  setWindowTitle(QStringLiteral("用户资料"));
  // Non-modal, so several profile windows and the chat window can be used at the same time.
  setModal(false);

  pnl_Title = new TColorPanel(this);
  pnl_Title->setObjectName(QStringLiteral("pnl_Title"));
  // The header is 40 px high with a left-to-right gradient, its caption starting at x 72 and y 10,
  // closed by a bottom frame line.
  pnl_Title->setFixedHeight(40);
  pnl_Title->SetGradientStartColor(QColor(19, 44, 124));
  pnl_Title->SetGradientEndColor(QColor(170, 196, 236));
  pnl_Title->SetGradientFillDir(GradientFillDir::fdLeftToRight);
  pnl_Title->SetShadowColor(QColor(8, 16, 48));
  pnl_Title->SetShadowSize(1);
  pnl_Title->SetCaptionPositionX(72);
  pnl_Title->SetCaptionPositionY(10);
  pnl_Title->SetFrameBottomIsDraw(true);
  pnl_Title->SetFrameColor(QColor(19, 44, 124));
  QPalette titlePalette = pnl_Title->palette();
  titlePalette.setColor(QPalette::WindowText, Qt::white);
  pnl_Title->setPalette(titlePalette);
  QFont titleFont = pnl_Title->font();
  titleFont.setPointSize(12);
  titleFont.setBold(true);
  pnl_Title->setFont(titleFont);

  pg_Info = new QTabWidget(this);
  pg_Info->setObjectName(QStringLiteral("pg_Info"));
  QFormLayout* form = nullptr;

  // The three pages in tab order; each Page call switches `form` to the new page.
  Page(pg_Info, "ts_Basic", QStringLiteral("基本资料"), form);
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  // The face picture keeps a fixed 64×64 box whether or not a picture is set.
  Image1->setFixedSize(kFaceSize);
  Image1->setFrameShape(QFrame::StyledPanel);
  form->addRow(QStringLiteral("头像"), Image1);
  form->addRow(QStringLiteral("号码"), E_UserID = Field("E_UserID"));
  form->addRow(QStringLiteral("昵称"), E_NickName = Field("E_NickName"));
  form->addRow(QStringLiteral("个性签名"), E_Idiograph = Field("E_Idiograph"));
  form->addRow(QStringLiteral("年龄"), E_Age = Field("E_Age"));
  form->addRow(QStringLiteral("性别"), E_Sex = Field("E_Sex"));
  form->addRow(QStringLiteral("省份"), E_Province = Field("E_Province"));
  form->addRow(QStringLiteral("城市"), E_City = Field("E_City"));
  form->addRow(QStringLiteral("国家"), E_Country = Field("E_Country"));
  form->addRow(QStringLiteral("用户类型"), L_UserType = PlainLabel("L_UserType", this));
  form->addRow(QStringLiteral("财富"), L_UserMoney = PlainLabel("L_UserMoney", this));
  // The online time field and its unit share one form row.
  auto* online = new QHBoxLayout;
  online->addWidget(E_OnineTime = Field("E_OnineTime"));
  online->addWidget(new QLabel(QStringLiteral("小时"), this));
  form->addRow(QStringLiteral("在线时间"), online);

  Page(pg_Info, "ts_Detail", QStringLiteral("详细资料"), form);
  form->addRow(QStringLiteral("真实姓名"), E_RealName = Field("E_RealName"));
  form->addRow(QStringLiteral("血型"), E_BloodType = Field("E_BloodType"));
  form->addRow(QStringLiteral("毕业学校"), E_FinishSchool = Field("E_FinishSchool"));
  form->addRow(QStringLiteral("职业"), E_Profession = Field("E_Profession"));
  form->addRow(QStringLiteral("个人主页"), E_HomePage = Field("E_HomePage"));
  // The note is the only multi-line field, kept to at most 90 px high.
  E_Note = new QPlainTextEdit(this);
  E_Note->setObjectName(QStringLiteral("E_Note"));
  E_Note->setReadOnly(true);
  E_Note->setMaximumHeight(90);
  form->addRow(QStringLiteral("个人说明"), E_Note);

  Page(pg_Info, "ts_Contact", QStringLiteral("联系方式"), form);
  form->addRow(QStringLiteral("电子邮件"), E_Email = Field("E_Email"));
  form->addRow(QStringLiteral("电话"), E_Tel = Field("E_Tel"));
  form->addRow(QStringLiteral("邮政编码"), E_Postalcode = Field("E_Postalcode"));
  form->addRow(QStringLiteral("地址"), E_Address = Field("E_Address"));

  auto* close = foundation::NamedButton(this, "B_Close", QStringLiteral("关闭"));
  // With autoDefault off, the button does not become the dialog's default, so Enter in a field
  // does not close the window.
  close->setAutoDefault(false);
  connect(close, &QPushButton::clicked, this, &QDialog::close);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(pnl_Title);
  layout->addWidget(pg_Info);
  layout->addWidget(close, 0, Qt::AlignRight);
  resize(360, 430);
}

void TfrmUserInfoForm::Fill(const UserProfileView& v) {
  // The id text came from QString::number, so toInt gets the same number back; MakeShowProfileHook
  // compares it to find this window again.
  shownUserId_ = v.userId.toInt();
  pnl_Title->SetCaption(v.nickName);
  const auto set = [](QLineEdit* e, const QString& text) {
    e->setText(text);
    e->setCursorPosition(0);  // a long text shows its beginning
    // Each refill also clears any tooltip the edit carries.
    e->setToolTip(QString());
  };
  set(E_UserID, v.userId);
  set(E_NickName, v.nickName);
  set(E_Idiograph, v.idiograph);
  set(E_Age, v.age);
  set(E_Sex, v.sex);
  set(E_Province, v.province);
  set(E_City, v.city);
  set(E_Country, v.country);
  set(E_OnineTime, v.onlineHours);
  L_UserType->setText(v.userType);
  L_UserMoney->setText(v.money);
  set(E_RealName, v.realName);
  set(E_BloodType, v.bloodType);
  set(E_FinishSchool, v.school);
  set(E_Profession, v.profession);
  set(E_HomePage, v.homePage);
  // setPlainText keeps the note's line breaks and shows any markup as text.
  E_Note->setPlainText(v.note);
  set(E_Email, v.email);
  set(E_Tel, v.telephone);
  set(E_Postalcode, v.postalCode);
  set(E_Address, v.address);
  QPixmap face;
  if (!v.facePath.isEmpty()) face.load(v.facePath);
  // An empty path or a file that fails to load leaves a null pixmap, which clears the picture; a
  // loaded one is scaled into 64×64 keeping its shape, so 128×96 becomes 64×48.
  Image1->setPixmap(face.isNull() ? QPixmap() : face.scaled(kFaceSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

ShowProfileHook MakeShowProfileHook(QString programFolder, ImSkinHook skin) {
  return [programFolder = std::move(programFolder), skin = std::move(skin)](QWidget* owner,
                                                                            const wire::TIMProfileNotice& profile) {
    // The view is built before any window is looked for, so a reused window and a new one show the
    // same text.
    const UserProfileView view = ToUserProfileView(profile, programFolder);
    TfrmUserInfoForm* window = nullptr;
    if (owner) {
      // Only direct children of `owner` count; with no owner, nothing is reused and no limit
      // applies.
      const auto open = owner->findChildren<TfrmUserInfoForm*>(QString(), Qt::FindDirectChildrenOnly);
      for (auto* w : open) {
        // Every window is checked, so if several show this user, the last one listed is used.
        if (w->ShownUserId() == profile.user.userId) window = w;
      }
      // Profiles come unasked (with friend requests): past the limit the
      // oldest window shows the new one instead of yet another window opening.
      if (!window && open.size() >= kMaxProfileWindows) window = open.front();
    }
    // Only a new window gets WA_DeleteOnClose and the skin; a reused one keeps what it got when it
    // was made.
    if (!window) {
      window = new TfrmUserInfoForm(owner);
      window->setAttribute(Qt::WA_DeleteOnClose);
      if (skin) skin(window);
    }
    // Fill, then show and raise, brings a reused window forward with the new profile.
    window->Fill(view);
    window->show();
    window->raise();
  };
}

}  // namespace orv::im
