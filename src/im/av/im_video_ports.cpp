/*
 * User A sends to portA and receives from portB; every other id takes the reverse.
 */
#include "im/av/im_video_ports.h"

namespace orv::im {

ImVideoPorts ChooseVideoPorts(const wire::TIMVideoStart& start, std::int32_t ownUserId) {
  if (ownUserId == start.userA) return {start.portA, start.portB};
  return {start.portB, start.portA};
}

}  // namespace orv::im
