#pragma once
// TUser: one known IM user (a friend, or the own user): the brief of the
// friend list, the profile, the on-line state with its change event and the
// values of the last friend-state answer.
#include <QString>
#include <cstdint>
#include <functional>

#include "wire/records/im.h"

namespace orv::im {

class TUser {
 public:
  using StateChange = std::function<void(TUser& user, std::uint8_t state)>;

  std::int32_t UserID() const { return Brief.userId; }
  QString NickName() const { return QString::fromStdString(Brief.nickName); }
  std::uint8_t Face() const { return Brief.face; }
  // 0 off line; 1 or 2 on line. A new user starts with 2.
  std::uint8_t State() const { return state_; }
  bool Online() const { return state_ == 1 || state_ == 2; }
  // Stores the state, then tells OnStateChange when one is set.
  void SetState(std::uint8_t state) {
    state_ = state;
    if (OnStateChange) OnStateChange(*this, state);
  }
  // "%s(%d)": how the tree and the texts name the user.
  QString Caption() const { return QStringLiteral("%1(%2)").arg(NickName()).arg(UserID()); }

  wire::TIMUserBrief Brief;
  wire::TIMUserProfile Profile;
  // Values A to D of the last friend-state entry (kept, not used).
  wire::TIMFriendState StateExtras;
  // Whether State comes from the IM server (a state answer, or a live record
  // of his) rather than from the friend list, which enters every friend off
  // line before anyone knows.
  bool StateKnown = false;
  StateChange OnStateChange;

 private:
  std::uint8_t state_ = 2;
};

}  // namespace orv::im
