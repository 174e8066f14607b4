/*
 * Builds and runs the room window: a room message strip with the user's balances above a
 * three-column splitter holding the mic video windows and gift panel, the chat views with their
 * tools and input box, and the tabbed user lists. The constructor makes the RoomController first,
 * so that BuildWidgets, BuildVideoWindows and the private mic controls can take it by reference.
 * It then binds the list models, the target combo boxes and three timers. Methods such as
 * RoomEntered, UsersChanged, BalancesChanged and FlashRequested push room state into the widgets.
 * The browsers are attached at the first showEvent through BuildViews, and a close or the
 * destructor stops the mics.
 */
#include "room/ui/room_window.h"

#include "room/background_address.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QVBoxLayout>
#include <QWebEngineSettings>

#include "foundation/configuration.h"
#include "foundation/deploy_path.h"
#include "foundation/desktop_attention.h"
#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"
#include "room/auto_reply.h"
#include "room/ui/chat_font_dialog.h"
#include "room/ui/chat_view_page.h"
#include "room/ui/room_extras_bar.h"
#include "room/ui/room_message_label.h"
#include "room/ui/room_settings_window.h"
#include "room/user_menu_rules.h"

namespace orv::room {

namespace {
// Upper bound on a font picked in the font dialog: a choice of 36 points is cut to 28 before it is
// applied and stored.
constexpr int kMaxFontPoints = 28;

}  // namespace

TfrmbMainForm::TfrmbMainForm(foundation::TCFG& cfg, foundation::TBChatCFG& session, const TRoomCmd& roomRights,
                             const TMngCmd& mngRights, protocol::RoomNetParts parts, UserListArt art, QWidget* parent)
    : QWidget(parent), cfg_(cfg), session_(session) {
  setObjectName(QStringLiteral("frmbMainForm"));
  // The controller must exist before BuildWidgets, which passes *room_ to GiftPanel, RoomActionBar
  // and RoomExtrasBar, and before the private mic controls.
  room_ = std::make_unique<RoomController>(cfg, session, roomRights, mngRights, *this, std::move(parts), this);
  room_->Admin().SetSink(this);
  room_->Gifts().SetSink(this);
  // Stays 0 while this window exists; the destructor sets it back to 1.
  session_.NoRoomWindow = 0;
  // The views collect what is appended until their browsers are attached at the first showing.
  for (auto& view : views_) view = std::make_unique<TEwebView>(session_.AppDir, this);
  // BuildWidgets runs first because BuildVideoWindows reads pnl_Video's layout and the tab widget
  // pg, which it creates.
  BuildWidgets();
  BuildVideoWindows(art.videoIdle, art.videoLogo);
  // The private mics' windows line up over the chat column.
  privateMicControls_ = new PrivateMicControls(*room_, *this, *browsers_[2]->parentWidget(), art);
  // Acts on whichever user was selected last, from a list row, a hover or a chat link.
  connect(A_Conn, &QAction::triggered, this,
          [this] { room_->PrivateMics().ConnectPrivateMic(session_.SelectedUserId); });
  // One delegate draws the rows of all three lists. It gets the current user's id to tell that
  // user apart, and art is moved in here, after its other uses above.
  delegate_ = std::make_unique<UserItemDelegate>(room_->Lists().Users, session_.CurrentUser.Info.userId,
                                                 cfg_.UserListFontColors, std::move(art));
  auto& lists = room_->Lists();
  // Each view gets its model from the controller's lists, in the same pairing for users, managers
  // and the mic queue.
  const std::pair<QListView*, UserListModel*> bindings[] = {
      {List_user, &lists.ListUser}, {List_Mng, &lists.ListMng}, {List_Mic, &lists.ListMic}};
  for (auto [view, model] : bindings) {
    view->setModel(model);
    view->setItemDelegate(delegate_.get());
    view->setMouseTracking(true);
    view->setContextMenuPolicy(Qt::CustomContextMenu);
    // A press on a row selects it. Only the right button opens the user menu, through
    // customContextMenuRequested below.
    connect(view, &QListView::pressed, this, [this, view](const QModelIndex& i) { SelectUser(view, i, false, {}); });
    // Hovering alone moves the current row and SelectedUserId, so an action triggered later acts
    // on the last row the pointer passed over.
    connect(view, &QListView::entered, this, [this, view](const QModelIndex& i) {
      view->setCurrentIndex(i);
      session_.SelectedUserId = i.data(UserListModel::kUserIdRole).toInt();
    });
    connect(view, &QWidget::customContextMenuRequested, this, [this, view](const QPoint& pos) {
      // A right-click over empty space gives an invalid index, and SelectUser then does nothing.
      SelectUser(view, view->indexAt(pos), true, view->viewport()->mapToGlobal(pos));
    });
  }
  // Qt emits pressed before clicked, so by the time A_SelByChat runs, SelectedUserId already holds
  // the clicked user and that user becomes the chat target.
  connect(List_user, &QListView::clicked, A_SelByChat, &QAction::trigger);
  // The target combo boxes show the target lists and follow their selection both ways.
  const std::pair<QComboBox*, TargetListModel*> targets[] = {{E_Targert, &lists.ChatTargets},
                                                             {C_Give_T, &lists.GiftTargets}};
  for (auto [box, model] : targets) {
    box->setModel(model);
    // The index check breaks the loop between model and box. setCurrentIndex emits
    // currentIndexChanged, which calls SetSelectedIndex back, and only an index that differs goes
    // through.
    model->onSelectionChanged = [box](int index) {
      if (box->currentIndex() != index) box->setCurrentIndex(index);
    };
    // A user's change in the box becomes the model's selected target.
    connect(box, &QComboBox::currentIndexChanged, this, [model](int index) { model->SetSelectedIndex(index); });
  }
  connect(&Timer_Scroll, &QTimer::timeout, this, &TfrmbMainForm::ScrollRoomMessage);
  // The message scrolls only while it can be seen (see showEvent/hideEvent).
  Timer_Scroll.setInterval(200);
  // Runs only while an animated rank icon is listed (UpdateRankAnimation).
  connect(&Timer_Ani, &QTimer::timeout, this, [this] {
    // The tick only climbs, and % 10 picks frames 0 to 9: tick 23 shows frame 3.
    delegate_->SetFrame(aniTick_++ % 10);
    // Every list draws the rank icons; only those on screen need the new frame.
    for (QListView* list : {List_user, List_Mng, List_Mic})
      if (list->isVisible()) list->viewport()->update();
  });
  // At 600 ms a frame, a full ten-frame cycle takes 6 seconds.
  Timer_Ani.setInterval(600);
  // The animation runs only while a user of the list has an animated rank
  // icon: any change of the list's rows decides again.
  connect(&lists.ListUser, &QAbstractItemModel::rowsInserted, this, &TfrmbMainForm::UpdateRankAnimation);
  connect(&lists.ListUser, &QAbstractItemModel::rowsRemoved, this, &TfrmbMainForm::UpdateRankAnimation);
  connect(&lists.ListUser, &QAbstractItemModel::modelReset, this, &TfrmbMainForm::UpdateRankAnimation);
  // dataChanged also covers a user whose rank changes in place.
  connect(&lists.ListUser, &QAbstractItemModel::dataChanged, this, &TfrmbMainForm::UpdateRankAnimation);
  connect(&Timer1, &QTimer::timeout, this, [this] {
    // Runs while a flash waits for the user to look: once the window is
    // active, or when nothing is flashing, there is nothing left to stop.
    if (window()->isActiveWindow()) {
      session_.FlashPending = 0;
      flashing_ = false;
    }
    // The timer stops as soon as neither this window's flash nor the session's pending flash
    // remains.
    if (!flashing_ && !session_.FlashPending) Timer1.stop();
  });
}

TfrmbMainForm::~TfrmbMainForm() {
  // The timers stop before the controller and widgets they touch are freed.
  Timer_Scroll.stop();
  Timer_Ani.stop();
  // Freed by the hall without being closed (another room entered, back to
  // the hall): the microphones stop as at a close.
  if (!closed_) {
    // After a close, closeEvent has already called ExitRoom, which stops both kinds of mic, so
    // this runs only when no close came first.
    micControls_->StopPublicMics();
    privateMicControls_->CloseAll();
  }
  // The input box's font is the user's chat font from now on.
  cfg_.ChatFont.Name = input_->font().family();
  cfg_.ChatFont.Size = input_->font().pointSize();
  cfg_.ChatFont.setColor(input_->ChatColor());
  // The controller is freed here, while the window's widgets still exist, and before NoRoomWindow
  // says the room window is gone.
  room_.reset();
  session_.NoRoomWindow = 1;
}

void TfrmbMainForm::BuildWidgets() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  pnl_Room = new QWidget(this);
  pnl_Room->setObjectName(QStringLiteral("pnl_Room"));
  outer->addWidget(pnl_Room);
  auto* roomLayout = new QVBoxLayout(pnl_Room);
  roomLayout->setContentsMargins(2, 2, 2, 2);

  // The scrolling room message and the user's balances.
  auto* top = new QHBoxLayout;
  pnl_RoomMsg = new QWidget(pnl_Room);
  pnl_RoomMsg->setObjectName(QStringLiteral("pnl_RoomMsg"));
  // Keeps the strip visible even while the message is empty.
  pnl_RoomMsg->setMinimumHeight(20);
  L_RoomMsg = new RoomMessageLabel(pnl_RoomMsg);
  L_RoomMsg->setObjectName(QStringLiteral("L_RoomMsg"));
  L_RoomMsg->setTextFormat(Qt::PlainText);  // the room message comes from the network
  // Opaque, so that each step of the message repaints the strip alone and not
  // the room and hall behind it.
  L_RoomMsg->setAutoFillBackground(true);
  auto* strip = new QHBoxLayout(pnl_RoomMsg);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->addWidget(L_RoomMsg);
  top->addWidget(pnl_RoomMsg, 1);
  // The message scrolls inside its own panel (which clips it); a gap keeps
  // it visibly apart from the balances.
  top->addSpacing(kRoomMsgGap);
  L_UserMoney = new QLabel(pnl_Room);
  L_UserMoney->setObjectName(QStringLiteral("L_UserMoney"));
  L_Score = new QLabel(pnl_Room);
  L_Score->setObjectName(QStringLiteral("L_Score"));
  auto* goldCaption = new QLabel(QStringLiteral("金币:"), pnl_Room);
  goldCaption->setObjectName(QStringLiteral("L_Gold"));
  top->addWidget(goldCaption);
  top->addWidget(L_UserMoney);
  top->addWidget(new QLabel(QStringLiteral("积分:"), pnl_Room));
  top->addWidget(L_Score);
  roomLayout->addLayout(top);

  // Three columns, left to right: video and gifts, then the chat, then the lists.
  auto* columns = new QSplitter(Qt::Horizontal, pnl_Room);
  roomLayout->addWidget(columns, 1);

  // Left: the public mic windows.
  pnl_Video = new QWidget(columns);
  pnl_Video->setObjectName(QStringLiteral("pnl_Video"));
  auto* videoLayout = new QVBoxLayout(pnl_Video);
  videoLayout->setContentsMargins(0, 0, 0, 0);
  videoLayout->setSpacing(2);
  // The three public mic windows are made in BuildVideoWindows; the stretch keeps them at the top.
  videoLayout->addStretch(1);
  giftPanel_ = new GiftPanel(*room_, cfg_, session_, pnl_Video);
  videoLayout->addWidget(giftPanel_);

  // Middle: the views, the chat tools and the input box.
  auto* middle = new QSplitter(Qt::Vertical, columns);
  // This table fixes the meaning of browsers_ indices: 0 public, 1 private, 2 room message, 3 and
  // 4 the gift runways. BuildViews attaches views_ of the same index to each browser.
  const char* const names[] = {"web_public", "web_Private", "web_RoomMessage", "web_Gift", "web_Gift2"};
  for (int i = 0; i < 5; ++i) {
    // Made without a parent; each is reparented when it is added to the splitter or to
    // RunwayStrips.
    browsers_[static_cast<std::size_t>(i)] = new QWebEngineView;
    browsers_[static_cast<std::size_t>(i)]->setObjectName(QString::fromLatin1(names[i]));
  }
  // The two runway browsers sit in RunwayStrips, which watches the matching views to size them to
  // their notices.
  runways_ = new RunwayStrips(*browsers_[3], *browsers_[4]);
  runways_->Watch(*views_[3], *views_[4]);
  // The vertical splitter's order is the room message view at 0, the runways at 1, public at 2,
  // private at 3 and the input panel at 4.
  middle->addWidget(browsers_[2]);
  middle->addWidget(runways_);
  middle->addWidget(browsers_[0]);
  middle->addWidget(browsers_[1]);
  // The room message view holds 44 to 70 pixels whatever the splitter does.
  browsers_[2]->setMinimumHeight(44);
  browsers_[2]->setMaximumHeight(70);
  pnl_Msg_back = new QWidget;
  pnl_Msg_back->setObjectName(QStringLiteral("pnl_Msg_back"));
  auto* msgLayout = new QVBoxLayout(pnl_Msg_back);
  msgLayout->setContentsMargins(0, 0, 0, 0);
  auto* toolRow = new QHBoxLayout;
  toolRow->addWidget(new QLabel(QStringLiteral("对"), pnl_Msg_back));
  E_Targert = new QComboBox(pnl_Msg_back);
  E_Targert->setObjectName(QStringLiteral("E_Targert"));
  E_Targert->setMinimumWidth(110);
  toolRow->addWidget(E_Targert);
  E_Silent = new QCheckBox(QStringLiteral("悄悄话"), pnl_Msg_back);
  E_Silent->setObjectName(QStringLiteral("E_Silent"));
  toolRow->addWidget(E_Silent);
  btnFont = foundation::NamedButton(pnl_Msg_back, "btnFont", QStringLiteral("字"), QStringLiteral("字体"));
  btnClear = foundation::NamedButton(pnl_Msg_back, "btnClear", QStringLiteral("清屏"));
  btnTools = foundation::NamedButton(pnl_Msg_back, "btnTools", QStringLiteral("工具"), QStringLiteral("工具"));
  // Short captions: narrow buttons leave the room's width to the views and lists.
  B_RoomManager =
      foundation::NamedButton(pnl_Msg_back, "B_RoomManager", QStringLiteral("管理"), QStringLiteral("房间管理"));
  for (QPushButton* b : {btnFont, btnClear, btnTools, B_RoomManager}) b->setFixedWidth(56);
  toolRow->addWidget(btnFont);
  toolRow->addWidget(btnClear);
  toolRow->addWidget(btnTools);
  toolRow->addWidget(B_RoomManager);
  toolRow->addStretch(1);
  toolRow->addWidget(new QLabel(QStringLiteral("礼物给"), pnl_Msg_back));
  C_Give_T = new QComboBox(pnl_Msg_back);
  C_Give_T->setObjectName(QStringLiteral("C_Give_T"));
  C_Give_T->setMinimumWidth(90);
  toolRow->addWidget(C_Give_T);
  msgLayout->addLayout(toolRow);
  // The action bar writes into the room message view and keeps the two balance labels up to date.
  actions_ = new RoomActionBar(*room_, cfg_, *views_[2], *L_UserMoney, *L_Score, pnl_Msg_back);
  msgLayout->addWidget(actions_);
  auto* inputRow = new QHBoxLayout;
  input_ = new TQvRichEdit(pnl_Msg_back);
  input_->setObjectName(QStringLiteral("E_Msg"));
  input_->SetModuleDir(session_.AppDir);
  input_->EmotionDir = session_.AppDir + QStringLiteral("Emotion/");
  input_->setFrameStyle(QFrame::NoFrame);
  input_->SetChatFont(cfg_.ChatFont.font(), cfg_.ChatFont.color());
  input_->setMaximumHeight(70);
  // Emotions, flowers, dice and the exchanges: a row of their own below the action bar.
  extras_ = new RoomExtrasBar(
      *room_, *input_, *E_Silent, [this](std::int32_t gold, std::int32_t score) { ShowBalances(gold, score); },
      actions_->HelpMenu(), pnl_Msg_back);
  // Placed at the index just after the action bar, ahead of the input row added below.
  msgLayout->insertWidget(msgLayout->indexOf(actions_) + 1, extras_);
  inputRow->addWidget(input_, 1);
  SendMsg = foundation::NamedButton(pnl_Msg_back, "SendMsg", QStringLiteral("发送"));
  SendMsg->setMinimumHeight(50);
  inputRow->addWidget(SendMsg);
  msgLayout->addLayout(inputRow);
  middle->addWidget(pnl_Msg_back);
  // Extra height splits 3 : 2 between the public view (index 2) and the private view (index 3).
  middle->setStretchFactor(2, 3);
  middle->setStretchFactor(3, 2);

  // Right: the three lists.
  pg = new QTabWidget(columns);
  pg->setObjectName(QStringLiteral("pg"));
  const char* const listNames[] = {"List_user", "List_Mng", "List_Mic"};
  const char* const tabNames[] = {"tab_User", "tab_Manager", "tab_Mic"};
  // UsersChanged later replaces the user and manager captions; nothing in this file changes the
  // mic tab's caption.
  const QString captions[] = {QStringLiteral("用户(0)"), QStringLiteral("管理(0)"), QStringLiteral("麦序(0)")};
  QListView* lists[3];
  for (int i = 0; i < 3; ++i) {
    auto* tab = new QWidget;
    tab->setObjectName(QString::fromLatin1(tabNames[i]));
    auto* l = new QVBoxLayout(tab);
    l->setContentsMargins(0, 0, 0, 0);
    lists[i] = new QListView(tab);
    lists[i]->setObjectName(QString::fromLatin1(listNames[i]));
    lists[i]->setUniformItemSizes(true);
    l->addWidget(lists[i]);
    pg->addTab(tab, captions[i]);
  }
  // Wide enough for the three tab captions and a name with its id.
  pg->setMinimumWidth(200);
  List_user = lists[0];
  List_Mng = lists[1];
  List_Mic = lists[2];
  // Only the middle column stretches: when the window widens, the chat gets the extra width.
  columns->setStretchFactor(1, 1);
  // Starting widths of 180, 520 and 200 pixels for video, chat and lists.
  columns->setSizes({180, 520, 200});

  // BuildMenus must come before the connections below, which use A_Master_EditRoom, pop_Tools and
  // A_T_D_ViewSilent, all made there.
  BuildMenus();
  connect(SendMsg, &QPushButton::clicked, this, [this] { SendChat(); });
  // The send button and the input box's own send request take the same path.
  connect(input_, &TQvRichEdit::sendRequested, this, [this] { SendChat(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { ClearChatViews(); });
  connect(B_RoomManager, &QPushButton::clicked, this, [this] { A_Master_EditRoom->trigger(); });
  connect(btnTools, &QPushButton::clicked, this, [this] {
    // Visibility is checked again at each opening, so a right granted or taken while in the room
    // shows at the next popup.
    A_T_D_ViewSilent->setVisible(room_->CurrentUserRoomRight(kViewWhispers));
    pop_Tools->popup(QCursor::pos());
  });
  connect(btnFont, &QPushButton::clicked, this, [this] {
    ChatFontDialog dialog(input_->font(), input_->ChatColor(), this);
    if (dialog.exec() != QDialog::Accepted) return;
    QFont f = dialog.SelectedFont();
    // Only the upper bound is enforced; smaller sizes pass as chosen.
    if (f.pointSize() > kMaxFontPoints) f.setPointSize(kMaxFontPoints);
    input_->SetChatFont(f, dialog.SelectedColor());
    // The configuration is written at once, as well as again in the destructor.
    cfg_.ChatFont.Name = f.family();
    cfg_.ChatFont.Size = f.pointSize();
    cfg_.ChatFont.setColor(dialog.SelectedColor());
  });
}

void TfrmbMainForm::BuildVideoWindows(const QPixmap& idle, const QImage& logo) {
  // The local video window first: it holds the camera list the others rely on.
  bChatSenderForm = new TbChatSenderForm(session_.Engine, cfg_.VideoDriveName, this);
  auto* videoLayout = static_cast<QVBoxLayout*>(pnl_Video->layout());
  for (int i = 0; i < 3; ++i) {
    // The public mic windows are numbered 1 to 3; mics_ holds them at indices 0 to 2.
    auto* mic = new TbChatReceiverForm(i + 1, session_.Engine, idle, pnl_Video);
    mic->SetLogo(logo);
    mic->CreateReceiver();
    // Each mic goes in at index i, so the three end up in order above the stretch.
    videoLayout->insertWidget(i, mic, 0, Qt::AlignLeft);
    mics_[static_cast<std::size_t>(i)] = mic;
  }
  // The column is never narrower than one mic window, and the buttons below are fixed to that same
  // width.
  pnl_Video->setMinimumWidth(mics_[0]->width());
  micControls_ = new RoomMicControls(*room_, mics_, *bChatSenderForm, *pg, *this);
  // Final order of the video column: mics at 0 to 2, mic state button at 3, movie button at 4,
  // sound controls at 5, then the stretch and the gift panel.
  videoLayout->insertWidget(3, &micControls_->MicStateButton(), 0, Qt::AlignLeft);
  micControls_->MicStateButton().setFixedWidth(mics_[0]->width());
  frmgMicRcvForm = new TfrmgMicRcvForm(session_.Engine, idle, this);
  frmgMicRcvForm->AttachSession(&session_);
  frmgMicRcvForm->CreateReceiver();
  // The broadcast is heard: its sound is on from the start.
  session_.SetAudioEnabled(true);
  // The broadcast window is created hidden; its controls decide when to show it.
  frmgMicRcvForm->hide();
  broadcastControls_ = new BroadcastMicControls(*room_, *frmgMicRcvForm, *pg, *this);
  videoLayout->insertWidget(4, &broadcastControls_->MovieButton(), 0, Qt::AlignLeft);
  broadcastControls_->MovieButton().setFixedWidth(mics_[0]->width());
  // The sound controls get the same three mics, the broadcast window and the local video window
  // that the other controls use.
  soundControls_ = new RoomSoundControls(session_, mics_, *frmgMicRcvForm, *bChatSenderForm, pnl_Video);
  videoLayout->insertWidget(5, soundControls_, 0, Qt::AlignLeft);
  soundControls_->setFixedWidth(mics_[0]->width());
}

void TfrmbMainForm::BuildMenus() {
  pop_User = new QMenu(this);
  pop_User->setObjectName(QStringLiteral("pop_User"));
  // Adds a named entry to the user menu; the object name lets code look the action up.
  const auto action = [this](const char* name, const QString& text) {
    auto* a = pop_User->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  A_SelByChat = action("A_SelByChat", QStringLiteral("选中聊天对象"));
  A_SelByGive = action("A_SelByGive", QStringLiteral("选中赠送礼物"));
  pop_User->addSeparator();
  A_AddFriend = action("A_AddFriend", QStringLiteral("加为好友"));
  pop_User->addSeparator();
  A_Conn = action("A_Conn", QStringLiteral("连接私麦"));
  pop_User->addSeparator();
  A_Mng_AddMic = action("A_Mng_AddMic", QStringLiteral("邀请主持人上麦"));
  A_Mng_CancelMic = action("A_Mng_CancelMic", QStringLiteral("取消主持"));
  A_Mng_SetTempMng = action("A_Mng_SetTempMng", QStringLiteral("任命临时管理员"));
  A_Mng_unSetTempMng = action("A_Mng_unSetTempMng", QStringLiteral("取消临时管理"));
  pop_User->addSeparator();
  A_Mng_Drop = action("A_Mng_Drop", QStringLiteral("踢出房间"));
  A_Mng_DropWithIP = action("A_Mng_DropWithIP", QStringLiteral("封IP"));
  A_Mng_DropWithNo = action("A_Mng_DropWithNo", QStringLiteral("封号"));
  // Hidden until UpdateUserMenu shows it for a user whose rights allow an account ban.
  A_Mng_DropWithNo->setVisible(false);
  A_View_IP = action("A_View_IP", QStringLiteral("查IP"));
  A_View_Money = action("A_View_Money", QStringLiteral("查金币"));
  N_LookUserMsg = action("N_LookUserMsg", QStringLiteral("查看用户详细资料"));
  pop_User->addSeparator();
  N27 = action("N27", QStringLiteral("隐身"));
  N28 = action("N28", QStringLiteral("现身"));
  N27->setVisible(false);
  N28->setVisible(false);
  // With both hidden, the starting state is "visible": N27 (hide) is enabled and N28 (show) is
  // disabled. SelectUser reveals them only on the user's own row.
  N28->setEnabled(false);

  auto& lists = room_->Lists();
  connect(A_SelByChat, &QAction::triggered, this, [this, &lists] {
    // Choosing oneself does nothing; an id no longer in the user list adds no target either.
    if (lists.IsCurrentUser(session_.SelectedUserId)) return;
    if (const auto* u = lists.Users.FindUser(session_.SelectedUserId))
      lists.ChatTargets.AddTarget(session_.SelectedUserId, QString::fromStdString(u->Info.nickName));
  });
  connect(A_SelByGive, &QAction::triggered, this, [this, &lists] {
    if (lists.IsCurrentUser(session_.SelectedUserId)) return;
    if (const auto* u = lists.Users.FindUser(session_.SelectedUserId))
      lists.GiftTargets.AddTarget(session_.SelectedUserId, QString::fromStdString(u->Info.nickName));
  });
  connect(N_LookUserMsg, &QAction::triggered, this, [this] {
    // SelectedUserId 0 means no user is selected.
    if (session_.SelectedUserId != 0) emit userInfoRequested(session_.SelectedUserId);
  });
  connect(A_AddFriend, &QAction::triggered, this, [this, &lists] {
    if (session_.SelectedUserId != 0 && !lists.IsCurrentUser(session_.SelectedUserId))
      emit addFriendRequested(session_.SelectedUserId);
  });
  // In the window's action list only: no menu item or button triggers it.
  A_CopyNickName = new QAction(QStringLiteral("复制昵称"), this);
  A_CopyNickName->setObjectName(QStringLiteral("A_CopyNickName"));
  addAction(A_CopyNickName);
  connect(A_CopyNickName, &QAction::triggered, this, [this, &lists] {
    if (const auto* u = lists.Users.FindUser(session_.SelectedUserId))
      QApplication::clipboard()->setText(QString::fromStdString(u->Info.nickName));
  });
  connect(A_View_IP, &QAction::triggered, this, &TfrmbMainForm::ViewIp);
  // The management actions act on the selected user; RoomAdmin checks and asks.
  const std::pair<QAction*, ManageAction> manage[] = {{A_Mng_Drop, ManageAction::Kick},
                                                      {A_Mng_DropWithIP, ManageAction::BanIp},
                                                      {A_Mng_DropWithNo, ManageAction::BanAccount},
                                                      {A_Mng_SetTempMng, ManageAction::AppointTempManager},
                                                      {A_Mng_unSetTempMng, ManageAction::DismissTempManager},
                                                      {A_Mng_AddMic, ManageAction::InviteToMic},
                                                      {A_Mng_CancelMic, ManageAction::CancelProgram}};
  for (auto [a, kind] : manage)
    connect(a, &QAction::triggered, this, [this, kind] { room_->Admin().Manage(kind, session_.SelectedUserId); });
  A_Master_EditRoom = new QAction(QStringLiteral("房间管理"), this);
  A_Master_EditRoom->setObjectName(QStringLiteral("A_Master_EditRoom"));
  addAction(A_Master_EditRoom);
  connect(A_Master_EditRoom, &QAction::triggered, this, [this] { OpenRoomSettings(); });
  connect(A_View_Money, &QAction::triggered, this, &TfrmbMainForm::ViewMoney);
  // Each of the pair disables itself and enables the other, so only the opposite state can be
  // chosen next. Hiding also redraws the user's own row in the list.
  connect(N27, &QAction::triggered, this, [this] {
    room_->Net().SetHidden(1);
    N27->setEnabled(false);
    N28->setEnabled(true);
    room_->Lists().ListUser.RefreshListItem(session_.GetUserId());
  });
  connect(N28, &QAction::triggered, this, [this] {
    room_->Net().SetHidden(0);
    N27->setEnabled(true);
    N28->setEnabled(false);
  });

  pop_Tools = new QMenu(this);
  pop_Tools->setObjectName(QStringLiteral("pop_Tools"));
  auto& sw = room_->Switches();
  // Each toggle starts checked from the switch and writes through a pointer into
  // room_->Switches(), so the pointer is valid only as long as room_ lives.
  const auto toggle = [this](const char* name, const QString& text, bool* value) {
    auto* a = pop_Tools->addAction(text);
    a->setObjectName(QString::fromLatin1(name));
    a->setCheckable(true);
    a->setChecked(*value);
    connect(a, &QAction::toggled, this, [value](bool on) { *value = on; });
    return a;
  };
  toggle("A_T_D_PubChat", QStringLiteral("屏蔽公聊"), &sw.hidePublicChat);
  toggle("A_T_D_PrivateChat", QStringLiteral("屏蔽私聊"), &sw.hidePrivateChat);
  toggle("A_T_ScrollScreen", QStringLiteral("自动清屏"), &sw.scrollScreen);
  toggle("A_T_D_InOutMessage", QStringLiteral("屏蔽进出消息"), &sw.hideInOut);
  toggle("A_T_D_GiftInfo", QStringLiteral("屏蔽道具"), &sw.hideGifts);
  // Kept, so that the tools button can show it only with the kViewWhispers right.
  A_T_D_ViewSilent = toggle("A_T_D_ViewSilent", QStringLiteral("查私聊"), &sw.viewWhispers);
}

void TfrmbMainForm::BuildViews() {
  // The style sheet is looked up in the configuration directory whatever the letter case of its
  // file name.
  const QString css = foundation::findPathIgnoringCase(session_.ConfigDir + QStringLiteral("chatForm.css"));
  for (std::size_t i = 0; i < views_.size(); ++i) {
    // Attaching hands each view its browser, into which the content collected since construction
    // goes.
    views_[i]->Attach(browsers_[i]);
    views_[i]->SetStyleSheet(css);
  }
  // The runway strips grow to show their notice whole (RunwayStrips): a
  // scroll bar would only cover it.
  for (std::size_t i : {std::size_t{3}, std::size_t{4}})
    browsers_[i]->settings()->setAttribute(QWebEngineSettings::ShowScrollBars, false);
  // The public and private views: user links and their own menus.
  const char* const menuNames[] = {"pop_pub", "Pop_Private"};
  for (std::size_t i = 0; i < 2; ++i) {
    TEwebView* view = views_[i].get();
    connect(view, &TEwebView::userLinkClicked, this,
            [this](const QString& address) { OnUserLink(address, QCursor::pos()); });
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromLatin1(menuNames[i]));
    menu->addAction(QStringLiteral("全选(&A)"), this, [view] { view->SelectAll(); });
    menu->addAction(QStringLiteral("复制(&C)"), this, [view] { view->CopySelection(); });
    menu->addAction(QStringLiteral("清除内容(&D)"), this, [view] { view->Clear(); });
    // i is captured by value, so each menu opens over its own browser.
    connect(browsers_[i], &QWidget::customContextMenuRequested, menu,
            [menu, i, this](const QPoint& pos) { menu->popup(browsers_[i]->mapToGlobal(pos)); });
  }
  // Set once, so later showings do not attach or connect the views a second time.
  viewsBuilt_ = true;
}

void TfrmbMainForm::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  // After a close, showing the window again does not restart the message.
  if (!closed_) Timer_Scroll.start();
  // Only a flash still waiting needs the check for the window becoming active.
  if (flashing_ || session_.FlashPending) Timer1.start(1000);
  // The browsers are attached at the first showing only, when they are on screen.
  if (!viewsBuilt_) BuildViews();
}

void TfrmbMainForm::hideEvent(QHideEvent* e) {
  QWidget::hideEvent(e);
  Timer_Scroll.stop();  // with the hall's tab in front nobody sees the message move
}

void TfrmbMainForm::closeEvent(QCloseEvent* e) {
  // Set first, so a later showEvent leaves the message still and the destructor does not stop the
  // mics a second time.
  closed_ = true;
  Timer_Scroll.stop();
  // Receiving stops before ExitRoom, so no incoming data reaches a room being left.
  room_->StopReceiving();
  ExitRoom();
  e->accept();
}

void TfrmbMainForm::StartRoom() { room_->StartRoom(); }
void TfrmbMainForm::ExitRoom() {
  // Mics first, then the room itself.
  micControls_->StopPublicMics();
  privateMicControls_->CloseAll();
  room_->ExitRoom();
}

ChatSendOutcome TfrmbMainForm::SendChat() {
  // The controller fills the context, and this window adds the whisper flag, the font and colour,
  // and access to the input box.
  ChatSendContext c = room_->MakeSendContext();
  c.whisper = E_Silent->isChecked();
  // The input is handed over as callables, so the controller decides when to read its HTML and
  // whether to clear it.
  c.getHtml = [this] { return input_->GetHtml(); };
  c.clearInput = [this] { input_->ClearAll(); };
  c.font = input_->font();
  c.color = input_->ChatColor();
  return room_->SendChat(c);
}

void TfrmbMainForm::SelectUser(QListView* list, const QModelIndex& index, bool rightButton, const QPoint& globalPos) {
  // An invalid index, from empty list space, changes nothing.
  if (!index.isValid()) return;
  list->setCurrentIndex(index);
  const std::int32_t id = index.data(UserListModel::kUserIdRole).toInt();
  session_.SelectedUserId = id;
  auto& lists = room_->Lists();
  // On one's own row, the hide and show entries appear only with the kHideSelf right. On anyone
  // else's row, that user becomes a chat target and the two entries are hidden.
  if (lists.IsCurrentUser(id)) {
    const bool mayHide = room_->CurrentUserRoomRight(kHideSelf);
    N27->setVisible(mayHide);
    N28->setVisible(mayHide);
  } else {
    if (const auto* u = lists.Users.FindUser(id))
      lists.ChatTargets.AddTarget(id, QString::fromStdString(u->Info.nickName));
    N27->setVisible(false);
    N28->setVisible(false);
  }
  if (rightButton) {
    // The menu's states are worked out again for each popup from the target's and the current
    // user's rights.
    UpdateUserMenu();
    pop_User->popup(globalPos);
  }
}

void TfrmbMainForm::UpdateUserMenu() {
  const auto* target = room_->Lists().Users.FindUser(session_.SelectedUserId);
  // A user who has left the list leaves the menu with its previous states.
  if (!target) return;
  const UserMenuState s = ComputeUserMenu(*target, session_.CurrentUser, room_->RoomRights(), room_->MngRights());
  A_Mng_AddMic->setEnabled(s.addMic);
  A_Mng_CancelMic->setEnabled(s.cancelMic);
  A_Mng_Drop->setEnabled(s.drop);
  A_Mng_DropWithIP->setEnabled(s.dropWithIp);
  A_Mng_DropWithNo->setEnabled(s.dropWithNo);
  // Offered only to those who may ban accounts.
  A_Mng_DropWithNo->setVisible(s.dropWithNo);
  A_Mng_SetTempMng->setEnabled(s.setTempMng);
  A_Mng_unSetTempMng->setEnabled(s.unsetTempMng);
  A_Conn->setEnabled(s.connect);
  A_View_IP->setEnabled(s.viewIp);
  A_View_Money->setEnabled(s.viewMoney);
  A_AddFriend->setEnabled(s.addFriend);
  A_SelByChat->setEnabled(s.selByChat);
  A_SelByGive->setEnabled(s.selByGive);
}

void TfrmbMainForm::OnUserLink(const QString& address, const QPoint& globalPos) {
  // The id is the text after the first colon: "user:1234" gives "1234". Without a colon, indexOf
  // gives -1 and the whole address is parsed.
  const QString idText = address.mid(address.indexOf(QLatin1Char(':')) + 1);
  bool ok = false;
  const qint64 id = idText.toLongLong(&ok);
  // A number that does not fit survives the cast changed: 4294967297 becomes 1, and the id !=
  // userId checks below catch it.
  const std::int32_t userId = ok ? static_cast<std::int32_t>(id) : 0;
  auto& lists = room_->Lists();
  // A link to oneself returns before the selection changes.
  if (ok && lists.IsCurrentUser(userId) && id == userId) return;
  session_.SelectedUserId = userId;
  // The text "0" selects the chat target with id 0 and opens no menu.
  if (idText == QLatin1String("0")) {
    lists.ChatTargets.SetSelectedIndex(lists.ChatTargets.FindTarget(0));
    return;
  }
  const auto* u = lists.Users.FindUser(userId);
  // An unknown user, or an id that did not fit in 32 bits, stops here, leaving SelectedUserId at
  // the parsed value.
  if (!u || id != userId) return;
  lists.ChatTargets.AddTarget(userId, QString::fromStdString(u->Info.nickName));
  UpdateUserMenu();
  pop_User->popup(globalPos);
}

void TfrmbMainForm::ViewIp() {
  const std::int32_t id = session_.SelectedUserId;
  const auto* u = room_->Lists().Users.FindUser(id);
  // No selection, oneself or a user no longer listed shows nothing at all, not even the refusal.
  if (id == 0 || room_->Lists().IsCurrentUser(id) || !u) return;
  if (room_->CurrentUserRoomRight(kViewIp))
    room_->ShowSystemMessage(ChatView::Private, QStringLiteral("查IP 用户ID：%1 IP:%2")
                                                    .arg(static_cast<std::uint32_t>(id))
                                                    .arg(foundation::TBChatCFG::AddressToText(u->RoomPart.userIp)));
  else
    room_->ShowSystemMessage(ChatView::Private, QStringLiteral("您没有查看IP的权限"));
}

void TfrmbMainForm::ViewMoney() {
  const std::int32_t id = session_.SelectedUserId;
  const auto* u = room_->Lists().Users.FindUser(id);
  if (id == 0 || room_->Lists().IsCurrentUser(id) || !u) return;
  // Same guards as ViewIp; only the right checked and the figures shown differ.
  if (room_->CurrentUserRoomRight(kViewGold))
    room_->ShowSystemMessage(ChatView::Private, QStringLiteral("查金币 用户ID：%1 金币:%2 积分:%3")
                                                    .arg(static_cast<std::uint32_t>(id))
                                                    .arg(u->Info.gold)
                                                    .arg(u->Info.score));
  else
    room_->ShowSystemMessage(ChatView::Private, QStringLiteral("您没有查看金币的权限"));
}

// 5 per 200 ms tick.
void TfrmbMainForm::ScrollRoomMessage() { L_RoomMsg->Scroll(5); }

void TfrmbMainForm::AppendPublic(const QString& html) { views_[0]->Append(html); }

void TfrmbMainForm::ShowBalances(std::int32_t gold, std::int32_t score) { actions_->ShowBalances(gold, score); }

void TfrmbMainForm::BalancesChanged(std::int32_t gold, std::uint32_t score) {
  // Before the widgets exist (the room controller comes first) there is nothing to show yet.
  if (actions_) actions_->ShowBalances(gold, static_cast<std::int32_t>(score));
}

void TfrmbMainForm::ShowGiftNotice(GiftRunway runway, const QString& html) {
  // Both runways take the same path; only the view differs.
  TEwebView& view = runway == GiftRunway::First ? GiftRunwayView() : GiftRunway2View();
  view.Clear();
  // A written notice fits the row once it is in; an emptied runway at once.
  if (html.isEmpty())
    runways_->Fit();
  else
    view.Append(html);
}
void TfrmbMainForm::AppendPrivate(const QString& html) { views_[1]->Append(html); }

void TfrmbMainForm::ClearChatViews() {
  views_[0]->Clear();
  views_[1]->Clear();
}

void TfrmbMainForm::RoomEntered() {
  const auto& room = session_.RoomInfo;
  // The first title is the bare room name; RoomInfoChanged later adds the owner id in front.
  setWindowTitle(QString::fromStdString(room.roomName));
  L_RoomMsg->setText(QString::fromStdString(room.roomMessage).trimmed());
  L_UserMoney->setText(QString::number(session_.CurrentUser.Info.gold));
  L_Score->setText(QString::number(session_.CurrentUser.Info.score));
  // This order matches views_: public, private, room message (loudspeaker), then the two gift
  // runways.
  const std::string* backgrounds[] = {&room.publicBgUrl, &room.privateBgUrl, &room.loudspeakerBgUrl, &room.giftBgUrl,
                                      &room.gift2BgUrl};
  const QStringList origins = BackgroundOrigins(cfg_);
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const QString address = QString::fromStdString(*backgrounds[i]);
    // Only addresses whose origin is in the configured list are applied; others leave the view as
    // it was.
    if (IsAllowedBackground(address, origins)) views_[i]->SetBackground(address);
  }
  // Until the room is entered, UpdateRankAnimation keeps the animation off whatever the list
  // holds.
  rankAnimationAllowed_ = true;
  UpdateRankAnimation();
  // The public mics start only after the room is entered, and ExitRoom stops them.
  micControls_->StartPublicMics();
  emit roomEntered();
}

void TfrmbMainForm::UsersChanged() {
  // The captions come from the lists, which count their rows; the mic tab keeps its caption.
  pg->setTabText(0, room_->Lists().UserTabCaption());
  pg->setTabText(1, room_->Lists().ManagerTabCaption());
}

void TfrmbMainForm::AutoReplyTo(std::int32_t userId) {
  // The reply uses the current whisper box and the input's font and colour, as a typed message
  // would.
  SendAutoReply(ProgramAutoReply(), *room_, userId, E_Silent->isChecked(), input_->font(), input_->ChatColor());
}

// The window only asks to be closed, through closeRequested.
void TfrmbMainForm::CloseRoom() { emit closeRequested(); }

void TfrmbMainForm::RoomInfoChanged() {
  const auto& room = session_.RoomInfo;
  L_RoomMsg->setText(QString::fromStdString(room.roomMessage).trimmed());
  // With owner id 1001 and name "Lobby", the title becomes "(1001)Lobby".
  setWindowTitle(QStringLiteral("(%1)%2").arg(room.ownerId).arg(QString::fromStdString(room.roomName)));
  const std::string* backgrounds[] = {&room.publicBgUrl, &room.privateBgUrl, &room.loudspeakerBgUrl, &room.giftBgUrl,
                                      &room.gift2BgUrl};
  const QStringList origins = BackgroundOrigins(cfg_);
  for (std::size_t i = 0; i < views_.size(); ++i) {
    const QString address = QString::fromStdString(*backgrounds[i]);
    // An empty address is skipped, so the background already shown stays.
    if (!address.isEmpty() && IsAllowedBackground(address, origins)) views_[i]->SetBackground(address);
  }
}

bool TfrmbMainForm::Confirm(const QString& text) {
  // When confirm_ is set, it answers instead of the message box.
  if (confirm_) return confirm_(text);
  return QMessageBox::question(this, QStringLiteral("提示"), text, QMessageBox::Yes | QMessageBox::No) ==
         QMessageBox::Yes;
}

TBChatRoomSetForm* TfrmbMainForm::OpenRoomSettings() {
  // Returns nullptr when RoomAdmin refuses the opening, so callers must check the result.
  if (!room_->Admin().MayOpenSettings()) return nullptr;
  // Each opening makes a new dialog; the window frees them all with itself.
  auto* dialog = new TBChatRoomSetForm(*room_, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

// Disabling the room panel disables every child widget below it: strip, video, chat and lists.
void TfrmbMainForm::SuspendRoom() { pnl_Room->setEnabled(false); }

bool TfrmbMainForm::IsRoomActive() const { return window()->isActiveWindow(); }

void TfrmbMainForm::FlashRequested() {
  // The flash itself comes from the desktop; flashing_ and Timer1 follow it until the window is
  // active.
  foundation::DrawAttention(window(), QStringLiteral("您有新的私聊消息"));
  flashing_ = true;
  Timer1.start(1000);
}

void TfrmbMainForm::UpdateRankAnimation() {
  const bool wanted = rankAnimationAllowed_ && delegate_->AnimatesAny(*List_user->model());
  // An unchanged need returns early, since start() on a running timer restarts it, and each row
  // change would then delay the next frame.
  if (wanted == Timer_Ani.isActive()) return;
  if (wanted)
    Timer_Ani.start();
  else
    Timer_Ani.stop();
}

}  // namespace orv::room
