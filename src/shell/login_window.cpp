/*
 * Builds the login dialog over a background picture, probes every configured server as it opens,
 * and picks one from those that answer before any login can be sent. Records from the hall manager
 * reach Dispatch through the inbox, which routes probe, login and registration answers to their
 * handlers. Three timers drive the search: Timer3 counts down in the state label each second,
 * Timer2 makes an early check after 4 seconds and Timer1 a final one after 10. The first
 * successful ChooseServer stops all three and enables the buttons; a successful login answer fills
 * the session, updates the saved ids and password settings, and accepts the dialog.
 */
#include "shell/login_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "foundation/configuration.h"
#include "foundation/message_boxes.h"
#include "foundation/record_inbox.h"
#include "foundation/session_state.h"
#include "protocol/hall_net_mng.h"
#include "shell/data_module.h"
#include "shell/login_logic.h"
#include "shell/page_address_box.h"
#include "shell/registration_window.h"
#include "shell/shell_env.h"
#include "wire/record.h"
#include "wire/records/hall.h"

namespace orv::shell {
namespace {

using foundation::ShowErrorBox;
using foundation::ShowInfoBox;

// The state label shows this text followed by the countdown number.
const QString kSearching = QStringLiteral("请稍侯，正在搜索可用的服务器... ");
const QString kEnterAccount = QStringLiteral("请输入您的帐号和密码");

// The anchor makes the label emit linkActivated on a click; the handlers connected to that signal
// ignore the "#" target.
QLabel* LinkLabel(const QString& name, const QString& text, QWidget* parent) {
  auto* label = new QLabel(QStringLiteral("<a href=\"#\" style=\"color:#1f5fa8\">%1</a>").arg(text), parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::RichText);
  label->setCursor(Qt::PointingHandCursor);
  return label;
}

}  // namespace

TfrmLoginForm::TfrmLoginForm(foundation::TCFG& cfg, foundation::TBChatCFG& session, protocol::THallNetMng& mng,
                             QWidget* parent)
    : QDialog(parent), cfg_(cfg), session_(session), mng_(mng) {
  setObjectName(QStringLiteral("TfrmLoginForm"));
  setWindowTitle(QStringLiteral("登陆"));
  // Each record taken from the inbox goes to Dispatch.
  inbox_ = new foundation::RecordInbox(
      10240, [this](wire::ByteView r) { Dispatch(r); }, this);

  img_Login = new QLabel(this);
  img_Login->setObjectName(QStringLiteral("img_Login"));
  img_Login->move(5, 5);
  img_Login->setProperty("tag", Tdm::kNoSkinTag);  // loaded below, after the skin
  QPixmap background;
  if (dm()) {
    const QString path = dm()->AppDirectory() + QStringLiteral("skin/img_Login.bmp");
    background.load(path);
  }
  // With no data module or no readable file, a plain 400 by 300 fill still gives the layout below
  // its sizes.
  if (background.isNull()) {
    background = QPixmap(400, 300);
    background.fill(QColor(214, 230, 247));
  }
  img_Login->setPixmap(background);
  img_Login->resize(background.size());
  // The client area is the picture plus 10 pixels in width and 15 in height.
  setFixedSize(background.width() + 10, background.height() + 15);

  const int left = 5;
  // Controls start 200 pixels above the picture's bottom but never less than 100 below its top: a
  // 300-pixel picture gives 5 + 100 = 105, a 400-pixel one gives 5 + 200 = 205.
  const int top = 5 + std::max(100, background.height() - 200);
  auto* lblNo = new QLabel(QStringLiteral("帐  号："), this);
  lblNo->setGeometry(left + 40, top + 6, 60, 22);
  E_No = new QComboBox(this);
  E_No->setObjectName(QStringLiteral("E_No"));
  E_No->setEditable(true);
  E_No->setGeometry(left + 100, top + 4, 170, 24);
  btnRegNo = new QPushButton(QStringLiteral("申请号码"), this);
  btnRegNo->setObjectName(QStringLiteral("btnRegNo"));
  btnRegNo->setGeometry(left + 280, top + 4, 80, 24);

  auto* lblPass = new QLabel(QStringLiteral("密  码："), this);
  lblPass->setGeometry(left + 40, top + 40, 60, 22);
  E_PassWord = new QLineEdit(this);
  E_PassWord->setObjectName(QStringLiteral("E_PassWord"));
  E_PassWord->setEchoMode(QLineEdit::Password);
  E_PassWord->setMaxLength(16);
  E_PassWord->setGeometry(left + 100, top + 38, 170, 24);
  HotLable1 = LinkLabel(QStringLiteral("HotLable1"), QStringLiteral("忘记密码"), this);
  HotLable1->setGeometry(left + 282, top + 40, 80, 22);

  C_SavePassword = new QCheckBox(QStringLiteral("记住密码"), this);
  C_SavePassword->setObjectName(QStringLiteral("C_SavePassword"));
  C_SavePassword->setGeometry(left + 100, top + 70, 100, 22);
  L_ClearLog = LinkLabel(QStringLiteral("L_ClearLog"), QStringLiteral("清除记录"), this);
  L_ClearLog->setGeometry(left + 210, top + 70, 70, 22);
  L_Reg = LinkLabel(QStringLiteral("L_Reg"), QStringLiteral("注册帐号"), this);
  L_Reg->setGeometry(left + 282, top + 70, 80, 22);
  L_Reg->hide();

  L_State = new QLabel(this);
  L_State->setObjectName(QStringLiteral("L_State"));
  L_State->setGeometry(left + 20, top + 100, background.width() - 40, 22);

  btnLogin = new QPushButton(QStringLiteral("登陆"), this);
  btnLogin->setObjectName(QStringLiteral("btnLogin"));
  btnGuest = new QPushButton(QStringLiteral("游客登陆"), this);
  btnGuest->setObjectName(QStringLiteral("btnGuest"));
  btnCancel = new QPushButton(QStringLiteral("关闭"), this);
  btnCancel->setObjectName(QStringLiteral("btnCancel"));
  const int buttonsTop = top + 140;
  btnLogin->setGeometry(left + 60, buttonsTop, 80, 28);
  btnGuest->setGeometry(left + 160, buttonsTop, 80, 28);
  btnCancel->setGeometry(left + 260, buttonsTop, 80, 28);
  // These stay disabled until OnSearchTimer finds a server, so no request goes out before one is
  // chosen.
  btnLogin->setEnabled(false);
  btnGuest->setEnabled(false);
  btnRegNo->setEnabled(false);

  for (QLabel* l : {lblNo, lblPass}) l->setStyleSheet(QStringLiteral("color: #1d2b3a;"));
  if (dm()) dm()->ApplySkin(this);

  Timer1 = new QTimer(this);
  Timer1->setObjectName(QStringLiteral("Timer1"));
  Timer1->setInterval(10000);
  Timer2 = new QTimer(this);
  Timer2->setObjectName(QStringLiteral("Timer2"));
  Timer2->setInterval(4000);
  Timer3 = new QTimer(this);
  Timer3->setObjectName(QStringLiteral("Timer3"));
  Timer3->setInterval(1000);
  // Timer1 is the final check and Timer2 the early one; both share OnSearchTimer.
  connect(Timer1, &QTimer::timeout, this, [this] { OnSearchTimer(true); });
  connect(Timer2, &QTimer::timeout, this, [this] { OnSearchTimer(false); });
  connect(Timer3, &QTimer::timeout, this, &TfrmLoginForm::OnCountdown);

  connect(btnLogin, &QPushButton::clicked, this, &TfrmLoginForm::Login);
  connect(btnGuest, &QPushButton::clicked, this, &TfrmLoginForm::GuestLogin);
  connect(btnRegNo, &QPushButton::clicked, this, &TfrmLoginForm::Register);
  connect(L_Reg, &QLabel::linkActivated, this, &TfrmLoginForm::Register);
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(HotLable1, &QLabel::linkActivated, this,
          [this] { OpenPageOrShowAddress(QStringLiteral("找回密码"), cfg_.GetLoginPwdUrl, this); });
  connect(L_ClearLog, &QLabel::linkActivated, this, &TfrmLoginForm::ClearLog);
  connect(E_PassWord, &QLineEdit::returnPressed, this, &TfrmLoginForm::Login);
  // Enter in the id field moves on to the password, and Enter there logs in.
  connect(E_No->lineEdit(), &QLineEdit::returnPressed, this, [this] { E_PassWord->setFocus(); });

  // Receive through the hall manager.
  mng_.SetReceiver(inbox_->MakeReceiver());
  // The label starts at 4 while Countdown starts at 3, so the ticks show 3, 2, 1 and 0.
  L_State->setText(kSearching + QStringLiteral("4"));
  Countdown = 3;

  // SavedUserIds keeps only positive ids; the first saved id becomes the edit text.
  const QStringList ids = SavedUserIds(cfg_.LastLoginUserIds);
  E_No->addItems(ids);
  if (!ids.isEmpty()) E_No->setEditText(ids.first());
  C_SavePassword->setChecked(cfg_.SavePassWord);
  if (cfg_.SavePassWord) E_PassWord->setText(cfg_.LastPassword);

  // Each non-empty configured entry is probed; answers come back as ProbeAnswer records that fill
  // AnsweredServers.
  for (const auto& entry : cfg_.Servers)
    if (!entry.isEmpty()) mng_.ProbeServer(entry.Ip);
  Timer1->start();
  Timer2->start();
  Timer3->start();
}

// Timers stop first so no search check runs during destruction; the inbox is stopped, and the
// manager's receiver is replaced by an empty one so it no longer calls into this window's inbox.
TfrmLoginForm::~TfrmLoginForm() {
  StopTimers();
  inbox_->Stop();
  mng_.SetReceiver({});
}

void TfrmLoginForm::StopTimers() {
  Timer1->stop();
  Timer2->stop();
  Timer3->stop();
}

// Routed by the record's command; any other command is dropped.
void TfrmLoginForm::Dispatch(wire::ByteView record) {
  switch (wire::peekCmd(record)) {
    case wire::ProbeAnswer::kCmd: OnProbeAnswer(inbox_->CurrentAddress(), record); break;
    case wire::LoginAnswer::kCmd: OnLoginAnswer(record); break;
    case wire::RegisterAnswer::kCmd: OnRegisterAnswer(record); break;
    default: break;
  }
}

// Once a server is chosen (ServerId non-zero), later answers are ignored so the choice cannot
// shift. The address is the sender of the record the inbox is handing on, and RecordProbeAnswer's
// false result for an unknown sender or a full table is not checked.
void TfrmLoginForm::OnProbeAnswer(std::uint32_t address, wire::ByteView record) {
  if (session_.ServerId != 0) return;
  const auto answer = wire::decode<wire::ProbeAnswer>(record);
  if (!answer) return;
  RecordProbeAnswer(cfg_.Servers, cfg_.AnsweredServers, address, answer->rec.serverId, answer->rec.hallPort,
                    answer->rec.auxPort);
}

// Shows the value, then decrements: starting from 3 the label reads 3, 2, 1, 0 over four ticks,
// and the timer stops on the tick that shows 0, leaving Countdown at -1.
void TfrmLoginForm::OnCountdown() {
  L_State->setText(kSearching + QString::number(Countdown));
  if (Countdown == 0) Timer3->stop();
  Countdown -= 1;
}

// The slot is picked from the current second: with three answered servers and second 47, position
// 7 mod 3 = 1 chooses the second answered entry. Setting the session's ServerId is what Login,
// GuestLogin and OnProbeAnswer check.
bool TfrmLoginForm::ChooseServer() {
  const auto slotIndex = ChooseAnsweredSlot(cfg_.AnsweredServers, CurrentSecond());
  if (!slotIndex) return false;
  const auto& slot = cfg_.AnsweredServers[static_cast<std::size_t>(*slotIndex)];
  cfg_.CurrentServer = slot.ServerIndex;
  session_.ServerId = slot.ServerId;
  session_.HallPort = slot.HallPort;
  session_.AuxPort = slot.AuxPort;
  return true;
}

// Success on either timer enables the buttons and ends the search. An early failure stops only
// Timer2, leaving Timer1 and the countdown running; the final failure stops everything and leaves
// the buttons disabled, so the dialog can only be closed.
void TfrmLoginForm::OnSearchTimer(bool final) {
  if (ChooseServer()) {
    cfg_.SelectServer(cfg_.CurrentServer);
    StopTimers();
    btnGuest->setEnabled(true);
    btnLogin->setEnabled(true);
    btnRegNo->setEnabled(true);
    L_State->setText(kEnterAccount);
    return;
  }
  if (!final) {
    Timer2->stop();
    return;
  }
  StopTimers();
  L_State->setText(QStringLiteral("无法登陆,所有的服务器都连接失败!"));
  ShowInfoBox(QStringLiteral("搜索服务器失败，请检查网络是否已连接或者询问服务商服务是否已关闭!"));
}

// Refuses to send without a chosen server. The parsed id is given to the session before it is
// checked, so a bad id still sets the session's id to 0.
void TfrmLoginForm::Login() {
  if (session_.ServerId == 0) {
    ShowErrorBox(QStringLiteral("连接服务器失败，请检查您的网络"));
    return;
  }
  L_State->setText(QStringLiteral("正在验证您的帐号，请稍候..."));
  const std::int32_t userId = TypedUserId(E_No->currentText());
  session_.SetUserId(userId);
  if (userId == 0) {
    ShowErrorBox(QStringLiteral("格式错误，用户号码由1-10位数字组成"));
    return;
  }
  session_.Password = E_PassWord->text();
  mng_.Login(userId, E_PassWord->text(), session_.HasVideoDevice);
}

// A guest login is sent as user id 0 with an empty password.
void TfrmLoginForm::GuestLogin() {
  if (session_.ServerId == 0) {
    ShowErrorBox(QStringLiteral("连接服务器失败，请检查您的网络"));
    return;
  }
  L_State->setText(QStringLiteral("正在验证您的帐号，请稍候..."));
  mng_.Login(0, QString(), session_.HasVideoDevice);
}

// A record that fails to decode, or does not decode exactly, is reported as a version mismatch.
// Each failed result counts: the first shows two chances left, the second one, and the third
// rejects the dialog.
void TfrmLoginForm::OnLoginAnswer(wire::ByteView record) {
  const auto answer = wire::decode<wire::LoginAnswer>(record);
  if (!answer || !answer->exact) {
    ShowErrorBox(QStringLiteral("版本不匹配，请升级您的客户端程序"));
    return;
  }
  const wire::LoginAnswer& a = answer->rec;
  if (a.result != 0) {
    Failures_ += 1;
    if (Failures_ < 3) {
      L_State->setText(QStringLiteral("验证失败,帐号或者密码错误,您还有%1次机会").arg(3 - Failures_));
      // Results without their own text get only the state label.
      const QString text = LoginFailureText(a.result);
      if (!text.isEmpty()) ShowErrorBox(text);
      return;
    }
    ShowErrorBox(QStringLiteral("你可能忘记了自己的正确密码，请联系管理员重置!"));
    reject();
    return;
  }
  L_State->setText(QStringLiteral("身份验证成功"));
  session_.CurrentUser.Info = a.user;
  session_.ReportBalances(a.user.gold, a.user.score);
  session_.SessionKey = a.sessionKey;
  session_.LoudspeakerPrice = a.loudspeakerPrice;
  session_.DicePrice = a.dicePrice;
  // The offered ids are passed along so UpdatedSavedUserIds can move an already listed id to the
  // front instead of adding it again.
  QStringList listed;
  for (int i = 0; i < E_No->count(); ++i) listed << E_No->itemText(i);
  cfg_.LastLoginUserIds = UpdatedSavedUserIds(cfg_.LastLoginUserIds, listed, E_No->currentText().trimmed());
  cfg_.SavePassWord = C_SavePassword->isChecked();
  // The password is kept whatever the checkbox says; SavePassWord decides at the next opening
  // whether it is filled in.
  cfg_.LastPassword = E_PassWord->text();
  accept();
}

// The password is kept in RegPassword so a successful registration answer can fill the password
// field.
void TfrmLoginForm::Register() {
  TfrmRegForm reg(AppDir() + QStringLiteral("Config/"), this);
  if (reg.exec() != QDialog::Accepted) return;
  RegPassword = reg.Password();
  L_State->setText(QStringLiteral("正在为您申请帐号，请稍等..."));
  mng_.Register(reg.NickName(), RegPassword, reg.Email());
}

// Undecodable answers are ignored. A non-zero new id fills the id and password fields ready for
// login; 0 means the registration failed.
void TfrmLoginForm::OnRegisterAnswer(wire::ByteView record) {
  const auto answer = wire::decode<wire::RegisterAnswer>(record);
  if (!answer) return;
  L_State->setText(kEnterAccount);
  if (answer->rec.newUserId != 0) {
    ShowInfoBox(QStringLiteral("注册帐号成功,您的帐号是%1,请牢记您的帐号和密码").arg(answer->rec.newUserId));
    E_No->setEditText(QString::number(answer->rec.newUserId));
    E_PassWord->setText(RegPassword);
  } else {
    ShowErrorBox(QStringLiteral("注册帐号失败"));
  }
}

// "0" is the value SavedUserIds reads as an empty list.
void TfrmLoginForm::ClearLog() {
  E_No->clear();
  E_No->setEditText(QString());
  cfg_.LastLoginUserIds = QStringLiteral("0");
  // Written at once, not only at exit.
  QSettings settings(cfg_.userSettingsPath(), QSettings::IniFormat);
  settings.setValue(QStringLiteral("lastLoginUserID"), QStringLiteral("0"));
}

}  // namespace orv::shell
