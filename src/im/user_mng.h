#pragma once
// TUserMng: the friends in the order of the friend list, keyed by user id,
// and the friend-state query built from them. Widget-free: the contact list
// draws from it.
#include <cstdint>
#include <memory>
#include <vector>

#include "im/im_user.h"
#include "wire/records/im.h"

namespace orv::im {

class TUserMng {
 public:
  // Adds a friend at the end of the list; a known id keeps its record (and
  // state) and the new one is discarded: false.
  bool AddUser(std::unique_ptr<TUser> user);
  // Frees the friend's record; false when the id is no friend.
  bool RemoveUser(std::int32_t userId);
  TUser* FindUser(std::int32_t userId) const;
  int Count() const { return static_cast<int>(friends_.size()); }
  // The friend at `index` of the list; nullptr when out of range.
  TUser* Items(int index) const;
  bool IsOnline(std::int32_t userId) const;
  // The friend's face number; 0 when the id is no friend.
  int FaceOf(std::int32_t userId) const;
  // The 1021 record: own id and every friend's id in list order.
  wire::TIMStateQuery BuildStateQuery(std::int32_t ownId) const;
  void Clear() { friends_.clear(); }

 private:
  std::vector<std::unique_ptr<TUser>> friends_;
};

}  // namespace orv::im
