/*
 * Builds the hall's whole widget tree in code and hands every decision to a HallController it
 * creates and owns; the controller calls back through the HallWindowSink overrides
 * (EnteringStarted, RoomAdmitted, AskRoomPassword and the rest). Startup runs ShowFirst, then the
 * modal login, OnLoginFinished and CompleteLogin, which starts Timer1 to maximise the window and
 * load both web views once. Five label tabs switch between the hall panels and the room window,
 * and tab 5 is shown only while roomWindow_ is set. Each room entry, whether from the quick box,
 * the favourites list or a room-list link, goes through StartRoomEntry to the controller. The room
 * list's periodic reload is gated by UpdateRoomListRefresh, which is re-evaluated on show, hide,
 * window-state change and every tab switch.
 */
#include "shell/hall_window.h"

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

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "im/im_controller.h"
#include "im/ui/contact_list_window.h"
#include "protocol/hall_net_mng.h"
#include "room/give_detail.h"
#include "room/ui/gift_detail_window.h"
#include "shell/data_module.h"
#include "shell/favourite_rooms.h"
#include "shell/hall_links.h"
#include "shell/login_window.h"
#include "shell/password_window.h"
#include "shell/settings_window.h"
#include "shell/shell_env.h"
#include "shell/skin_dialogs.h"
#include "shell/web_view.h"
#include "shell/web_windows.h"

namespace orv::shell {
namespace {

// Tab caption colours: SetTabActive writes white into the active tab's caption stylesheet and this
// blue into the others.
const QColor kActiveCaption(Qt::white);
const QColor kInactiveCaption(45, 150, 200);

}  // namespace

TfrmHallForm::TfrmHallForm(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("TfrmHallForm"));
  // Created first because Session(), Config() and HallNetMng() forward to the controller, so every
  // later line that reads them depends on it.
  controller_ = new HallController(*this, this);
  setWindowTitle(Config().AppName + QStringLiteral("聊天大厅"));

  BuildWidgets();
  // The room list stays disabled until RightTablesLoaded or EnteringEnded enables it.
  pnlRoomList->setEnabled(false);
  if (dm()) dm()->ApplySkin(this);
  SetTabActive(1);
  // Runs after ApplySkin: it gives a default size only to buttons whose "orvPicture" property is
  // false, and lays the rest out by their current widths.
  BuildTopBar();

  // Initial state of tab 1: the group tree is shown and the favourites list is hidden.
  web_RoomGroup->show();
  List_Room->hide();
  // The bitmap path is resolved case-insensitively, so the lookup still finds the file when its
  // case on disk differs.
  favorites_ =
      std::make_unique<TRoomSaveMng>(List_Room, Session().DataDir + QStringLiteral("Config/Rooms.dat"),
                                     foundation::findPathIgnoringCase(AppDir() + QStringLiteral("skin/img_Rooms.bmp")));

  // A one-shot delay: CompleteLogin starts it, and the first timeout stops it, maximises the
  // window and loads the hall and group pages 200 ms later.
  Timer1 = new QTimer(this);
  Timer1->setInterval(200);
  connect(Timer1, &QTimer::timeout, this, [this] {
    Timer1->stop();
    showMaximized();
    web_RoomList->Navigate(Config().HallUrl);
    web_RoomGroup->Navigate(Config().GroupUrl);
  });
  Timer_RoomList = new QTimer(this);
  Timer_RoomList->setObjectName(QStringLiteral("Timer_RoomList"));
  // Not started here; only UpdateRoomListRefresh starts and stops it. Each timeout passes 0, so
  // every visible view reloads whatever its age.
  Timer_RoomList->setInterval(kRoomListRefreshMs);
  connect(Timer_RoomList, &QTimer::timeout, this, [this] { ReloadRoomPages(0); });
}

TfrmHallForm::~TfrmHallForm() {
  // login_ is a QPointer, so it already reads null once OnLoginFinished has deleted the login
  // window.
  if (login_) delete login_;
  // FreeRoomWindow writes Session(), which is reached through controller_, so it must run before
  // the controller is deleted below.
  FreeRoomWindow();
  favorites_.reset();
  // The contact list goes before the IM logic it shows.
  delete imWindow_;
  imWindow_ = nullptr;
  // The controller logs out and writes the per-user values back.
  delete controller_;
  controller_ = nullptr;
}

void TfrmHallForm::BuildWidgets() {
  resize(1000, 700);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  pnlTop = foundation::NamedPanel(this, "pnlTop");
  pnlTop->setFixedHeight(34);
  btnHallTop = foundation::NamedButton(pnlTop, "btnHallTop", QStringLiteral("大厅"));
  btnAgent = foundation::NamedButton(pnlTop, "btnAgent", QStringLiteral("代理"));
  btnExit = foundation::NamedButton(pnlTop, "btnExit", QStringLiteral("退出"));
  outer->addWidget(pnlTop);

  pnlTabs = foundation::NamedPanel(this, "pnlTabs");
  pnlTabs->setFixedHeight(30);
  const QString captions[5] = {QStringLiteral("聊天大厅"), QStringLiteral("我的好友"), QStringLiteral("排行榜"),
                               QStringLiteral("我的房间"), QString()};
  // Tabs sit at 84 px steps (x = 6, 90, 174, 258, 342), each 80×26. The caption child ignores the
  // mouse, so clicks land on the tab label, where eventFilter catches the release. The fifth
  // caption is empty until ShowRoomTab writes the room name into it.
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
  // Tab 5 stays hidden until a room window exists.
  tabs_[4]->hide();
  outer->addWidget(pnlTabs);

  pnlHall = new QWidget(this);
  pnlHall->setObjectName(QStringLiteral("pnlHall"));
  auto* hallLayout = new QHBoxLayout(pnlHall);
  hallLayout->setContentsMargins(4, 4, 4, 4);
  hallLayout->setSpacing(0);
  outer->addWidget(pnlHall, 1);

  pnlIM = foundation::NamedPanel(pnlHall, "pnlIM");
  pnlIM->setFixedWidth(230);
  auto* imLayout = new QVBoxLayout(pnlIM);
  imLayout->setContentsMargins(0, 0, 0, 0);
  // The user's card.
  auto* card = foundation::NamedPanel(pnlIM, "pnlUser");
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
  B_ChangeUserInfo = foundation::NamedButton(card, "B_ChangeUserInfo", QStringLiteral("个人设置"));
  B_ChangePass = foundation::NamedButton(card, "B_ChangePass", QStringLiteral("更改密码"));
  auto* nameRow = new QHBoxLayout;
  nameRow->addWidget(imgUserType);
  nameRow->addWidget(L_UserName, 1);
  // The face spans rows 0 to 2 of column 0; the name, gold and score take column 1, and the
  // buttons fill row 3 across both columns.
  cardLayout->addWidget(imgFace, 0, 0, 3, 1);
  cardLayout->addLayout(nameRow, 0, 1);
  cardLayout->addWidget(L_UserMoney, 1, 1);
  cardLayout->addWidget(L_UserScore, 2, 1);
  auto* cardButtons = new QHBoxLayout;
  cardButtons->addWidget(B_ChangeUserInfo);
  cardButtons->addWidget(B_ChangePass);
  // The transaction log of gifts, as "交易记录" of the room's help menu.
  auto* giftDetail = foundation::NamedButton(card, "B_GiftDetail", QStringLiteral("交易记录"));
  cardButtons->addWidget(giftDetail);
  connect(giftDetail, &QPushButton::clicked, this, [this] {
    const auto& user = Session().CurrentUser.Info;
    // Each click creates a new window parented to the hall, so at the latest it is deleted with
    // the hall.
    auto* w = new room::TfrmGiftDetail(room::giveDetail(), static_cast<std::int32_t>(user.userId),
                                       QString::fromStdString(user.nickName), Session().AppDir, this);
    if (dm()) dm()->ApplySkin(w);
    w->show();
  });
  cardLayout->addLayout(cardButtons, 3, 0, 1, 2);
  imLayout->addWidget(card);

  pnl_Left = foundation::NamedPanel(pnlIM, "pnl_Left");
  auto* leftLayout = new QVBoxLayout(pnl_Left);
  leftLayout->setContentsMargins(0, 0, 0, 0);
  web_RoomGroup = new TWebView(QStringLiteral("web_RoomGroup"), pnl_Left);
  // Per the header, the filter returns true to let the navigation proceed and false to cancel it.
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

  pnl_Splite = foundation::NamedPanel(pnlHall, "pnl_Splite");
  pnl_Splite->setFixedWidth(4);
  hallLayout->addWidget(pnl_Splite);

  pnlRoom = foundation::NamedPanel(pnlHall, "pnlRoom");
  auto* roomLayout = new QVBoxLayout(pnlRoom);
  roomLayout->setContentsMargins(0, 0, 0, 0);
  pnlRoomList = foundation::NamedPanel(pnlRoom, "pnlRoomList");
  auto* listLayout = new QVBoxLayout(pnlRoomList);
  listLayout->setContentsMargins(0, 0, 0, 0);
  auto* quick = new QHBoxLayout;
  quick->setContentsMargins(4, 2, 4, 2);
  E_RoomID = new QLineEdit(pnlRoomList);
  E_RoomID->setObjectName(QStringLiteral("E_RoomID"));
  E_RoomID->setPlaceholderText(QStringLiteral("房间号码"));
  E_RoomID->setFixedWidth(110);
  B_QGoRoom = foundation::NamedButton(pnlRoomList, "B_QGoRoom", QStringLiteral("进入房间 "));
  bttnRefHall = foundation::NamedButton(pnlRoomList, "bttnRefHall", QStringLiteral("刷新"));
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
  pnl_Login = foundation::NamedPanel(this, "pnl_Login");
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
    // The menu opens only when the right click lands on an item; the actions then read the room id
    // from the current item's Qt::UserRole data.
    if (List_Room->itemAt(at)) pop_Room->popup(List_Room->viewport()->mapToGlobal(at));
  });
  connect(N_GoRoom, &QAction::triggered, this, [this] {
    // Favourite rooms are entered with no password and a ticket of 0.
    if (QListWidgetItem* item = List_Room->currentItem())
      StartRoomEntry(item->data(Qt::UserRole).toInt(), QString(), 0);
  });
  connect(List_Room, &QListWidget::itemDoubleClicked, this,
          [this](QListWidgetItem* item) { StartRoomEntry(item->data(Qt::UserRole).toInt(), QString(), 0); });
  connect(N_DelRoom, &QAction::triggered, this, [this] {
    if (QListWidgetItem* item = List_Room->currentItem()) favorites_->RemoveRoom(item->data(Qt::UserRole).toInt());
  });

  connect(B_QGoRoom, &QPushButton::clicked, this, &TfrmHallForm::QuickEnter);
  connect(E_RoomID, &QLineEdit::returnPressed, this, &TfrmHallForm::QuickEnter);
  connect(bttnRefHall, &QPushButton::clicked, this, [this] {
    web_RoomList->Reload();
    // Calling start() on a running timer restarts it, so the next automatic reload comes a full
    // period after the manual one. A stopped timer stays stopped because UpdateRoomListRefresh has
    // judged the page off screen.
    if (Timer_RoomList->isActive()) Timer_RoomList->start();  // a full period from now
  });
  connect(B_ChangeUserInfo, &QPushButton::clicked, this, &TfrmHallForm::ChangeUserInfo);
  connect(B_ChangePass, &QPushButton::clicked, this, &TfrmHallForm::ChangePassword);
  connect(btnHallTop, &QPushButton::clicked, this, [this] { web_RoomList->Navigate(Config().HallUrl); });
  connect(btnAgent, &QPushButton::clicked, this, [this] {
    // The window has no parent, so it is not deleted with the hall, and each click opens another
    // one.
    auto* agent = new TfrmViewForm;
    agent->SetAddress(Config().AgentUrl);
    agent->show();
  });
  connect(btnExit, &QPushButton::clicked, this, [this] {
    // With the flag set, closeEvent takes the leave-room or quit branch instead of hiding the
    // hall.
    controller_->SetCloseLeavesRoom(true);
    close();
  });
}

void TfrmHallForm::BuildTopBar() {
  // The hall button is fixed at (4,2). Configured buttons go at their configured coordinates, and
  // Agent and Exit follow the last one placed. For example, a last button at x 200 with width 64
  // puts Agent at 264 and Exit at 264 plus Agent's width; with no configured buttons they follow
  // the hall button at 4 + 64 = 68.
  btnHallTop->move(4, 2);
  if (!btnHallTop->property("orvPicture").toBool()) btnHallTop->resize(64, 28);
  QWidget* last = btnHallTop;
  for (const auto& b : Config().HallButtons) {
    // The first entry with an empty name ends the list, so later entries are ignored.
    if (b.Name.isEmpty()) break;
    auto* button = new QPushButton(b.Name, pnlTop);
    button->setObjectName(b.Name);
    // When no pictures could be set, the button gets the default 64×28 size.
    if (!Tdm::SetButtonPictures(button, b.DefBmp, b.OverBmp, b.DownBmp)) button->resize(64, 28);
    button->move(b.Left, b.Top);
    // The URL is copied into the lambda, so each button opens its own address and the lambda does
    // not capture the window.
    const QString url = b.Url;
    connect(button, &QPushButton::clicked, this, [url] { OpenUrl(QUrl(url)); });
    button->show();
    last = button;
  }
  if (!btnAgent->property("orvPicture").toBool()) btnAgent->resize(64, 28);
  if (!btnExit->property("orvPicture").toBool()) btnExit->resize(64, 28);
  btnAgent->move(last->x() + last->width(), 2);
  btnExit->move(btnAgent->x() + btnAgent->width(), 2);
}

// Tab numbers run from 1 to 5; any other value, such as 0, leaves every tab inactive. The bitmaps
// are reloaded from disk on each call, and a missing file gives a null pixmap and a blank tab.
void TfrmHallForm::SetTabActive(int tab) {
  QPixmap active;
  QPixmap inactive;
  const QString skin = AppDir() + QStringLiteral("skin/");
  active.load(foundation::findPathIgnoringCase(skin + QStringLiteral("tab_active.bmp")));
  inactive.load(foundation::findPathIgnoringCase(skin + QStringLiteral("tab_notactive.bmp")));
  for (int i = 0; i < 5; ++i) {
    const bool on = i + 1 == tab;
    tabs_[static_cast<std::size_t>(i)]->setPixmap(on ? active : inactive);
    tabCaptions_[static_cast<std::size_t>(i)]->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg((on ? kActiveCaption : kInactiveCaption).name()));
  }
}

bool TfrmHallForm::eventFilter(QObject* watched, QEvent* e) {
  // Only a mouse release on one of the five tab labels is consumed and mapped to ShowTab(index +
  // 1); everything else passes through.
  if (e->type() == QEvent::MouseButtonRelease) {
    for (int i = 0; i < 5; ++i) {
      if (watched == tabs_[static_cast<std::size_t>(i)]) {
        ShowTab(i + 1);
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TfrmHallForm::ShowFirst() {
  // A nonzero session key means a session already exists, so the login window is skipped.
  if (Session().SessionKey != 0) {
    show();
    return;
  }
  // The login window has no parent and is application-modal; open() returns at once. With
  // WA_DeleteOnClose off it survives until OnLoginFinished deletes it. The queued connection runs
  // that deletion after the dialog's own finished emission has returned.
  login_ = new TfrmLoginForm(Config(), Session(), HallNetMng(), nullptr);
  login_->setAttribute(Qt::WA_DeleteOnClose, false);
  login_->setWindowModality(Qt::ApplicationModal);
  connect(login_, &QDialog::finished, this, &TfrmHallForm::OnLoginFinished, Qt::QueuedConnection);
  login_->open();
}

void TfrmHallForm::OnLoginFinished(int result) {
  // The login window stops listening as it goes; the hall listens from now on.
  delete login_;
  if (result != QDialog::Accepted) {
    // Any result other than Accepted ends the program.
    QuitApplication();
    return;
  }
  CompleteLogin();
}

void TfrmHallForm::CompleteLogin() {
  // The controller goes first; CreateImWindow below needs controller_->Im() and leaves the empty
  // page in place while that returns null.
  controller_->CompleteLogin();
  // The transaction log of the user who logged in, until the program ends.
  room::setGiveDetail(std::make_unique<room::TGiveDetail>(Session().GetUserId(), Session().DataDir));
  CreateImWindow();
  RefreshUser();
  // Starts the delayed maximise and the first navigation of both web views.
  Timer1->start();
  show();
  emit loggedIn();
}

void TfrmHallForm::RefreshUser() {
  const auto& user = Session().CurrentUser.Info;
  // The name shows as "nick(id)". The face comes from face/<faceIndex>-2.bmp, so faceIndex 7 gives
  // face/7-2.bmp, and the previous picture stays when the file is missing.
  L_UserName->setText(QStringLiteral("%1(%2)").arg(QString::fromStdString(user.nickName)).arg(user.userId));
  L_UserMoney->setText(QStringLiteral("金币：%1").arg(user.gold));
  L_UserScore->setText(QStringLiteral("积分：%1").arg(user.score));
  const QString face =
      foundation::findPathIgnoringCase(Session().AppDir + QStringLiteral("face/%1-2.bmp").arg(user.faceIndex));
  if (QFileInfo::exists(face)) imgFace->setPixmap(QPixmap(face));
  QPixmap icon;
  if (dm() && dm()->GetUserTypeIcon(user.userType, icon)) imgUserType->setPixmap(icon);
}

TfrmLoginForm* TfrmHallForm::LoginForm() const { return login_; }

void TfrmHallForm::CreateImWindow() {
  im::ImController* im = controller_->Im();
  // Returns early without an IM controller, or when the swap has already happened (qobject_cast
  // succeeds only on the real window), so repeated calls do nothing.
  if (!im || qobject_cast<im::TfrmimMainForm*>(imWindow_)) return;
  im::ImChatWindowSetup setup;
  setup.session = &Session();
  setup.cfg = &Config();
  setup.videoFactory = shellEnv().imVideoFactory;
  setup.dialogs.confirm = [](QWidget* parent, const QString& caption, const QString& text) {
    return skinDialogs().confirm(parent, caption, text);
  };
  setup.dialogs.input = [](QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
    return skinDialogs().input(parent, caption, prompt, value, false);
  };
  // The contact list and every chat window it opens wear the hall's skin.
  setup.skin = [](QWidget* window) {
    if (dm()) dm()->ApplySkin(window);
  };
  auto* window = new im::TfrmimMainForm(*im, std::move(setup), pnl_Left);
  window->SetShowProfileHook(shellEnv().imShowProfile);
  // Copies the page's visibility, so a friends tab that is already open shows the contact list at
  // once.
  window->setVisible(imWindow_->isVisible());
  // replaceWidget hands back the layout item, which the caller owns and deletes; the old page
  // widget is then deleted separately.
  delete pnl_Left->layout()->replaceWidget(imWindow_, window);
  delete imWindow_;
  imWindow_ = window;
}

// Returns null while imWindow_ is still the empty page.
im::TfrmimMainForm* TfrmHallForm::ImWindow() const { return qobject_cast<im::TfrmimMainForm*>(imWindow_); }

void TfrmHallForm::AddFriend(std::int32_t userId) {
  if (im::ImController* im = controller_->Im())
    im->AddFriend(userId);
  else
    foundation::ShowInfoBox(QStringLiteral("尚未登录好友服务器，暂时无法添加好友，请稍后重试"));
}
bool TfrmHallForm::RoomListEnabled() const { return pnlRoomList->isEnabled(); }
void TfrmHallForm::QuickEnter() {
  bool ok = false;
  // Surrounding spaces are trimmed, so " 1234 " enters room 1234. Empty or non-numeric text passes
  // room 0 to the controller.
  const int id = E_RoomID->text().trimmed().toInt(&ok);
  StartRoomEntry(ok ? id : 0, QString(), 0);
}

void TfrmHallForm::StartRoomEntry(std::int32_t roomId, const QString& password, std::uint8_t ticket) {
  controller_->StartRoomEntry(roomId, password, ticket);
}

void TfrmHallForm::EnteringStarted() {
  // The list is disabled so no second entry can start, and the panel is centred; for example, a
  // width of 1000 gives x = (1000 - 280) / 2 = 360.
  pnlRoomList->setEnabled(false);
  pnl_Login->move((width() - pnl_Login->width()) / 2, (height() - pnl_Login->height()) / 2);
  pnl_Login->raise();
  pnl_Login->show();
}

void TfrmHallForm::EnteringEnded() {
  pnlRoomList->setEnabled(true);
  pnl_Login->hide();
}

void TfrmHallForm::RightTablesLoaded() { pnlRoomList->setEnabled(true); }

void TfrmHallForm::RoomAdmitted() {
  const auto& roomInfo = Session().RoomInfo;
  // Uses the room window factory when one is set. If it is absent or returns null, a centred label
  // showing "name(id)" is used instead.
  QWidget* room = shellEnv().createRoomWindow ? shellEnv().createRoomWindow(pnlHall) : nullptr;
  if (!room) {
    auto* placeholder = new QLabel(
        QStringLiteral("%1(%2)").arg(QString::fromStdString(roomInfo.roomName)).arg(roomInfo.roomId), pnlHall);
    placeholder->setAlignment(Qt::AlignCenter);
    room = placeholder;
  }
  // Gives the window the name TfrmbMainForm only when it has none.
  room->setObjectName(room->objectName().isEmpty() ? QStringLiteral("TfrmbMainForm") : room->objectName());
  // Added to pnlHall's layout beside the hall panels, which ShowRoomTab then hides.
  pnlHall->layout()->addWidget(room);
  roomWindow_ = room;
  ShowRoomTab();
  emit roomWindowCreated(room);
}

bool TfrmHallForm::AskRoomPassword(QString& typed) {
  return skinDialogs().input(this, QStringLiteral("房间密码"), QStringLiteral("请输入房间密码:"), typed, true);
}

bool TfrmHallForm::ConfirmTicket(std::int32_t fee) {
  return skinDialogs().confirm(this, QStringLiteral("提示"),
                               QStringLiteral("进入该房间需要支付门票费用[%1]金币，确定进入？").arg(fee));
}

bool TfrmHallForm::OnGroupLink(const QUrl& url) {
  const GroupLinkCommand command = ParseGroupLink(url.toString(QUrl::FullyEncoded));
  // None lets the page navigate normally. Group points the room list at that group's page, and
  // Game hands the program to the controller; both cancel the click.
  switch (command.kind) {
    case GroupLinkCommand::None: return true;
    case GroupLinkCommand::Group:
      web_RoomList->Navigate(GroupRoomListUrl(Config().RoomUrl, command.group));
      return false;
    case GroupLinkCommand::Game: controller_->StartGame(command.program); return false;
  }
  // Reached only for a kind value not handled in the switch.
  return false;
}

bool TfrmHallForm::OnRoomListLink(const QUrl& url) {
  const auto command = ParseRoomLink(url.toString(QUrl::FullyEncoded));
  // An unrecognised link navigates normally. A recognised command is always cancelled, and a room
  // is entered only when the command carries an id.
  if (!command) return true;
  if (command->roomId) StartRoomEntry(*command->roomId, QString(), 0);
  return false;
}

void TfrmHallForm::FreeRoomWindow() {
  // roomWindow_ is a QPointer, so a room window that was deleted elsewhere reads null here.
  if (roomWindow_) {
    roomWindow_->hide();
    delete roomWindow_;
  }
  roomWindow_ = nullptr;
  // The session flag is set and tab 5 is hidden even when there was no room window.
  Session().NoRoomWindow = 1;
  tabs_[4]->hide();
}

void TfrmHallForm::ShowRoomTab() {
  // Does nothing without a room window.
  if (!roomWindow_) return;
  SetTabActive(5);
  tabs_[4]->show();
  // The caption is the trimmed room name, cut to its first 8 characters.
  tabCaptions_[4]->setText(QString::fromStdString(Session().RoomInfo.roomName).trimmed().left(8));
  // Every hall panel, including the top bar, is hidden so the room window has the space to itself.
  pnlTop->hide();
  pnlIM->hide();
  pnlRoom->hide();
  pnl_Splite->hide();
  roomWindow_->show();
  // The room list is now hidden, so this stops its timer.
  UpdateRoomListRefresh();
  setWindowTitle(
      QStringLiteral("%1(%2)").arg(QString::fromStdString(Session().RoomInfo.roomName)).arg(Session().GetRoomId()));
}

void TfrmHallForm::ShowTab(int tab) {
  if (tab == 5) {
    ShowRoomTab();
    return;
  }
  // Tabs 1 to 4 restore the hall panels. Tab 5 stays visible while a room exists, so the user can
  // switch back to it.
  if (roomWindow_) roomWindow_->hide();
  pnlTop->show();
  pnlIM->show();
  pnl_Splite->show();
  pnlRoom->show();
  tabs_[4]->setVisible(roomWindow_ != nullptr);
  SetTabActive(tab);
  setWindowTitle(Config().AppName + QStringLiteral("聊天大厅"));
  switch (tab) {
    case 1:
      web_RoomGroup->show();
      List_Room->hide();
      imWindow_->hide();
      RefreshUser();
      web_RoomList->Navigate(Config().HallUrl);
      break;
    case 2:
      web_RoomGroup->hide();
      List_Room->hide();
      imWindow_->show();
      break;
    case 3:
      web_RoomGroup->show();
      web_RoomList->Navigate(Config().PaihangbangUrl);
      break;
    case 4:
      List_Room->show();
      web_RoomGroup->hide();
      imWindow_->hide();
      RefreshUser();
      break;
    default: break;
  }
  // Leaving the room tab can restart the timer here and reload a page that is older than the
  // period.
  UpdateRoomListRefresh();
}

void TfrmHallForm::LeaveRoomFromHall() {
  if (roomWindow_) roomWindow_->hide();
  // Shows tab 1 before freeing the room, so the hall is back on screen when the room window goes.
  ShowTab(1);
  if (roomWindow_) roomWindow_->setFixedWidth(0);
  FreeRoomWindow();
}

void TfrmHallForm::ChangeUserInfo() {
  TfrmSetForm dialog(Session(), this);
  dialog.SetUserInfo(Session().CurrentUser.Info);
  // The dialog lives on the stack and runs modally; only an accepted dialog sends the change.
  if (dialog.exec() == QDialog::Accepted) controller_->SaveUserInfo(dialog.UserInfo());
}

void TfrmHallForm::ChangePassword() {
  TfrmChangePassForm dialog(this);
  if (dialog.exec() == QDialog::Accepted) controller_->ChangePassword(dialog.OldPassword(), dialog.NewPassword());
}

void TfrmHallForm::closeEvent(QCloseEvent* e) {
  // Closing from the title bar with the flag off keeps the program running, either hidden in the
  // tray or minimised.
  if (!controller_->CloseLeavesRoom()) {
    e->ignore();
    // Without a tray icon a hidden hall could not be brought back.
    if (QSystemTrayIcon::isSystemTrayAvailable())
      hide();
    else
      showMinimized();
    return;
  }
  // With a room open, the close only leaves the room. The flag is reset, so the next title-bar
  // close hides the hall again. Two Exit clicks are needed to quit from a room.
  if (roomWindow_) {
    e->ignore();
    LeaveRoomFromHall();
    controller_->SetCloseLeavesRoom(false);
    return;
  }
  // With no room open, the program quits only if the user confirms.
  if (!skinDialogs().confirm(this, QStringLiteral("提示"), QStringLiteral("确定退出聊天大厅？"))) {
    e->ignore();
    return;
  }
  e->accept();
  QuitApplication();
}

void TfrmHallForm::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // Keeps the entering panel centred whenever the window is resized.
  pnl_Login->move((width() - pnl_Login->width()) / 2, (height() - pnl_Login->height()) / 2);
}

void TfrmHallForm::changeEvent(QEvent* e) {
  // Session() is reached through controller_, so nothing is done while the controller is null.
  if (e->type() == QEvent::WindowStateChange && controller_) {
    Session().HallMinimized = isMinimized();
    UpdateRoomListRefresh();
  }
  QWidget::changeEvent(e);
}

void TfrmHallForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // Showing or hiding the window re-evaluates whether the room list's timer should run.
  UpdateRoomListRefresh();
}

void TfrmHallForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  UpdateRoomListRefresh();
}

void TfrmHallForm::UpdateRoomListRefresh() {
  // The page's counts change only by a reload: one a minute while the user
  // can see them, none while he cannot (the client stays idle).
  if (!Timer_RoomList) return;
  // The timer runs only when the user is logged in, the window is shown and not minimised, and the
  // room list is visible; it is hidden on the room tab.
  const bool onScreen =
      controller_ && controller_->LoggedIn() && isVisible() && !isMinimized() && web_RoomList->isVisible();
  if (!onScreen) {
    Timer_RoomList->stop();
    return;
  }
  // A running timer keeps its current period.
  if (Timer_RoomList->isActive()) return;
  // When the page comes back on screen, only a page at least a full period old is reloaded. A page
  // loaded 90 s ago reloads at once; one loaded 20 s ago waits for the timer.
  ReloadRoomPages(kRoomListRefreshMs);
  Timer_RoomList->start();
}

void TfrmHallForm::ReloadRoomPages(qint64 olderThanMs) {
  // The group tree on the left counts each group's users too.
  for (TWebView* view : {web_RoomList, web_RoomGroup})
    if (view->isVisible() && view->SinceLoad() >= olderThanMs) view->Reload();
}

}  // namespace orv::shell
