#include "wire/catalogue.h"
#include "wire/records/im.h"

namespace orv::wire {
namespace {

template <Record T>
constexpr CatalogueEntry sent(const char* name) {
  return entry<T>(Protocol::Im, Direction::ToServer, name);
}

template <Record T>
constexpr CatalogueEntry received(const char* name) {
  return entry<T>(Protocol::Im, Direction::ToClient, name);
}

// A record that travels both ways leaves at its exact length; received, it
// is read at that length or longer.
template <Record T>
constexpr CatalogueEntry receivedAtLeast(const char* name) {
  CatalogueEntry e = received<T>(name);
  if (e.length == Length::Exact) e.length = Length::AtLeast;
  return e;
}

constexpr CatalogueEntry kImCatalogue[] = {
    sent<TIMLogin>("TIMLogin"),                                // 1011 log in
    received<TIMLoginAnswer>("TIMLoginAnswer"),                // 1012 login answer
    sent<TIMLogout>("TIMLogout"),                              // 1013 log out
    sent<TIMStateQuery>("TIMStateQuery"),                      // 1021 ask for friend states
    received<TIMFriendStates>("TIMFriendStates"),              // 1022 friend states
    sent<TIMGetFriends>("TIMGetFriends"),                      // 2001 ask for the friend list
    received<TIMFriendList>("TIMFriendList"),                  // 2002 friend list
    sent<TIMFriendRequest>("TIMFriendRequest"),                // 2031 friend request
    receivedAtLeast<TIMFriendRequest>("TIMFriendRequest"),     // 2031 someone asks
    sent<TIMFriendReply>("TIMFriendReply"),                    // 2032 answer a friend request
    receivedAtLeast<TIMFriendReply>("TIMFriendReply"),         // 2032 answer to the own request
    sent<TIMDeleteFriend>("TIMDeleteFriend"),                  // 2041 delete a friend
    received<TIMDeleteFriendAnswer>("TIMDeleteFriendAnswer"),  // 2042 delete answer
    received<TIMProfileNotice>("TIMProfileNotice"),            // 3006 a user's profile
    received<TIMNotice3007>("TIMNotice3007"),                  // 3007 ignored
    received<TIMNotice3009>("TIMNotice3009"),                  // 3009 ignored
    sent<TIMChatText>("TIMChatText"),                          // 4010 chat text
    receivedAtLeast<TIMChatText>("TIMChatText"),               // 4010 chat text
    sent<TIMKeepAlive>("TIMKeepAlive"),                        // 4201 keep-alive
    received<TIMNotice4203>("TIMNotice4203"),                  // 4203 ignored
    sent<TIMVideoInvite>("TIMVideoInvite"),                    // 4301 video invitation
    receivedAtLeast<TIMVideoInvite>("TIMVideoInvite"),         // 4301 video invitation
    sent<TIMVideoReply>("TIMVideoReply"),                      // 4302 answer to an invitation
    receivedAtLeast<TIMVideoReply>("TIMVideoReply"),           // 4302 answer to an invitation
    sent<TIMVideoStop>("TIMVideoStop"),                        // 4303 video stopped
    receivedAtLeast<TIMVideoStop>("TIMVideoStop"),             // 4303 video stopped
    received<TIMVideoStart>("TIMVideoStart"),                  // 4304 relay ports, start
    sent<TIMGiveGift>("TIMGiveGift"),                          // 4501 give a gift
    received<TIMGiftRefused>("TIMGiftRefused"),                // 4502 gift refused
    received<TIMGiftGiven>("TIMGiftGiven"),                    // 4503 gift given (exactly 44)
};

}  // namespace

std::span<const CatalogueEntry> imCatalogue() { return kImCatalogue; }

}  // namespace orv::wire
