#pragma once
// The IM configuration and session values, one instance reachable from all
// IM code. Only the fields the network manager reads so far: the own user,
// the session key of the login answer, the IM server and the login state.
#include <QString>
#include <cstdint>

namespace orv::im {

// The logged-in user as far as the network manager needs it.
struct TIMOwnUser {
  std::int32_t UserID = 0;
  QString NickName;  // goes out cut to 16 GBK bytes
};

struct TIMCFG {
  TIMOwnUser OwnUser;
  // Set by a successful login answer (1012) and never cleared.
  bool LoggedIn = false;
  // From the login answer; 0 before, and then every packet carries 0.
  std::int32_t SessionKey = 0;
  std::uint32_t ServerIP = 0;  // IPv4, network order; 0 while unknown (nothing is sent)
  std::uint16_t ServerPort = 0;
};

}  // namespace orv::im
