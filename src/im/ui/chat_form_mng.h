#pragma once
// TIMChatFormMng: the open chat windows, one per friend. Finds a friend's
// window or creates and shows it; a closed window is gone, and the next
// opening for that friend starts a fresh conversation.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <map>

#include "im/im_controller.h"
#include "im/ui/chat_window.h"

namespace orv::im {

class TIMChatFormMng final : public QObject, public ImChatWindows {
 public:
  TIMChatFormMng(ImController& im, ImChatWindowSetup setup, QObject* parent = nullptr);
  // Closes every window it made.
  ~TIMChatFormMng() override;

  // The open window of the friend, or nullptr.
  TIMChatForm* FindForm(std::int32_t friendId) const;
  // Finds or creates the friend's window and shows it when hidden.
  TIMChatForm* OpenForm(std::int32_t friendId);

  // ImChatWindows
  ImChat* Find(std::int32_t friendId) override;
  ImChat* Open(std::int32_t friendId) override;
  void OwnBalancesChanged() override;

  ImChatWindowSetup& Setup() { return setup_; }

 private:
  ImController& im_;
  ImChatWindowSetup setup_;
  std::map<std::int32_t, QPointer<TIMChatForm>> forms_;
};

}  // namespace orv::im
