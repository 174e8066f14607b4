/*
 * Builds the friend list window and keeps it in step with ImController through the ImWindowSink
 * calls. Face pictures are loaded once in colour and grey, and the tree holds one group node whose
 * children each carry a user id under kIdRole. The tree's selection, double click and context menu
 * all write Config().SelectedFriendID, and the menu actions then read it. The constructor hands
 * the sound player to the setup before the chat window manager is made from it, and registers the
 * window with the controller before filling the tree. The destructor unregisters before the
 * manager is destroyed.
 */
#include "im/ui/contact_list_window.h"

#include <QAction>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <cmath>

#include "foundation/deploy_path.h"
#include "foundation/message_boxes.h"
#include "foundation/widget_helpers.h"
#include "im/ui/chat_form_mng.h"

namespace orv::im {
namespace {

constexpr int kFaceCount = 60;
constexpr int kFaceSize = 20;
// Data role that holds the user id on each node; the group node stores 0, so handlers test against
// group_ itself rather than the id.
constexpr int kIdRole = Qt::UserRole + 1;

// Scales to 20x20 and makes every pixel that has the colour found at (1,1) of the unscaled image
// transparent; images only one pixel wide or tall get no mask.
QPixmap WithTransparentCorner(const QImage& image) {
  QPixmap p = QPixmap::fromImage(image.scaled(kFaceSize, kFaceSize));
  const QColor key = image.width() > 1 && image.height() > 1 ? image.pixelColor(1, 1) : QColor();
  if (key.isValid()) p.setMask(p.createMaskFromColor(key, Qt::MaskInColor));
  return p;
}

}  // namespace

ImFaceImages ImFaceImages::Load(const QString& programDir) {
  ImFaceImages faces;
  for (int n = 0; n < kFaceCount; ++n) {
    // programDir is joined without adding a separator, so it must already end with one; for n = 7
    // the name is "face/7-3.BMP", resolved through findPathIgnoringCase.
    const QString path = foundation::findPathIgnoringCase(programDir + QStringLiteral("face/%1-3.BMP").arg(n));
    QImage image;
    // Missing or unreadable files are skipped, so later faces move down: if face 3 is absent, face
    // 4's picture sits at index 3.
    if (!QFileInfo::exists(path) || !image.load(path)) continue;
    // RGB32 lets each scanline be read as QRgb words in the grey loop below.
    image = image.convertToFormat(QImage::Format_RGB32);
    faces.coloured.push_back(WithTransparentCorner(image));
    QImage grey = image;
    for (int y = 0; y < grey.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(grey.scanLine(y));
      for (int x = 0; x < grey.width(); ++x) {
        // Weighted luminance, for example pure red (255,0,0) gives lround(76.5) = 77 on all three
        // channels.
        const int g =
            static_cast<int>(std::lround(0.3 * qRed(line[x]) + 0.59 * qGreen(line[x]) + 0.11 * qBlue(line[x])));
        line[x] = qRgb(g, g, g);
      }
    }
    // A grey copy is pushed only alongside a coloured one, so both lists have the same length and
    // matching indices.
    faces.grey.push_back(WithTransparentCorner(grey));
  }
  return faces;
}

TfrmimMainForm::TfrmimMainForm(ImController& im, ImChatWindowSetup chatSetup, QWidget* parent)
    : QWidget(parent), im_(im), chatSetup_(std::move(chatSetup)) {
  setObjectName(QStringLiteral("frmIMMain"));
  faces_ = ImFaceImages::Load(im_.Config().ProgramDir);
  // Points the setup at this window's player before the manager is built, so chat windows play
  // through the same cache.
  chatSetup_.sounds = &sounds_;
  chatForms_ = std::make_unique<TIMChatFormMng>(im_, chatSetup_);
  BuildWidgets();
  // Runs after BuildWidgets so the skin hook sees the finished widgets.
  if (chatSetup_.skin) chatSetup_.skin(this);
  im_.SetSink(this);
  im_.SetChatWindows(chatForms_.get());
  // Fills the tree from friends the controller already holds, since no FriendsChanged call may
  // arrive for them.
  FriendsChanged();
}

TfrmimMainForm::~TfrmimMainForm() {
  // Clears both registrations first, so the controller keeps no pointer to the manager or this
  // window once they are destroyed.
  im_.SetChatWindows(nullptr);
  im_.SetSink(nullptr);
  chatForms_.reset();
}

void TfrmimMainForm::BuildWidgets() {
  setMinimumHeight(200);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  ListUser = new QTreeWidget(this);
  ListUser->setObjectName(QStringLiteral("ListUser"));
  ListUser->setHeaderHidden(true);
  ListUser->setColumnCount(1);
  ListUser->setIconSize(QSize(kFaceSize, kFaceSize));
  ListUser->setUniformRowHeights(true);
  ListUser->setExpandsOnDoubleClick(false);
  ListUser->setContextMenuPolicy(Qt::CustomContextMenu);
  ListUser->setStyleSheet(
      QStringLiteral("QTreeWidget { background: white; color: black; }"
                     "QTreeWidget::item { height: 24px; }"
                     "QTreeWidget::item:selected { background: rgb(232,244,255); border: 1px solid rgb(132,170,207); "
                     "color: black; }"));
  group_ = new QTreeWidgetItem(ListUser, QStringList(QStringLiteral("我的好友")));
  group_->setData(0, kIdRole, 0);
  group_->setForeground(0, QColor(0x33, 0x33, 0x33));
  layout->addWidget(ListUser, 1);

  pnl_Func = foundation::NamedPanel(this, "pnl_Func");
  auto* func = new QHBoxLayout(pnl_Func);
  func->setContentsMargins(2, 2, 2, 2);
  B_AddFriend = foundation::NamedButton(pnl_Func, "B_AddFriend", QStringLiteral("添加好友"));
  L_State = new QLabel(pnl_Func);
  L_State->setObjectName(QStringLiteral("L_State"));
  L_State->setWordWrap(true);
  L_State->setTextFormat(Qt::PlainText);
  func->addWidget(B_AddFriend);
  func->addWidget(L_State, 1);
  layout->addWidget(pnl_Func);

  pop_Friend = new QMenu(this);
  pop_Friend->setObjectName(QStringLiteral("pop_Friend"));
  A_Chat = pop_Friend->addAction(QStringLiteral("即时消息"));
  A_Chat->setObjectName(QStringLiteral("A_Chat"));
  pop_Friend->addSeparator();
  A_delFriend = pop_Friend->addAction(QStringLiteral("删除好友"));
  A_delFriend->setObjectName(QStringLiteral("A_delFriend"));

  connect(A_Chat, &QAction::triggered, this, &TfrmimMainForm::ChatWithSelected);
  connect(A_delFriend, &QAction::triggered, this, &TfrmimMainForm::DeleteSelected);
  connect(B_AddFriend, &QPushButton::clicked, this, &TfrmimMainForm::AddFriendById);
  // Null and the group node leave the stored selection unchanged.
  connect(ListUser, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
    if (item && item != group_) im_.Config().SelectedFriendID = item->data(0, kIdRole).toInt();
  });
  // A left click on the group opens or closes it.
  connect(ListUser, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
    if (item == group_) group_->setExpanded(!group_->isExpanded());
  });
  connect(ListUser, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
    if (!item || item == group_) return;
    im_.Config().SelectedFriendID = item->data(0, kIdRole).toInt();
    ChatWithSelected();
  });
  // itemAt works in viewport coordinates, so the popup position is mapped from the viewport, not
  // the tree.
  connect(ListUser, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QTreeWidgetItem* item = ListUser->itemAt(at);
    if (!item || item == group_) return;
    ListUser->setCurrentItem(item);
    im_.Config().SelectedFriendID = item->data(0, kIdRole).toInt();
    pop_Friend->popup(ListUser->viewport()->mapToGlobal(at));
  });
}

// Linear scan of the group's children; nullptr when no node carries the id.
QTreeWidgetItem* TfrmimMainForm::FriendNode(std::int32_t userId) const {
  for (int i = 0; i < group_->childCount(); ++i)
    if (group_->child(i)->data(0, kIdRole).toInt() == userId) return group_->child(i);
  return nullptr;
}

QString TfrmimMainForm::StatusText() const { return L_State->text(); }

// Online users get coloured faces, others grey; a face index outside the loaded list falls back to
// the first picture, e.g. face 75 with 60 loaded, or to an empty pixmap when none loaded.
QPixmap TfrmimMainForm::FaceFor(std::int32_t userId) const {
  const auto& list = im_.Users().IsOnline(userId) ? faces_.coloured : faces_.grey;
  const int face = im_.Users().FaceOf(userId);
  if (face < 0 || face >= static_cast<int>(list.size())) return list.empty() ? QPixmap() : list.front();
  return list[static_cast<std::size_t>(face)];
}

// Nodes whose user is no longer in the list are left untouched.
void TfrmimMainForm::RefreshNode(QTreeWidgetItem* node) const {
  const std::int32_t id = node->data(0, kIdRole).toInt();
  const TUser* user = im_.Users().FindUser(id);
  if (!user) return;
  node->setText(0, user->Caption());
  node->setIcon(0, QIcon(FaceFor(id)));
  const bool online = user->Online();
  node->setForeground(0, online ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
  node->setToolTip(0, online ? QStringLiteral("在线") : QStringLiteral("离线"));
  node->setData(0, Qt::AccessibleDescriptionRole, online ? QStringLiteral("online") : QStringLiteral("offline"));
}

// The removal loop runs backwards so takeChild does not shift children not yet visited; new nodes
// get only their id here, and StatesChanged then fills their text and face.
void TfrmimMainForm::FriendsChanged() {
  // Nodes of friends that are gone go; new friends are added in list order.
  for (int i = group_->childCount() - 1; i >= 0; --i)
    if (!im_.Users().FindUser(group_->child(i)->data(0, kIdRole).toInt())) delete group_->takeChild(i);
  for (int i = 0; i < im_.Users().Count(); ++i) {
    const TUser* user = im_.Users().Items(i);
    if (FriendNode(user->UserID())) continue;
    auto* node = new QTreeWidgetItem(group_);
    node->setData(0, kIdRole, user->UserID());
  }
  StatesChanged();
  ListUser->expandAll();
}

void TfrmimMainForm::StatesChanged() {
  for (int i = 0; i < group_->childCount(); ++i) RefreshNode(group_->child(i));
}

// Ignores a selected id that is no longer a friend; OpenForm may return null, and then nothing is
// raised.
void TfrmimMainForm::ChatWithSelected() {
  const std::int32_t id = im_.Config().SelectedFriendID;
  if (!im_.Users().FindUser(id)) return;
  if (TIMChatForm* form = chatForms_->OpenForm(id)) {
    form->raise();
    form->activateWindow();
  }
}

// The id is copied before the modal question; the deletion is sent only on Yes.
void TfrmimMainForm::DeleteSelected() {
  const TUser* user = im_.Users().FindUser(im_.Config().SelectedFriendID);
  if (!user) return;
  const std::int32_t id = user->UserID();
  if (!chatSetup_.dialogs.Confirm(this, QStringLiteral("警告"),
                                  QStringLiteral("确定删除好友[%1]").arg(user->NickName())))
    return;
  im_.DeleteFriend(id);
}

// Cancel sends nothing; text that is not a number sends 0, so "abc" gives AddFriend(0), while "
// 123 " gives 123.
void TfrmimMainForm::AddFriendById() {
  QString typed;
  if (!chatSetup_.dialogs.Input(this, QStringLiteral("添加好友"), QStringLiteral("请输入对方的用户号码:"), typed))
    return;
  bool ok = false;
  const int id = typed.trimmed().toInt(&ok);
  im_.AddFriend(ok ? id : 0);
}

bool TfrmimMainForm::AskFriendRequest(const QString& nickName, std::int32_t userId) {
  return chatSetup_.dialogs.Confirm(
      this, QStringLiteral("提示"),
      QStringLiteral("%1(%2)请求加您为好友，如果您接受请点[是]").arg(nickName).arg(userId));
}

void TfrmimMainForm::ShowNotice(const QString& text) { foundation::ShowInfoBox(text); }

void TfrmimMainForm::ShowStatus(const QString& text) { L_State->setText(text); }

void TfrmimMainForm::PlaySound(const QString& path) { sounds_.Play(path); }

// Without a hook set, profile notices are dropped.
void TfrmimMainForm::ShowProfile(const wire::TIMProfileNotice& profile) {
  if (showProfile_) showProfile_(this, profile);
}

}  // namespace orv::im
