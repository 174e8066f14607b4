#pragma once
// The hooks through which the hall's IM windows get their video part and
// their profile windows: the chat windows' video part runs on the session's
// audio/video engine with the IM session of the hall's IM logic at the time
// of the call, and received profiles open in the profile window.
#include <functional>

#include "im/im_video_part.h"

namespace orv::shell {
class TfrmHallForm;
}

namespace orv::app {

// `hall` returns the hall window at the time of the call (it may not exist yet
// when the hook is installed); without a hall or an IM session no part is made.
im::ImVideoPartFactory ImVideoFactory(std::function<shell::TfrmHallForm*()> hall);
// The profile window, with the faces of the program folder, in the skin of
// the data module.
im::ShowProfileHook ImProfileHook();

}  // namespace orv::app
