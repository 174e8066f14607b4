/*
 * Builds the room settings dialog's five pages, fills them from the session's room record and
 * RoomAdmin, and hides or disables what the current user's SettingsScope does not allow. The
 * constructor builds every page before Fill writes into them, then registers the dialog with
 * RoomAdmin so the room's lists and announcements reach ShowLists and ShowAnnouncements when they
 * arrive. The first showEvent asks RoomAdmin for that data. On OK, B_OkClick uses the two received
 * flags to choose what to send back, then always saves the edited room record through ApplyFields
 * with the current scope.
 */
#include "room/ui/room_settings_window.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QVBoxLayout>

#include "foundation/message_boxes.h"
#include "foundation/session_state.h"
#include "foundation/widget_helpers.h"

namespace orv::room {

namespace {

// The one user whose settings dialog shows the owner's ticket share.
constexpr std::int32_t kSiteOwnerAccount = 10000;

// Runs a modal text prompt with Chinese button captions; `value` is both the starting text and the
// answer, and it is left untouched when the user cancels.
bool AskWithInputBox(QWidget* parent, const QString& caption, const QString& prompt, QString& value) {
  QInputDialog dialog(parent);
  dialog.setWindowTitle(caption);
  dialog.setLabelText(prompt);
  dialog.setTextValue(value);
  dialog.setOkButtonText(QStringLiteral("确定"));
  dialog.setCancelButtonText(QStringLiteral("取消"));
  if (dialog.exec() != QDialog::Accepted) return false;
  value = dialog.textValue();
  return true;
}

QLineEdit* NamedEdit(QWidget* parent, const char* name) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  return e;
}

QCheckBox* NamedCheck(QWidget* parent, const char* name, const QString& text) {
  auto* c = new QCheckBox(text, parent);
  c->setObjectName(QString::fromLatin1(name));
  return c;
}

// Reads at most kListSize rows, trimming each one and converting it with toInt, which gives 0 for
// text that is not a number: rows " 123" and "abc" give {123, 0}.
std::vector<std::int32_t> IdsOf(const QListWidget* list) {
  std::vector<std::int32_t> ids;
  for (int i = 0; i < list->count() && i < static_cast<int>(wire::TRoomLists::kListSize); ++i)
    ids.push_back(list->item(i)->text().trimmed().toInt());
  return ids;
}

// Clears the list first, so a second ShowLists replaces the entries instead of appending to them.
void FillList(QListWidget* list, const wire::TRoomLists::IdList& ids) {
  list->clear();
  for (std::int32_t id : wire::TRoomLists::idsOf(ids)) list->addItem(QString::number(id));
}

}  // namespace

// The default ask_ opens a real input box; SetAskText can replace it, and every prompt on the
// announcement and list pages goes through it.
TBChatRoomSetForm::TBChatRoomSetForm(RoomController& room, QWidget* parent) : QDialog(parent), room_(&room) {
  setObjectName(QStringLiteral("TBChatRoomSetForm"));
  setWindowTitle(QStringLiteral("房间管理"));
  setModal(true);
  ask_ = [this](const QString& caption, const QString& prompt, QString& value) {
    return AskWithInputBox(this, caption, prompt, value);
  };
  auto* layout = new QVBoxLayout(this);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("PageControl1"));
  layout->addWidget(pages_);
  BuildBasicPage();
  BuildAnnouncementPage();
  BuildListsPage();
  BuildAdvancedPage();
  BuildBackgroundPage();
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  B_Ok = foundation::NamedButton(this, "B_Ok", QStringLiteral("确定"));
  B_Cancel = foundation::NamedButton(this, "B_Cancel", QStringLiteral("取消"));
  buttons->addWidget(B_Ok);
  buttons->addWidget(B_Cancel);
  layout->addLayout(buttons);
  // B_OkClick runs while the dialog is still open, and accept follows even when B_OkClick returned
  // at once because the room is gone.
  connect(B_Ok, &QPushButton::clicked, this, [this] {
    B_OkClick();
    accept();
  });
  connect(B_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Fill writes into widgets from every page, so it must come after all the Build calls.
  Fill();
  // Registers as the admin's dialog so the lists and announcements that arrive later are routed to
  // ShowLists and ShowAnnouncements.
  room.Admin().SetDialog(this);
}

TBChatRoomSetForm::~TBChatRoomSetForm() {
  // room_ is a QPointer and is null once the controller is gone; the dialog clears the
  // registration only if it is still the registered one, so a newer dialog stays registered.
  if (room_ && room_->Admin().Dialog() == this) room_->Admin().SetDialog(nullptr);
}

void TBChatRoomSetForm::BuildBasicPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet1"));
  auto* form = new QFormLayout(page);
  // Kept so ShowScope can hide whole form rows by their field widget.
  basicForm_ = form;
  E_RoomName = NamedEdit(page, "E_RoomName");
  E_RoomMsg = NamedEdit(page, "E_RoomMsg");
  E_VideoQ = new QComboBox(page);
  E_VideoQ->setObjectName(QStringLiteral("E_VideoQ"));
  E_VideoQ->addItems({QStringLiteral("非常好"), QStringLiteral("很好"), QStringLiteral("较好"), QStringLiteral("一般"),
                      QStringLiteral("较差"), QStringLiteral("很差")});
  E_VideoFrameRate = new QComboBox(page);
  E_VideoFrameRate->setObjectName(QStringLiteral("E_VideoFrameRate"));
  // Items run from 6 to 13, so combo index i stands for rate i+6: index 0 is 6 and index 7 is 13.
  // Fill and Fields exchange only the index.
  for (int rate = 6; rate <= 13; ++rate) E_VideoFrameRate->addItem(QString::number(rate));
  form->addRow(QStringLiteral("房间名称："), E_RoomName);
  form->addRow(QStringLiteral("房间信息："), E_RoomMsg);
  form->addRow(QStringLiteral("视频质量："), E_VideoQ);
  form->addRow(QStringLiteral("视频帧率："), E_VideoFrameRate);

  // The ticket edit and its note share one panel, so ShowScope hides them together as a single
  // row.
  pnl_Ticket = foundation::NamedPanel(page, "pnl_Ticket");
  auto* ticketRow = new QHBoxLayout(pnl_Ticket);
  ticketRow->setContentsMargins(0, 0, 0, 0);
  E_Ticket = NamedEdit(pnl_Ticket, "E_Ticket");
  ticketRow->addWidget(E_Ticket);
  ticketRow->addWidget(new QLabel(QStringLiteral("0为不需要门票"), pnl_Ticket));
  form->addRow(QStringLiteral("门票："), pnl_Ticket);

  // The row as a whole follows scope_.owner in ShowScope, while showEvent shows its three widgets
  // only to the site owner account; the share is visible only when both hold.
  pnl_10000 = foundation::NamedPanel(page, "pnl_10000");
  auto* shareRow = new QHBoxLayout(pnl_10000);
  shareRow->setContentsMargins(0, 0, 0, 0);
  Label18 = new QLabel(QStringLiteral("室主门票提成："), pnl_10000);
  Label18->setObjectName(QStringLiteral("Label18"));
  E_MasterTicket = new QDoubleSpinBox(pnl_10000);
  E_MasterTicket->setObjectName(QStringLiteral("E_MasterTicket"));
  E_MasterTicket->setRange(0, 100);
  E_MasterTicket->setDecimals(1);
  Label20 = new QLabel(QStringLiteral("%"), pnl_10000);
  Label20->setObjectName(QStringLiteral("Label20"));
  shareRow->addWidget(Label18);
  shareRow->addWidget(E_MasterTicket);
  shareRow->addWidget(Label20);
  shareRow->addStretch(1);
  form->addRow(pnl_10000);

  E_RoomPassWord = NamedEdit(page, "E_RoomPassWord");
  E_RoomPassWord->setEchoMode(QLineEdit::Password);
  E_RoomOwner = NamedEdit(page, "E_RoomOwner");
  form->addRow(QStringLiteral("房间密码："), E_RoomPassWord);
  form->addRow(QStringLiteral("房主帐号："), E_RoomOwner);
  auto* checks = new QGridLayout;
  State_NoPublicChat = NamedCheck(page, "State_NoPublicChat", QStringLiteral("禁止公聊"));
  State_NoPrivateChat = NamedCheck(page, "State_NoPrivateChat", QStringLiteral("禁止私聊"));
  State_NoReqMic = NamedCheck(page, "State_NoReqMic", QStringLiteral("禁止排麦"));
  State_DisableLogin = NamedCheck(page, "State_DisableLogin", QStringLiteral("关闭房间"));
  // Whatever its name, this box is read and written as the room's vipRoom field.
  State_DisableGuest = NamedCheck(page, "State_DisableGuest", QStringLiteral("是否为VIP房间"));
  State_DisablePrivateMic = NamedCheck(page, "State_DisablePrivateMic", QStringLiteral("禁止私麦"));
  checks->addWidget(State_NoPublicChat, 0, 0);
  checks->addWidget(State_NoPrivateChat, 0, 1);
  checks->addWidget(State_NoReqMic, 0, 2);
  checks->addWidget(State_DisableLogin, 1, 0);
  checks->addWidget(State_DisableGuest, 1, 1);
  checks->addWidget(State_DisablePrivateMic, 1, 2);
  form->addRow(checks);
  pages_->addTab(page, QStringLiteral("基本设置"));
}

void TBChatRoomSetForm::BuildAnnouncementPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("TabSheet2"));
  auto* layout = new QVBoxLayout(page);
  List_RoomMessage = new QListWidget(page);
  List_RoomMessage->setObjectName(QStringLiteral("List_RoomMessage"));
  layout->addWidget(List_RoomMessage);
  auto* row = new QHBoxLayout;
  B_RoomMessage_Add = foundation::NamedButton(page, "B_RoomMessage_Add", QStringLiteral("添加"));
  B_RoomMessage_Del = foundation::NamedButton(page, "B_RoomMessage_Del", QStringLiteral("删除公告"));
  B_RoomMessage_Del->setEnabled(false);
  row->addStretch(1);
  row->addWidget(B_RoomMessage_Add);
  row->addWidget(B_RoomMessage_Del);
  layout->addLayout(row);
  // Delete is enabled only while a row is current, because currentRowChanged reports -1 when
  // nothing is selected.
  connect(List_RoomMessage, &QListWidget::currentRowChanged, this,
          [this](int current) { B_RoomMessage_Del->setEnabled(current >= 0); });
  connect(B_RoomMessage_Add, &QPushButton::clicked, this, [this] {
    QString text;
    // A cancelled prompt or an all-blank text adds nothing; any other text is added exactly as
    // entered, without trimming.
    if (!ask_(QStringLiteral("添加"), QStringLiteral("请输入公告内容(不超过100个汉字)"), text)) return;
    if (text.trimmed().isEmpty()) return;
    List_RoomMessage->addItem(text);
  });
  connect(B_RoomMessage_Del, &QPushButton::clicked, this, [this] {
    // takeItem removes the row and hands ownership back to the caller, so the item is deleted
    // here.
    if (List_RoomMessage->currentRow() >= 0) delete List_RoomMessage->takeItem(List_RoomMessage->currentRow());
  });
  pages_->addTab(page, QStringLiteral("公告"));
}

void TBChatRoomSetForm::BuildListsPage() {
  pageLists_ = new QWidget;
  pageLists_->setObjectName(QStringLiteral("TabSheet3"));
  auto* layout = new QHBoxLayout(pageLists_);
  // One entry per list column; `target` receives the created list widget, which sets the matching
  // member.
  struct Column {
    const char* list;
    const char* add;
    const char* del;
    QString title, caption, prompt;
    bool blacklist;
    QListWidget** target;
  };
  const Column columns[] = {
      {"List_Manager", "B_Manager_Add", "B_Manager_Del", QStringLiteral("管理员"), QStringLiteral("添加管理员"),
       QStringLiteral("请输入要添加的管理员帐号："), false, &List_Manager},
      {"List_BlackList", "B_BlackList_Add", "B_BlackList_Del", QStringLiteral("黑名单"), QStringLiteral("添加黑名单"),
       QStringLiteral("请输入要添加的黑名单帐号："), true, &List_BlackList},
      {"List_FreeTicket", "B_FreeTicket_Add", "B_FreeTicket_Del", QStringLiteral("免票用户"), QStringLiteral("添加"),
       QStringLiteral("请输入要免票的帐号："), false, &List_FreeTicket},
  };
  for (const Column& c : columns) {
    auto* column = new QVBoxLayout;
    column->addWidget(new QLabel(c.title, pageLists_));
    auto* list = new QListWidget(pageLists_);
    list->setObjectName(QString::fromLatin1(c.list));
    column->addWidget(list);
    auto* row = new QHBoxLayout;
    auto* add = foundation::NamedButton(pageLists_, c.add, QStringLiteral("添加"));
    auto* del = foundation::NamedButton(pageLists_, c.del, QStringLiteral("删除"));
    del->setEnabled(false);
    // The managers column is recognised by its target member; its buttons are kept so ShowScope
    // can apply the appointManagers right.
    const bool managers = c.target == &List_Manager;
    if (managers) {
      B_Manager_Add = add;
      B_Manager_Del = del;
    }
    row->addWidget(add);
    row->addWidget(del);
    column->addLayout(row);
    layout->addLayout(column);
    *c.target = list;
    connect(list, &QListWidget::currentRowChanged, del, [this, del, managers](int current) {
      // scope_ is read at the moment the row changes, so the managers' Delete stays off without
      // appointManagers even when a row is selected.
      del->setEnabled(current >= 0 && (!managers || scope_.appointManagers));
    });
    connect(add, &QPushButton::clicked, this,
            [this, list, caption = c.caption, prompt = c.prompt, black = c.blacklist] {
              AddToList(list, caption, prompt, black);
            });
    connect(del, &QPushButton::clicked, this, [list] {
      if (list->currentRow() >= 0) delete list->takeItem(list->currentRow());
    });
  }
  pages_->addTab(pageLists_, QStringLiteral("管理员/黑名单"));
}

void TBChatRoomSetForm::BuildAdvancedPage() {
  auto* page = new QWidget;
  pageAdvanced_ = page;
  page->setObjectName(QStringLiteral("TabSheet4"));
  auto* grid = new QGridLayout(page);
  E_LockNO = NamedEdit(page, "E_LockNO");
  E_LockIP = NamedEdit(page, "E_LockIP");
  B_FreeNo = foundation::NamedButton(page, "B_FreeNo", QStringLiteral("解除"));
  B_FreeIP = foundation::NamedButton(page, "B_FreeIP", QStringLiteral("解除"));
  grid->addWidget(new QLabel(QStringLiteral("解除被封帐号："), page), 0, 0);
  grid->addWidget(E_LockNO, 0, 1);
  grid->addWidget(B_FreeNo, 0, 2);
  grid->addWidget(new QLabel(QStringLiteral("解除被封IP："), page), 1, 0);
  grid->addWidget(E_LockIP, 1, 1);
  grid->addWidget(B_FreeIP, 1, 2);
  grid->setRowStretch(2, 1);
  connect(B_FreeNo, &QPushButton::clicked, this, [this] {
    // The account is cleared only when LiftAccountBan reports success, so a failed entry stays in
    // place for correction.
    if (room_ && room_->Admin().LiftAccountBan(E_LockNO->text())) E_LockNO->clear();
  });
  connect(B_FreeIP, &QPushButton::clicked, this, [this] {
    // Same as above for an address: cleared only on success.
    if (room_ && room_->Admin().LiftAddressBan(E_LockIP->text())) E_LockIP->clear();
  });
  pages_->addTab(page, QStringLiteral("高级"));
}

void TBChatRoomSetForm::BuildBackgroundPage() {
  auto* page = new QWidget;
  pageBackground_ = page;
  page->setObjectName(QStringLiteral("TabSheet5"));
  auto* form = new QFormLayout(page);
  // These names and labels are indexed together with urls_, so their order must match the order of
  // RoomSettingsFields::urls that Fill and Fields use.
  const char* const names[] = {"E_GiftBgUrl",     "E_PublicBgUrl", "E_PrivateBgUrl",
                               "E_XiaoLabaBgUrl", "E_Gift2BgUrl",  "E_LogoUrl"};
  const QString labels[] = {QStringLiteral("跑道背景URL："),  QStringLiteral("公屏背景URL："),
                            QStringLiteral("私屏背景URL："),  QStringLiteral("小喇叭背景URL："),
                            QStringLiteral("跑道2背景URL："), QStringLiteral("房间LOGO URL：")};
  for (std::size_t i = 0; i < urls_.size(); ++i) {
    urls_[i] = NamedEdit(page, names[i]);
    urls_[i]->setMinimumWidth(320);
    form->addRow(labels[i], urls_[i]);
  }
  // An empty caption leaves the size note in the field column.
  form->addRow(QString(), new QLabel(QStringLiteral("图片尺寸： 114*73"), page));
  pages_->addTab(page, QStringLiteral("背景控制"));
}

void TBChatRoomSetForm::Fill() {
  auto& session = room_->Session();
  // FieldsOf turns the session's room record into the dialog's values; the combo indices and the
  // share are set directly from it.
  const RoomSettingsFields f = FieldsOf(session.RoomInfo);
  E_RoomName->setText(f.roomName);
  E_RoomMsg->setText(f.roomMessage);
  E_VideoQ->setCurrentIndex(f.videoQualityIndex);
  E_VideoFrameRate->setCurrentIndex(f.frameRateIndex);
  E_Ticket->setText(f.ticket);
  E_MasterTicket->setValue(f.ownerTicketShare);
  E_RoomPassWord->setText(f.password);
  State_NoPublicChat->setChecked(f.noPublicChat);
  State_NoPrivateChat->setChecked(f.noPrivateChat);
  State_NoReqMic->setChecked(f.noPublicMic);
  State_DisableLogin->setChecked(f.roomClosed);
  State_DisableGuest->setChecked(f.vipRoom);
  State_DisablePrivateMic->setChecked(f.noPrivateMic);
  E_RoomOwner->setText(f.ownerId);
  for (std::size_t i = 0; i < urls_.size(); ++i) urls_[i]->setText(f.urls[i]);
  // The announcements start from the admin's current texts; ShowAnnouncements later replaces them
  // when the dialog's own request is answered.
  List_RoomMessage->addItems(room_->Admin().AnnouncementTexts());
  // The scope is read last, and ShowScope then decides which of the filled rows and pages remain
  // visible.
  scope_ = room_->Admin().EditableSettings();
  ShowScope();
}

void TBChatRoomSetForm::ShowScope() {
  QWidget* const setupRows[] = {E_RoomName, E_VideoQ, E_VideoFrameRate, pnl_Ticket, E_RoomPassWord};
  // The setup right governs the name, quality, frame rate, ticket and password rows, the close and
  // VIP boxes, and the background page; the room message and the chat and mic boxes are always
  // shown.
  for (QWidget* row : setupRows) basicForm_->setRowVisible(row, scope_.setup);
  State_DisableLogin->setVisible(scope_.setup);
  State_DisableGuest->setVisible(scope_.setup);
  basicForm_->setRowVisible(E_RoomOwner, scope_.owner);
  basicForm_->setRowVisible(pnl_10000, scope_.owner);
  pages_->setTabVisible(pages_->indexOf(pageBackground_), scope_.setup);
  pages_->setTabVisible(pages_->indexOf(pageLists_), scope_.lists);
  B_Manager_Add->setEnabled(scope_.appointManagers);
  // As in the row-change handler, the managers' Delete needs both the right and a selected row.
  B_Manager_Del->setEnabled(scope_.appointManagers && List_Manager->currentRow() >= 0);
  // The advanced page appears if either lifting right is held, and each edit with its button is
  // then enabled only for its own right.
  pages_->setTabVisible(pages_->indexOf(pageAdvanced_), scope_.liftAccountBans || scope_.liftAddressBans);
  B_FreeNo->setEnabled(scope_.liftAccountBans);
  E_LockNO->setEnabled(scope_.liftAccountBans);
  B_FreeIP->setEnabled(scope_.liftAddressBans);
  E_LockIP->setEnabled(scope_.liftAddressBans);
}

RoomSettingsFields TBChatRoomSetForm::Fields() const {
  // Every widget is read, visible or not; B_OkClick's ApplyFields call receives scope_ alongside
  // these values.
  RoomSettingsFields f;
  f.roomName = E_RoomName->text();
  f.roomMessage = E_RoomMsg->text();
  f.ownerId = E_RoomOwner->text();
  f.password = E_RoomPassWord->text();
  f.videoQualityIndex = E_VideoQ->currentIndex();
  f.frameRateIndex = E_VideoFrameRate->currentIndex();
  f.ticket = E_Ticket->text();
  f.ownerTicketShare = E_MasterTicket->value();
  f.noPublicChat = State_NoPublicChat->isChecked();
  f.noPrivateChat = State_NoPrivateChat->isChecked();
  f.noPublicMic = State_NoReqMic->isChecked();
  f.roomClosed = State_DisableLogin->isChecked();
  f.vipRoom = State_DisableGuest->isChecked();
  f.noPrivateMic = State_DisablePrivateMic->isChecked();
  for (std::size_t i = 0; i < urls_.size(); ++i) f.urls[i] = urls_[i]->text();
  return f;
}

void TBChatRoomSetForm::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // requested_ limits the data request and the owner check to the first show; hiding and showing
  // the dialog again does not ask again.
  if (requested_ || !room_) return;
  requested_ = true;
  room_->Admin().RequestDialogData();
  // Only the account 10000 sees the owner's ticket share, even when the owner row itself is in
  // scope.
  const bool siteOwner = room_->Session().GetUserId() == kSiteOwnerAccount;
  Label18->setVisible(siteOwner);
  E_MasterTicket->setVisible(siteOwner);
  Label20->setVisible(siteOwner);
}

void TBChatRoomSetForm::B_OkClick() {
  if (!room_) return;
  RoomAdmin& admin = room_->Admin();
  QStringList texts;
  for (int i = 0; i < List_RoomMessage->count(); ++i) texts << List_RoomMessage->item(i)->text();
  // Lists received and in scope: all three lists go together with the announcements. Otherwise, if
  // either the lists or the announcements came, only the announcements are sent. If neither came,
  // nothing of the lists or announcements is sent.
  if (listsReceived_ && scope_.lists)
    admin.SaveLists(IdsOf(List_Manager), IdsOf(List_BlackList), IdsOf(List_FreeTicket), texts);
  else if (listsReceived_ || announcementsReceived_)
    // Without the room's lists (a temporary manager gets none) the
    // announcements he edited still go.
    admin.SaveAnnouncements(texts);
  // A copy of the session's record: ApplyFields overlays the edited fields that scope_ allows, and
  // only SaveSettings passes the result on.
  wire::TRoomInfo room = room_->Session().RoomInfo;
  ApplyFields(Fields(), room, scope_);
  admin.SaveSettings(room);
}

void TBChatRoomSetForm::ShowAnnouncements(const QStringList& texts) {
  // Replaces the copy that Fill put in the list.
  List_RoomMessage->clear();
  List_RoomMessage->addItems(texts);
  announcementsReceived_ = true;
}

void TBChatRoomSetForm::ShowLists(const wire::TRoomLists& lists) {
  FillList(List_Manager, lists.managers);
  FillList(List_BlackList, lists.blacklist);
  FillList(List_FreeTicket, lists.ticketFree);
  // From now on OK may send the lists, provided the scope includes them.
  listsReceived_ = true;
}

void TBChatRoomSetForm::AddToList(QListWidget* list, const QString& caption, const QString& prompt, bool blacklist) {
  QString answer;
  if (!ask_(caption, prompt, answer)) return;
  const QString entry = answer.trimmed();
  if (entry.isEmpty()) return;
  // The blacklist refuses the site owner account and the room owner. The comparison is on the
  // trimmed text, so "10000" is refused, while any other text, numeric or not, goes on to be
  // added.
  if (blacklist && room_) {
    QString refusal;
    if (entry == QString::number(kSiteOwnerAccount)) refusal = QStringLiteral("您不能把10000号加入黑名单");
    if (entry == QString::number(room_->Session().RoomInfo.ownerId)) refusal = QStringLiteral("您不能把房主加入黑名单");
    if (!refusal.isEmpty()) {
      foundation::messageBoxes().show(QStringLiteral("提示"), refusal, foundation::BoxIcon::Warning);
      return;
    }
  }
  // An entry that is already there is not added a second time; in both cases the matching row
  // becomes current, which also updates the column's Delete button.
  auto found = list->findItems(entry, Qt::MatchExactly);
  if (found.isEmpty()) {
    list->addItem(entry);
    found = list->findItems(entry, Qt::MatchExactly);
  }
  list->setCurrentItem(found.front());
}

}  // namespace orv::room
