#pragma once
// TfrmimMainForm: the contact list in the hall's "我的好友" tab. A tree with
// one group node "我的好友" and a node per friend (coloured face on line,
// grey face off line), the friend menu (chat, delete), adding a friend by id,
// the friend-request question, refusals and failures, and the status line.
// The logic is ImController's; this window is its sink and owns the chat
// window manager.
#include <QPixmap>
#include <QWidget>
#include <memory>
#include <vector>

#include "im/im_controller.h"
#include "im/im_video_part.h"
#include "im/ui/chat_window.h"
#include "im/ui/im_dialogs.h"
#include "im/ui/im_sounds.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv::im {

class TIMChatFormMng;

// The faces of the tree: program folder + "face/<n>-3.bmp" for n = 0 … 59,
// in the order found, each in colour and in grey.
struct ImFaceImages {
  std::vector<QPixmap> coloured;  // ImageHead_S
  std::vector<QPixmap> grey;      // ImageHead_W
  static ImFaceImages Load(const QString& programDir);
};

class TfrmimMainForm final : public QWidget, public ImWindowSink {
  Q_OBJECT
 public:
  static constexpr int kNodeHeight = 24;

  // `im` outlives the window; the window becomes its sink and chat windows.
  TfrmimMainForm(ImController& im, ImChatWindowSetup chatSetup, QWidget* parent = nullptr);
  ~TfrmimMainForm() override;

  void SetShowProfileHook(ShowProfileHook hook) { showProfile_ = std::move(hook); }

  // "即时消息": opens the chat window of the selected friend.
  void ChatWithSelected();
  // "删除好友": asks, then sends the deletion of the selected friend.
  void DeleteSelected();
  // "添加好友": asks for a user id and sends the friend request.
  void AddFriendById();

  TIMChatFormMng& ChatForms() { return *chatForms_; }
  QTreeWidget& Tree() { return *ListUser; }
  // The friend node of a user id, or nullptr.
  QTreeWidgetItem* FriendNode(std::int32_t userId) const;
  QString StatusText() const;

  // ImWindowSink
  void FriendsChanged() override;
  void StatesChanged() override;
  bool AskFriendRequest(const QString& nickName, std::int32_t userId) override;
  void ShowNotice(const QString& text) override;
  void ShowStatus(const QString& text) override;
  void PlaySound(const QString& path) override;
  void ShowProfile(const wire::TIMProfileNotice& profile) override;

 private:
  void BuildWidgets();
  void RefreshNode(QTreeWidgetItem* node) const;
  QPixmap FaceFor(std::int32_t userId) const;

  ImController& im_;
  ImChatWindowSetup chatSetup_;
  ImSounds sounds_;
  ImFaceImages faces_;
  std::unique_ptr<TIMChatFormMng> chatForms_;
  ShowProfileHook showProfile_;

  QTreeWidget* ListUser = nullptr;
  QTreeWidgetItem* group_ = nullptr;
  QMenu* pop_Friend = nullptr;
  QAction* A_Chat = nullptr;
  QAction* A_delFriend = nullptr;
  QFrame* pnl_Func = nullptr;
  QPushButton* B_AddFriend = nullptr;
  QLabel* L_State = nullptr;
};

}  // namespace orv::im
