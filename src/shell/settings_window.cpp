/*
 * Personal settings dialog: a tree on the left switches a stacked widget between user information
 * (page 0) and the friend condition (page 1). SetUserInfo fills the fields and keeps a copy in
 * user_; the face picker, a separate top-level window, reports a choice through OnFaceChosen,
 * which updates the picture and user_'s face index. OK writes the nickname into user_ and the
 * friend condition to the session, then accepts.
 */
#include "shell/settings_window.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <cmath>

#include "foundation/deploy_path.h"
#include "foundation/session_state.h"
#include "foundation/text_functions.h"
#include "shell/data_module.h"
#include "shell/face_picker_window.h"

namespace orv::shell {

// The value counts days from the base below, the fraction being the time of day: 1.25 is one day
// and six hours after it.
QString TfrmSetForm::FormatLoginTime(double dayCount) {
  // 0 is the block of a user who never logged in before: nothing to show.
  if (!std::isfinite(dayCount) || dayCount <= 0 || dayCount > 2958465.0) return {};
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  const double whole = std::floor(dayCount);
  // The fraction becomes rounded milliseconds: 0.25 × 86400000 = 21600000, six hours.
  const qint64 ms = static_cast<qint64>(std::llround((dayCount - whole) * 86400000.0));
  return base.addDays(static_cast<qint64>(whole)).addMSecs(ms).toString(QStringLiteral("yy-MM-dd hh:mm:ss"));
}

TfrmSetForm::TfrmSetForm(foundation::TBChatCFG& session, QWidget* parent) : QDialog(parent), session_(session) {
  setObjectName(QStringLiteral("TfrmSetForm"));
  setWindowTitle(QStringLiteral("个人设置"));
  setFixedSize(567, 368);

  pnl_Left = new QTreeWidget(this);
  pnl_Left->setObjectName(QStringLiteral("pnl_Left"));
  pnl_Left->setHeaderHidden(true);
  pnl_Left->setFixedWidth(130);
  auto* personal = new QTreeWidgetItem(pnl_Left, {QStringLiteral("个人资料")});
  // Each item's user data is the page it opens; a group and its child open the same page.
  personal->setData(0, Qt::UserRole, 0);
  (new QTreeWidgetItem(personal, {QStringLiteral("基本资料")}))->setData(0, Qt::UserRole, 0);
  auto* system = new QTreeWidgetItem(pnl_Left, {QStringLiteral("系统配置")});
  system->setData(0, Qt::UserRole, 1);
  (new QTreeWidgetItem(system, {QStringLiteral("基本")}))->setData(0, Qt::UserRole, 1);
  pnl_Left->expandAll();
  connect(pnl_Left, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { ShowPage(item->data(0, Qt::UserRole).toInt()); });

  pg = new QStackedWidget(this);
  pg->setObjectName(QStringLiteral("pg"));
  // Pages are created without a parent; the stacked widget takes them over.
  auto* page0 = new QWidget;
  auto* page1 = new QWidget;
  pg->addWidget(page0);
  pg->addWidget(page1);

  const auto edit = [](const char* name, bool readOnly) {
    auto* e = new QLineEdit;
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(readOnly);
    return e;
  };
  imgMyFace = new QLabel;
  imgMyFace->setObjectName(QStringLiteral("imgMyFace"));
  imgMyFace->setProperty("tag", Tdm::kNoSkinTag);
  imgMyFace->setFixedSize(44, 44);
  imgMyFace->setAlignment(Qt::AlignCenter);
  imgMyFace->setStyleSheet(QStringLiteral("border: 1px solid #7fa8d4; background: white;"));
  E_UserID = edit("E_UserID", true);
  E_NickName = edit("E_NickName", false);
  E_NickName->setMaxLength(32);
  E_UserMoney = edit("E_UserMoney", true);
  E_Score = edit("E_Score", true);
  E_LastLoginIP = edit("E_LastLoginIP", false);
  E_LastLoginTime = edit("E_LastLoginTime", false);
  B_Sel = new QPushButton(QStringLiteral("更改"));
  B_Sel->setObjectName(QStringLiteral("B_Sel"));
  connect(B_Sel, &QPushButton::clicked, this, [this] { OpenFacePicker(); });

  auto* grid = new QGridLayout(page0);
  grid->setVerticalSpacing(10);
  auto* title = new QLabel(QStringLiteral("<b>基本资料</b>"));
  grid->addWidget(title, 0, 0, 1, 3);
  auto* faceRow = new QHBoxLayout;
  faceRow->addWidget(imgMyFace);
  faceRow->addWidget(B_Sel);
  faceRow->addStretch();
  grid->addWidget(new QLabel(QStringLiteral("头像：")), 1, 0);
  grid->addLayout(faceRow, 1, 1);
  // Labels are UTF-8 literals, converted with fromUtf8 below.
  const struct {
    const char* label;
    QLineEdit* edit;
  } rows[] = {{"号码：", E_UserID}, {"昵称：", E_NickName},          {"金币：", E_UserMoney},
              {"积分：", E_Score},  {"最后登陆IP：", E_LastLoginIP}, {"最后登陆时间：", E_LastLoginTime}};
  int r = 2;
  for (const auto& row : rows) {
    grid->addWidget(new QLabel(QString::fromUtf8(row.label)), r, 0, Qt::AlignRight);
    grid->addWidget(row.edit, r, 1);
    ++r;
  }
  grid->setColumnStretch(1, 1);
  // The stretch row after the last field keeps the rows at the top.
  grid->setRowStretch(r, 1);

  c_friends = new QCheckBox(QStringLiteral("不允许任何人加我为好友"));
  c_friends->setObjectName(QStringLiteral("c_friends"));
  auto* page1Layout = new QVBoxLayout(page1);
  page1Layout->addWidget(new QLabel(QStringLiteral("<b>基本</b>")));
  page1Layout->addWidget(c_friends);
  page1Layout->addStretch();

  B_OK = new QPushButton(QStringLiteral("确 定"));
  B_OK->setObjectName(QStringLiteral("B_OK"));
  B_Cancel = new QPushButton(QStringLiteral("取  消"));
  B_Cancel->setObjectName(QStringLiteral("B_Cancel"));
  connect(B_OK, &QPushButton::clicked, this, &TfrmSetForm::OnOk);
  connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);

  auto* body = new QHBoxLayout;
  body->addWidget(pnl_Left);
  body->addWidget(pg, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(B_OK);
  buttons->addWidget(B_Cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body, 1);
  layout->addLayout(buttons);

  ShowPage(0);
  if (dm()) dm()->ApplySkin(this);
  // Only "true", in any case, checks the box; any other stored value leaves it clear.
  c_friends->setChecked(session_.ReadFriendCondition().toLower() == QLatin1String("true"));
}

// The picker is a top-level window not owned by this dialog, so its callback is cleared before
// closing it, keeping a late choice from calling into this destroyed dialog.
TfrmSetForm::~TfrmSetForm() {
  if (picker_) {
    picker_->SetOnChoose({});
    picker_->close();
  }
}

void TfrmSetForm::ShowPage(int page) { pg->setCurrentIndex(page); }

void TfrmSetForm::SetUserInfo(const wire::TChatUserInfo& user) {
  user_ = user;
  E_UserID->setText(QString::number(user.userId));
  E_NickName->setText(QString::fromStdString(user.nickName));
  E_UserMoney->setText(QString::number(user.gold));
  E_Score->setText(QString::number(user.score));
  // An address of 0 is shown as an empty field.
  E_LastLoginIP->setText(user.lastLoginIp == 0 ? QString() : foundation::TBChatCFG::AddressToText(user.lastLoginIp));
  E_LastLoginTime->setText(FormatLoginTime(user.lastLoginTime));
  // Loads the face picture and sets user_'s face index in one step.
  OnFaceChosen(user.faceIndex);
}

void TfrmSetForm::OnFaceChosen(int face) {
  // A missing picture leaves the previous one shown, but the index is still updated.
  const QString path = foundation::findPathIgnoringCase(session_.AppDir + QStringLiteral("face/%1-2.bmp").arg(face));
  if (QFileInfo::exists(path)) imgMyFace->setPixmap(QPixmap(path));
  user_.faceIndex = static_cast<std::uint16_t>(face);
}

TfrmHeaderForm* TfrmSetForm::OpenFacePicker() {
  // Only one picker is open at a time; an earlier one is closed first.
  if (picker_) picker_->close();
  auto* picker = new TfrmHeaderForm(nullptr);
  picker->SetFaceDir(session_.AppDir + QStringLiteral("face/"));
  picker->BuildSheet();
  const QPoint at = B_Sel->mapToGlobal(QPoint(0, B_Sel->height() + 10));
  // Centred horizontally on B_Sel's left edge, 10 pixels below the button.
  picker->move(at.x() - picker->width() / 2, at.y());
  picker->SetOnChoose([this](int face, const QPixmap&, const QString&) { OnFaceChosen(face); });
  picker->show();
  picker_ = picker;
  return picker;
}

void TfrmSetForm::OnOk() {
  // The field allows 32 characters, but only the first 16 are kept, then cut by CutToGbkBytes to a
  // limit of 16.
  user_.nickName = foundation::CutToGbkBytes(E_NickName->text().left(16), 16).toStdString();
  // A condition that cannot be saved does not hold the rest of the settings back.
  (void)session_.WriteFriendCondition(c_friends->isChecked() ? QStringLiteral("true") : QStringLiteral("false"));
  accept();
}

}  // namespace orv::shell
