/*
 * The hall window of the chat client. The constructor builds the panels, the tab strip and the
 * network manager; ShowFirst either shows the hall or runs the login dialog. CompleteLogin then
 * routes hall records through the inbox into Dispatch, requests the gift, management and room
 * tables, and logs in to IM. A room entry goes StartRoomEntry → lookup answer → entry answer, or a
 * ticket or password question that starts it again, with Timer_Prepare as a ten-second limit. A
 * successful entry puts a room window into pnlHall and shows tab 5. closeEvent uses
 * CloseLeavesRoom_ to choose between hiding, leaving the room and quitting.
 */
#include "shell/ufrm_hall_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/bchat_cfg.h"
#include "foundation/cfg.h"
#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "im/im_cfg.h"
#include "im/im_net_mng.h"
#include "protocol/hall_net_mng.h"
#include "room/room_rights.h"
#include "shell/hall_links.h"
#include "shell/login_logic.h"
#include "shell/record_inbox.h"
#include "shell/room_save_mng.h"
#include "shell/shell_env.h"
#include "shell/skin_dialogs.h"
#include "shell/tdm.h"
#include "shell/ufrm_change_pass_form.h"
#include "shell/ufrm_login_form.h"
#include "shell/ufrm_set_form.h"
#include "shell/web_view.h"
#include "shell/web_windows.h"
#include "transport/pack_udp_client.h"
#include "wire/record.h"
#include "wire/records/hall.h"
#include "wheel/rotora_parameters.h"

namespace orv::shell {
namespace {

using foundation::BoxIcon;
using foundation::messageBoxes;

// The IM server port, used with the configured IM server address.
constexpr std::uint16_t kImPort = 12001;
// Caption colours of the active and the inactive tabs.
const QColor kActiveCaption(Qt::white);
const QColor kInactiveCaption(45, 150, 200);

void ErrorBox(const QString& text) { messageBoxes().show(QStringLiteral("错误"), text, BoxIcon::Error); }
void InfoBox(const QString& text) { messageBoxes().show(QStringLiteral("提示"), text, BoxIcon::Information); }

// Named frames and buttons; the object names are what the skin and tests find them by.
QFrame* Panel(const char* name, QWidget* parent) {
  auto* f = new QFrame(parent);
  f->setObjectName(QString::fromLatin1(name));
  return f;
}

QPushButton* Button(const char* name, const QString& text, QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(QString::fromLatin1(name));
  return b;
}

}  // namespace

TfrmHallForm::TfrmHallForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("TfrmHallForm"));
  const QString appDir = AppDir();
  // The session state is created first, because the configuration, the manager and the favourites
  // all read it.
  session_ = foundation::TBChatCFG::Create(shellEnv().engine, appDir, shellEnv().dataDir);
  foundation::TCFGPlaces places = shellEnv().places;
  // Empty places from the environment fall back to the program's "Config" and "skin/" folders.
  if (places.configDir.isEmpty()) places.configDir = appDir + QStringLiteral("Config");
  if (places.skinDir.isEmpty()) places.skinDir = appDir + QStringLiteral("skin/");
  cfg_ = std::make_unique<foundation::TCFG>(places);
  roomCmd_ = std::make_unique<room::TRoomCmd>();
  mngCmd_ = std::make_unique<room::TMngCmd>();
  setWindowTitle(cfg_->AppName + QStringLiteral("聊天大厅"));

  BuildWidgets();
  // Disabled until both right tables have arrived (OnRightTable).
  pnlRoomList->setEnabled(false);
  if (dm()) dm()->ApplySkin(this);
  // Tabs are numbered from 1; 1 is the hall tab.
  SetTabActive(1);
  BuildTopBar();

  mng_ = std::make_unique<protocol::THallNetMng>(*cfg_, *session_,
                                                 shellEnv().hallClient ? shellEnv().hallClient() : nullptr);
  // Each record the inbox collects is handed to Dispatch; the receiver is connected only in
  // CompleteLogin.
  inbox_ = new RecordInbox(40960, [this](std::uint32_t, std::uint16_t, const wire::Bytes& r) { Dispatch(r); }, this);

  web_RoomGroup->show();
  List_Room->hide();
  // Favourite rooms are kept in the session's data folder, under "Config/Rooms.dat".
  favorites_ = std::make_unique<TRoomSaveMng>(List_Room, session_->DataDir + QStringLiteral("Config/Rooms.dat"),
                                              foundation::findPathIgnoringCase(appDir + QStringLiteral("skin/img_Rooms.bmp")));
  CloseLeavesRoom_ = 0;
  LoggedIn_ = 0;

  Timer1 = new QTimer(this);
  Timer1->setInterval(200);
  // Fires once, because it stops itself. It maximises the hall and loads both web pages 200 ms
  // after login.
  connect(Timer1, &QTimer::timeout, this, [this] {
    Timer1->stop();
    showMaximized();
    web_RoomList->Navigate(cfg_->HallUrl);
    web_RoomGroup->Navigate(cfg_->GroupUrl);
  });
  Timer_Prepare = new QTimer(this);
  // The limit on a room entry; Entering() reports whether it is still running.
  Timer_Prepare->setInterval(10000);
  connect(Timer_Prepare, &QTimer::timeout, this, &TfrmHallForm::OnPrepareTimeout);
}

TfrmHallForm::~TfrmHallForm() {
  // Order matters: the room window and the IM login go first, then the hall logout. The inbox is
  // stopped and the receiver cleared before the manager is destroyed, so no record reaches a
  // half-destroyed hall.
  if (login_) delete login_;
  FreeRoomWindow();
  if (imMng_) imMng_->SendLogout();
  imMng_.reset();
  if (LoggedIn_) mng_->Logout();
  inbox_->Stop();
  mng_->SetReceiver({});
  mng_.reset();
  favorites_.reset();
  cfg_.reset();  // writes the per-user values back
  session_.reset();
}

void TfrmHallForm::BuildWidgets() {
  resize(1000, 700);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  pnlTop = Panel("pnlTop", this);
  pnlTop->setFixedHeight(34);
  btnHallTop = Button("btnHallTop", QStringLiteral("大厅"), pnlTop);
  btnAgent = Button("btnAgent", QStringLiteral("代理"), pnlTop);
  btnExit = Button("btnExit", QStringLiteral("退出"), pnlTop);
  outer->addWidget(pnlTop);

  pnlTabs = Panel("pnlTabs", this);
  pnlTabs->setFixedHeight(30);
  const QString captions[5] = {QStringLiteral("聊天大厅"), QStringLiteral("我的好友"), QStringLiteral("排行榜"),
                               QStringLiteral("我的房间"), QString()};
  // Five tab labels, 84 pixels apart. The fifth is the room tab, hidden until a room window
  // exists. Clicks reach eventFilter, because the captions let mouse events pass through to the
  // label.
  for (int i = 0; i < 5; ++i) {
    auto* tab = new QLabel(pnlTabs);
    tab->setObjectName(QStringLiteral("tab%1").arg(i + 1));
    tab->setProperty("tag", Tdm::kNoSkinTag);  // pictures of their own
    tab->setGeometry(6 + i * 84, 4, 80, 26);
    tab->setCursor(Qt::PointingHandCursor);
    tab->installEventFilter(this);
    auto* caption = new QLabel(captions[i], tab);
    caption->setObjectName(QStringLiteral("TabCaption%1").arg(i + 1));
    caption->setAlignment(Qt::AlignCenter);
    caption->setGeometry(0, 0, 80, 26);
    caption->setAttribute(Qt::WA_TransparentForMouseEvents);
    tabs_[static_cast<std::size_t>(i)] = tab;
    tabCaptions_[static_cast<std::size_t>(i)] = caption;
  }
  tabs_[4]->hide();
  outer->addWidget(pnlTabs);

  pnlHall = new QWidget(this);
  pnlHall->setObjectName(QStringLiteral("pnlHall"));
  auto* hallLayout = new QHBoxLayout(pnlHall);
  hallLayout->setContentsMargins(4, 4, 4, 4);
  hallLayout->setSpacing(0);
  outer->addWidget(pnlHall, 1);

  pnlIM = Panel("pnlIM", pnlHall);
  pnlIM->setFixedWidth(230);
  auto* imLayout = new QVBoxLayout(pnlIM);
  imLayout->setContentsMargins(0, 0, 0, 0);
  // The user's card.
  auto* card = Panel("pnlUser", pnlIM);
  auto* cardLayout = new QGridLayout(card);
  cardLayout->setContentsMargins(4, 4, 4, 4);
  imgFace = new QLabel(card);
  imgFace->setObjectName(QStringLiteral("imgFace"));
  imgFace->setProperty("tag", Tdm::kNoSkinTag);
  imgFace->setFixedSize(42, 42);
  imgFace->setAlignment(Qt::AlignCenter);
  imgFace->setStyleSheet(QStringLiteral("border: 1px solid #9dbbdc; background: white;"));
  imgUserType = new QLabel(card);
  imgUserType->setObjectName(QStringLiteral("imgUserType"));
  imgUserType->setProperty("tag", Tdm::kNoSkinTag);
  L_UserName = new QLabel(card);
  L_UserName->setObjectName(QStringLiteral("L_UserName"));
  L_UserMoney = new QLabel(card);
  L_UserMoney->setObjectName(QStringLiteral("L_UserMoney"));
  L_UserScore = new QLabel(card);
  L_UserScore->setObjectName(QStringLiteral("L_UserScore"));
  B_ChangeUserInfo = Button("B_ChangeUserInfo", QStringLiteral("个人设置"), card);
  B_ChangePass = Button("B_ChangePass", QStringLiteral("更改密码"), card);
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(imgUserType);
  nameRow->addWidget(L_UserName, 1);
  cardLayout->addWidget(imgFace, 0, 0, 3, 1);
  cardLayout->addLayout(nameRow, 0, 1);
  cardLayout->addWidget(L_UserMoney, 1, 1);
  cardLayout->addWidget(L_UserScore, 2, 1);
  auto* cardButtons = new QHBoxLayout;
  cardButtons->addWidget(B_ChangeUserInfo);
  cardButtons->addWidget(B_ChangePass);
  cardLayout->addLayout(cardButtons, 3, 0, 1, 2);
  imLayout->addWidget(card);

  pnl_Left = Panel("pnl_Left", pnlIM);
  auto* leftLayout = new QVBoxLayout(pnl_Left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  web_RoomGroup = new TWebView(QStringLiteral("web_RoomGroup"), pnl_Left);
  web_RoomGroup->SetFilter([this](const QUrl& url) { return OnGroupLink(url); });
  List_Room = new QListWidget(pnl_Left);
  List_Room->setObjectName(QStringLiteral("List_Room"));
  List_Room->setContextMenuPolicy(Qt::CustomContextMenu);
  // The IM window lives here; until the IM windows exist it is an empty page.
  imWindow_ = new QWidget(pnl_Left);
  imWindow_->setObjectName(QStringLiteral("frmIMMain"));
  imWindow_->hide();
  leftLayout->addWidget(web_RoomGroup, 1);
  leftLayout->addWidget(List_Room, 1);
  leftLayout->addWidget(imWindow_, 1);
  imLayout->addWidget(pnl_Left, 1);
  hallLayout->addWidget(pnlIM);

  pnl_Splite = Panel("pnl_Splite", pnlHall);
  pnl_Splite->setFixedWidth(4);
  hallLayout->addWidget(pnl_Splite);

  pnlRoom = Panel("pnlRoom", pnlHall);
  auto* roomLayout = new QVBoxLayout(pnlRoom);
  roomLayout->setContentsMargins(0, 0, 0, 0);
  pnlRoomList = Panel("pnlRoomList", pnlRoom);
  auto* listLayout = new QVBoxLayout(pnlRoomList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  auto* quick = new QHBoxLayout;
  quick->setContentsMargins(4, 2, 4, 2);
  E_RoomID = new QLineEdit(pnlRoomList);
  E_RoomID->setObjectName(QStringLiteral("E_RoomID"));
  E_RoomID->setPlaceholderText(QStringLiteral("房间号码"));
  E_RoomID->setFixedWidth(110);
  B_QGoRoom = Button("B_QGoRoom", QStringLiteral("进入房间 "), pnlRoomList);
  bttnRefHall = Button("bttnRefHall", QStringLiteral("刷新"), pnlRoomList);
  quick->addWidget(E_RoomID);
  quick->addWidget(B_QGoRoom);
  quick->addStretch();
  quick->addWidget(bttnRefHall);
  listLayout->addLayout(quick);
  web_RoomList = new TWebView(QStringLiteral("web_RoomList"), pnlRoomList);
  web_RoomList->SetFilter([this](const QUrl& url) { return OnRoomListLink(url); });
  listLayout->addWidget(web_RoomList, 1);
  roomLayout->addWidget(pnlRoomList);
  hallLayout->addWidget(pnlRoom, 1);

  // The panel shown while a room is being entered, kept centred.
  pnl_Login = Panel("pnl_Login", this);
  // Placed at the centre of the hall by StartRoomEntry and by every resize.
  pnl_Login->setFrameShape(QFrame::Box);
  auto* entering = new QLabel(QStringLiteral("正在进入房间，请稍候......"), pnl_Login);
  entering->setAlignment(Qt::AlignCenter);
  auto* enteringLayout = new QVBoxLayout(pnl_Login);
  enteringLayout->addWidget(entering);
  pnl_Login->resize(280, 60);
  pnl_Login->hide();

  pop_Room = new QMenu(this);
  pop_Room->setObjectName(QStringLiteral("pop_Room"));
  QAction* N_GoRoom = pop_Room->addAction(QStringLiteral("进入房间"));
  N_GoRoom->setObjectName(QStringLiteral("N_GoRoom"));
  QAction* N_DelRoom = pop_Room->addAction(QStringLiteral("删除收藏"));
  N_DelRoom->setObjectName(QStringLiteral("N_DelRoom"));
  connect(List_Room, &QListWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    // The menu opens only over an item, and acts on the current item.
    if (List_Room->itemAt(at)) pop_Room->popup(List_Room->viewport()->mapToGlobal(at));
  });
  connect(N_GoRoom, &QAction::triggered, this, [this] {
    // The room number is stored in the item's UserRole. Favourites enter with no password and no
    // ticket.
    if (QListWidgetItem* item = List_Room->currentItem()) StartRoomEntry(item->data(Qt::UserRole).toInt(), QString(), 0);
  });
  connect(List_Room, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { StartRoomEntry(item->data(Qt::UserRole).toInt(), QString(), 0); });
  connect(N_DelRoom, &QAction::triggered, this, [this] {
    if (QListWidgetItem* item = List_Room->currentItem()) favorites_->RemoveRoom(item->data(Qt::UserRole).toInt());
  });

  connect(B_QGoRoom, &QPushButton::clicked, this, &TfrmHallForm::QuickEnter);
  connect(E_RoomID, &QLineEdit::returnPressed, this, &TfrmHallForm::QuickEnter);
  connect(bttnRefHall, &QPushButton::clicked, this, [this] { web_RoomList->Reload(); });
  connect(B_ChangeUserInfo, &QPushButton::clicked, this, &TfrmHallForm::ChangeUserInfo);
  connect(B_ChangePass, &QPushButton::clicked, this, &TfrmHallForm::ChangePassword);
  connect(btnHallTop, &QPushButton::clicked, this, [this] { web_RoomList->Navigate(cfg_->HallUrl); });
  connect(btnAgent, &QPushButton::clicked, this, [this] {
    auto* agent = new TfrmViewForm;
    agent->SetAddress(cfg_->AgentUrl);
    agent->show();
  });
  connect(btnExit, &QPushButton::clicked, this, [this] {
    // Setting CloseLeavesRoom_ makes closeEvent leave the room, or ask whether to quit, instead of
    // just hiding.
    CloseLeavesRoom_ = 1;
    close();
  });
}

void TfrmHallForm::BuildTopBar() {
  btnHallTop->move(4, 2);
  // A button with the "orvPicture" property keeps the size of its picture; the others get 64×28.
  if (!btnHallTop->property("orvPicture").toBool()) btnHallTop->resize(64, 28);
  QWidget* last = btnHallTop;
  for (const auto& b : cfg_->HallButtons) {
    // The configured buttons stop at the first empty name; later entries are ignored.
    if (b.Name.isEmpty()) break;
    auto* button = new QPushButton(b.Name, pnlTop);
    button->setObjectName(b.Name);
    // A button whose pictures could not be set gets the plain 64×28 size.
    if (!Tdm::SetButtonPictures(button, b.DefBmp, b.OverBmp, b.DownBmp)) button->resize(64, 28);
    button->move(b.Left, b.Top);
    const QString url = b.Url;
    // The address is copied into the lambda. OpenUrl passes only http and https on.
    connect(button, &QPushButton::clicked, this, [url] { OpenUrl(QUrl(url)); });
    button->show();
    last = button;
  }
  if (!btnAgent->property("orvPicture").toBool()) btnAgent->resize(64, 28);
  if (!btnExit->property("orvPicture").toBool()) btnExit->resize(64, 28);
  // Agent and exit follow the right edge of the last configured button, or of btnHallTop when none
  // is configured.
  btnAgent->move(last->x() + last->width(), 2);
  btnExit->move(btnAgent->x() + btnAgent->width(), 2);
}

void TfrmHallForm::SetTabActive(int tab) {
  // Both pictures are reloaded from the skin folder on every call; a missing file gives an empty
  // pixmap.
  QPixmap active;
  QPixmap inactive;
  const QString skin = AppDir() + QStringLiteral("skin/");
  active.load(foundation::findPathIgnoringCase(skin + QStringLiteral("tab_active.bmp")));
  inactive.load(foundation::findPathIgnoringCase(skin + QStringLiteral("tab_notactive.bmp")));
  for (int i = 0; i < 5; ++i) {
    // `tab` is 1-based, so SetTabActive(5) lights the room tab (index 4).
    const bool on = i + 1 == tab;
    tabs_[static_cast<std::size_t>(i)]->setPixmap(on ? active : inactive);
    tabCaptions_[static_cast<std::size_t>(i)]->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg((on ? kActiveCaption : kInactiveCaption).name()));
  }
}

bool TfrmHallForm::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 5; ++i) {
      if (watched == tabs_[static_cast<std::size_t>(i)]) {
        // A release on tab label i shows tab i+1, and the event is consumed.
        ShowTab(i + 1);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TfrmHallForm::ShowFirst() {
  // A session that already has a key skips the login window.
  if (session_->SessionKey != 0) {
    show();
    return;
  }
  login_ = new TfrmLoginForm(*cfg_, *session_, *mng_, nullptr);
  // The hall deletes the dialog itself in OnLoginFinished, so closing must not delete it.
  login_->setAttribute(Qt::WA_DeleteOnClose, false);
  login_->setWindowModality(Qt::ApplicationModal);
  // Queued, so the dialog is deleted only after its finished signal has returned.
  connect(login_, &QDialog::finished, this, &TfrmHallForm::OnLoginFinished, Qt::QueuedConnection);
  login_->open();
}

void TfrmHallForm::OnLoginFinished(int result) {
  // The login window stops listening as it goes; the hall listens from now on.
  delete login_;
  // A cancelled or failed login ends the program.
  if (result != QDialog::Accepted) {
    QuitApplication();
    return;
  }
  CompleteLogin();
}

void TfrmHallForm::CompleteLogin() {
  // From here on, hall records go through the inbox to Dispatch.
  mng_->SetReceiver(inbox_->Receiver());
  mng_->RequestGiftList();
  mng_->RequestMngTable();
  // The two right tables enable the room list once both have loaded.
  mng_->RequestRoomTable();
  RefreshUser();
  Timer1->start();
  // The IM login; the IM window that will answer it is still a placeholder.
  imCfg_ = std::make_unique<im::TIMCFG>();
  imCfg_->OwnUser.UserID = session_->GetUserId();
  imCfg_->OwnUser.NickName = QString::fromStdString(session_->CurrentUser.Info.nickName);
  imCfg_->ServerIP = cfg_->ImServerIp;
  imCfg_->ServerPort = kImPort;
  // Without an imClient hook a new UDP packet client is created.
  imMng_ = std::make_unique<im::TIMNetMng>(*imCfg_, shellEnv().imClient ? shellEnv().imClient() : transport::CreatePackUdpClient());
  imMng_->SendLogin(session_->GetUserId(), session_->Password);
  LoggedIn_ = 1;
  show();
  emit loggedIn();
}

void TfrmHallForm::RefreshUser() {
  const auto& user = session_->CurrentUser.Info;
  // For example "nick(10001)".
  L_UserName->setText(QStringLiteral("%1(%2)").arg(QString::fromStdString(user.nickName)).arg(user.userId));
  L_UserMoney->setText(QStringLiteral("金币：%1").arg(user.gold));
  L_UserScore->setText(QStringLiteral("积分：%1").arg(user.score));
  // The face picture is "face/<faceIndex>-2.bmp" under the session's program folder; if the file
  // is missing, the previous picture stays.
  const QString face = foundation::findPathIgnoringCase(session_->AppDir + QStringLiteral("face/%1-2.bmp").arg(user.faceIndex));
  if (QFileInfo::exists(face)) imgFace->setPixmap(QPixmap(face));
  QPixmap icon;
  // The user-type icon is set only when the data module exists and has an icon for that type.
  if (dm() && dm()->GetUserTypeIcon(user.userType, icon)) imgUserType->setPixmap(icon);
}

TfrmLoginForm* TfrmHallForm::LoginForm() const { return login_; }
bool TfrmHallForm::RoomListEnabled() const { return pnlRoomList->isEnabled(); }
bool TfrmHallForm::Entering() const { return Timer_Prepare->isActive(); }

void TfrmHallForm::Dispatch(const wire::Bytes& record) {
  // The command is peeked before decoding; commands not listed are ignored.
  switch (wire::peekCmd(wire::view(record))) {
    case wire::RoomLookupAnswer::kCmd: OnRoomLookup(record); break;
    case wire::RoomEntryAnswer::kCmd: OnRoomEntry(record); break;
    case wire::RoomTicketAnswer::kCmd: OnTicket(record); break;
    case wire::UserInfoAnswer::kCmd: OnUserInfo(record); break;
    case wire::ChangePasswordAnswer::kCmd: OnChangePassword(record); break;
    case wire::MngRightTableAnswer::kCmd:
    // Both right tables share one handler, which tells them apart again.
    case wire::RoomRightTableAnswer::kCmd: OnRightTable(record); break;
    case wire::GiftListAnswer::kCmd: OnGiftList(record); break;
    default: break;
  }
}

void TfrmHallForm::QuickEnter() {
  bool ok = false;
  const int id = E_RoomID->text().trimmed().toInt(&ok);
  // Text that is not a number requests room 0.
  StartRoomEntry(ok ? id : 0, QString(), 0);
}

void TfrmHallForm::StartRoomEntry(std::int32_t roomId, const QString& password, std::uint8_t ticket) {
  // The room list stays disabled and the waiting panel shows until an answer or the timeout ends
  // the entry.
  pnlRoomList->setEnabled(false);
  pnl_Login->move((width() - pnl_Login->width()) / 2, (height() - pnl_Login->height()) / 2);
  pnl_Login->raise();
  pnl_Login->show();
  // NoRoomWindow 0 means a room window exists; it is freed before a new entry.
  if (session_->NoRoomWindow == 0) FreeRoomWindow();
  // Cleared so that OnPrepareTimeout can tell a silent server from an answered entry.
  AnswerArrived = 0;
  Timer_Prepare->start();
  // The room, password and ticket are kept for the second step (EnterRoom) and for the password
  // retry.
  PendingRoomId = roomId;
  PendingPassword = password;
  PendingTicket = ticket;
  // CurrentServer is 1-based: 2 picks Servers[1]. A value of 0, or one past the list, leaves
  // ServerIp unchanged.
  if (cfg_->CurrentServer >= 1 && cfg_->CurrentServer <= static_cast<int>(cfg_->Servers.size()))
    cfg_->ServerIp = cfg_->Servers[static_cast<std::size_t>(cfg_->CurrentServer - 1)].Ip;
  mng_->RequestRoom(roomId);
}

void TfrmHallForm::EndEntering() {
  pnlRoomList->setEnabled(true);
  pnl_Login->hide();
  Timer_Prepare->stop();
}

void TfrmHallForm::OnRoomLookup(const wire::Bytes& record) {
  const auto answer = wire::decodeExact<wire::RoomLookupAnswer>(wire::view(record));
  // A lookup that does not decode is dropped, and the entry then ends only by the timeout.
  if (!answer) return;
  if (answer->result != 0) {
    EndEntering();
    InfoBox(QStringLiteral("该房间不存在!"));
    return;
  }
  session_->RoomInfo = answer->room;
  // The room's own server replaces the hall server before entering.
  cfg_->ServerIp = answer->room.serverAddress;
  mng_->EnterRoom(PendingRoomId, PendingPassword, PendingTicket);
}

void TfrmHallForm::OnRoomEntry(const wire::Bytes& record) {
  // From now on a close leaves the room rather than hiding the hall. This is set even when the
  // entry fails.
  CloseLeavesRoom_ = 1;
  EndEntering();
  AnswerArrived = 1;
  const auto answer = wire::decodeExact<wire::RoomEntryAnswer>(wire::view(record));
  if (!answer) {
    // An entry answer of the wrong size or layout is taken as a client of another version.
    ErrorBox(QStringLiteral("版本不匹配，请升级您的客户端程序"));
    return;
  }
  if (answer->result == 0) {
    session_->RoomInfo = answer->room;
    // Without the createRoomWindow hook, or when it returns null, a label naming the room stands
    // in its place.
    QWidget* room = shellEnv().createRoomWindow ? shellEnv().createRoomWindow(pnlHall) : nullptr;
    if (!room) {
      auto* placeholder = new QLabel(QStringLiteral("%1(%2)").arg(QString::fromStdString(answer->room.roomName)).arg(answer->room.roomId), pnlHall);
      placeholder->setAlignment(Qt::AlignCenter);
      room = placeholder;
    }
    // A window with no object name is named "TfrmbMainForm".
    room->setObjectName(room->objectName().isEmpty() ? QStringLiteral("TfrmbMainForm") : room->objectName());
    pnlHall->layout()->addWidget(room);
    roomWindow_ = room;
    // Marks the window as existing, so the next StartRoomEntry frees it first.
    session_->NoRoomWindow = 0;
    ShowRoomTab();
    emit roomWindowCreated(room);
    return;
  }
  if (answer->result == static_cast<std::uint8_t>(wire::RoomEntryResult::PasswordRequired)) {
    QString typed;
    if (skinDialogs().input(this, QStringLiteral("房间密码"), QStringLiteral("请输入房间密码:"), typed, true))
      StartRoomEntry(PendingRoomId, typed, 0);
    return;
  }
  // Any other result gets its own text; a result with no text shows nothing.
  const QString text = RoomEntryFailureText(answer->result);
  if (!text.isEmpty()) ErrorBox(text);
}

void TfrmHallForm::OnTicket(const wire::Bytes& record) {
  const auto answer = wire::decodeExact<wire::RoomTicketAnswer>(wire::view(record));
  if (!answer) return;
  // The ticket question ends the pending entry; accepting restarts it with ticket 1, meaning the
  // fee is agreed.
  EndEntering();
  AnswerArrived = 1;
  if (skinDialogs().confirm(this, QStringLiteral("提示"),
                            QStringLiteral("进入该房间需要支付门票费用[%1]金币，确定进入？").arg(answer->ticketFee)))
    StartRoomEntry(answer->roomId, QString(), 1);
}

void TfrmHallForm::OnPrepareTimeout() {
  Timer_Prepare->stop();
  pnlRoomList->setEnabled(true);
  pnl_Login->hide();
  // The error appears only when neither an entry answer nor a ticket answer arrived in the ten
  // seconds.
  if (AnswerArrived == 0) ErrorBox(QStringLiteral("登陆房间失败，可能服务器正在维护，请稍后重试"));
}

void TfrmHallForm::OnUserInfo(const wire::Bytes& record) {
  const auto answer = wire::decodeExact<wire::UserInfoAnswer>(wire::view(record));
  if (!answer) return;
  if (answer->result != 0) {
    ErrorBox(QStringLiteral("修改个人资料失败"));
    return;
  }
  // The server's copy replaces the user block, so the card shows what was actually saved.
  session_->CurrentUser.Info = answer->user;
  RefreshUser();
  InfoBox(QStringLiteral("修改个人资料成功"));
}

void TfrmHallForm::OnChangePassword(const wire::Bytes& record) {
  const auto answer = wire::decodeExact<wire::ChangePasswordAnswer>(wire::view(record));
  if (!answer) return;
  if (answer->result == 0)
    InfoBox(QStringLiteral("修改密码成功"));
  else
    ErrorBox(QStringLiteral("修改密码失败,可能原始密码错误"));
}

void TfrmHallForm::OnGiftList(const wire::Bytes& record) {
  const auto answer = wire::decode<wire::GiftListAnswer>(wire::view(record));
  if (!answer) return;
  // Slot 0 is never touched. Slots from 1 on are cleared and then filled in order; for example,
  // with 101 slots and 120 gifts, slots 1…100 get the first 100 gifts.
  for (std::size_t i = 1; i < session_->GiftTable.size(); ++i) session_->GiftTable[i] = {};
  const std::size_t n = std::min<std::size_t>(answer->rec.gifts.size(), session_->GiftTable.size() - 1);
  for (std::size_t i = 0; i < n; ++i) session_->GiftTable[i + 1] = answer->rec.gifts[i];
}

void TfrmHallForm::OnRightTable(const wire::Bytes& record) {
  const wire::ByteView bytes = wire::view(record);
  if (wire::peekCmd(bytes) == wire::MngRightTableAnswer::kCmd) {
    const auto answer = wire::decode<wire::MngRightTableAnswer>(bytes);
    if (!answer) return;
    mngCmd_->LoadMngRights(answer->rec.entries);
  } else {
    const auto answer = wire::decode<wire::RoomRightTableAnswer>(bytes);
    if (!answer) return;
    roomCmd_->LoadRoomRights(answer->rec.entries);
  }
  // The room list is enabled only after both tables, in either order.
  if (mngCmd_->Loaded() && roomCmd_->Loaded()) pnlRoomList->setEnabled(true);
}

bool TfrmHallForm::OnGroupLink(const QUrl& url) {
  const GroupLinkCommand command = ParseGroupLink(url.toString(QUrl::FullyEncoded));
  switch (command.kind) {
    // A link with no command returns true; group and game links are handled here and return false.
    case GroupLinkCommand::None: return true;
    // A group link reloads the room list with that group's rooms.
    case GroupLinkCommand::Group: web_RoomList->Navigate(GroupRoomListUrl(cfg_->RoomUrl, command.group)); return false;
    case GroupLinkCommand::Game: StartGame(command.program); return false;
  }
  return false;
}

bool TfrmHallForm::OnRoomListLink(const QUrl& url) {
  const auto command = ParseRoomLink(url.toString(QUrl::FullyEncoded));
  // A link that is not a room link returns true; a room link returns false, and only one with a
  // room number starts an entry.
  if (!command) return true;
  if (command->roomId) StartRoomEntry(*command->roomId, QString(), 0);
  return false;
}

void TfrmHallForm::StartGame(const QString& program) {
  // Only a program of the program folder, named by a plain file name.
  const QString path = GameProgramPath(AppDir(), program);
  // An empty path means the name was refused or no program was found; nothing is started.
  if (path.isEmpty()) return;
  // The user number, password and game server form one parameter text, which is split into
  // arguments again.
  const QString parameters = wheel::RotoraParameterText(session_->CurrentUser.Info.userId, session_->Password, cfg_->GameServerIp);
  StartProgram(path, wheel::SplitCommandLine(parameters), AppDir());
}

void TfrmHallForm::FreeRoomWindow() {
  if (roomWindow_) {
    roomWindow_->hide();
    delete roomWindow_;
  }
  roomWindow_ = nullptr;
  // The flag is set even when there was no window. The session check covers calls without a
  // session.
  if (session_) session_->NoRoomWindow = 1;
  tabs_[4]->hide();
}

void TfrmHallForm::ShowRoomTab() {
  if (!roomWindow_) return;
  SetTabActive(5);
  tabs_[4]->show();
  // The room tab caption is the room name, trimmed and cut to 8 characters.
  tabCaptions_[4]->setText(QString::fromStdString(session_->RoomInfo.roomName).trimmed().left(8));
  // The room view hides every hall panel; ShowTab brings them back.
  pnlTop->hide();
  pnlIM->hide();
  pnlRoom->hide();
  pnl_Splite->hide();
  roomWindow_->show();
  setWindowTitle(QStringLiteral("%1(%2)").arg(QString::fromStdString(session_->RoomInfo.roomName)).arg(session_->GetRoomId()));
}

void TfrmHallForm::ShowTab(int tab) {
  if (tab == 5) {
    ShowRoomTab();
    return;
  }
  if (roomWindow_) roomWindow_->hide();
  pnlTop->show();
  pnlIM->show();
  pnl_Splite->show();
  pnlRoom->show();
  // The room tab stays visible as long as a room window exists.
  tabs_[4]->setVisible(roomWindow_ != nullptr);
  SetTabActive(tab);
  setWindowTitle(cfg_->AppName + QStringLiteral("聊天大厅"));
  switch (tab) {
    case 1:
      web_RoomGroup->show();
      List_Room->hide();
      imWindow_->hide();
      RefreshUser();
      web_RoomList->Navigate(cfg_->HallUrl);
      break;
    case 2:
      web_RoomGroup->hide();
      List_Room->hide();
      imWindow_->show();
      break;
    case 3:
      web_RoomGroup->show();
      // The ranking tab loads its page into the room list view and leaves the left side as it was.
      web_RoomList->Navigate(cfg_->PaihangbangUrl);
      break;
    case 4:
      List_Room->show();
      web_RoomGroup->hide();
      imWindow_->hide();
      RefreshUser();
      break;
    default: break;
  }
}

void TfrmHallForm::LeaveRoomFromHall() {
  if (roomWindow_) roomWindow_->hide();
  ShowTab(1);
  // The width is fixed at 0 before the window is freed.
  if (roomWindow_) roomWindow_->setFixedWidth(0);
  FreeRoomWindow();
}

void TfrmHallForm::ChangeUserInfo() {
  TfrmSetForm dialog(*session_, this);
  dialog.SetUserInfo(session_->CurrentUser.Info);
  // Only an accepted dialog sends its edited copy. The card changes when the server's answer
  // arrives (OnUserInfo).
  if (dialog.exec() == QDialog::Accepted) mng_->SaveUserInfo(dialog.UserInfo());
}

void TfrmHallForm::ChangePassword() {
  TfrmChangePassForm dialog(this);
  if (dialog.exec() == QDialog::Accepted) mng_->ChangePassword(dialog.OldPassword(), dialog.NewPassword());
}

void TfrmHallForm::closeEvent(QCloseEvent* e) {
  // Without the leave flag, closing only hides the hall (or minimises it), and the program keeps
  // running.
  if (CloseLeavesRoom_ == 0) {
    e->ignore();
    // Without a tray icon a hidden hall could not be brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
      hide();
    else
      showMinimized();
    return;
  }
  if (roomWindow_) {
    e->ignore();
    LeaveRoomFromHall();
    // A close while in a room only leaves the room, and the flag is cleared, so the next plain
    // close hides again.
    CloseLeavesRoom_ = 0;
    return;
  }
  if (!skinDialogs().confirm(this, QStringLiteral("提示"), QStringLiteral("确定退出聊天大厅？"))) {
    e->ignore();
    return;
  }
  e->accept();
  // Quitting goes through the environment, which exits rather than closing every window again.
  QuitApplication();
}

void TfrmHallForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Keeps the waiting panel at the centre of the window.
  pnl_Login->move((width() - pnl_Login->width()) / 2, (height() - pnl_Login->height()) / 2);
}

void TfrmHallForm::changeEvent(QEvent* e) {
  // The session check covers events that arrive after the destructor has reset the session.
  if (e->type() == QEvent::WindowStateChange && session_) {
    const bool minimized = isMinimized();
    session_->HallMinimized = minimized ? 1 : 0;
  }
  QWidget::changeEvent(e);
}

}  // namespace orv::shell
