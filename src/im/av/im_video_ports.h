#pragma once
// Which relay port the own stream goes to and which one brings the friend's,
// as the video start (4304) names them for user A and user B.
#include <cstdint>

#include "wire/records/im.h"

namespace orv::im {

struct ImVideoPorts {
  std::uint16_t send = 0;     // the own camera and microphone go here
  std::uint16_t receive = 0;  // the friend's stream comes from here
  // A port 0 names no relay port: nothing can be sent or received there.
  bool Usable() const { return send != 0 && receive != 0; }
};

// User A sends to the port at 16 and receives from the one at 24; anybody
// else (user B) the other way round.
ImVideoPorts ChooseVideoPorts(const wire::TIMVideoStart& start, std::int32_t ownUserId);

}  // namespace orv::im
