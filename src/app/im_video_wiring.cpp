/*
 * Adapts the hall to the IM layer's hooks. The video factory looks the hall up at each call and
 * builds an engine video part from the hall session's engine and folder and the IM logic's
 * configuration. The profile hook applies the data module's skin to each profile window.
 */
#include "app/im_video_wiring.h"

#include "foundation/session_state.h"
#include "im/av/ui/engine_video_part.h"
#include "im/av/ui/user_info_window.h"
#include "im/im_controller.h"
#include "shell/data_module.h"
#include "shell/hall_controller.h"
#include "shell/hall_window.h"
#include "shell/shell_env.h"

namespace orv::app {

im::ImVideoPartFactory ImVideoFactory(std::function<shell::TfrmHallForm*()> hall) {
  return [hall = std::move(hall)](const im::ImVideoPlaces& places) -> std::unique_ptr<im::ImVideoPart> {
    // The hall is fetched on each call, so a factory installed before the hall exists starts
    // working once it does.
    shell::TfrmHallForm* h = hall ? hall() : nullptr;
    im::ImController* imLogic = h ? h->Controller().Im() : nullptr;
    // Without a hall or an IM controller the factory returns null, and no video part is made.
    if (!imLogic) return nullptr;
    im::ImVideoContext context;
    context.engine = h->Session().Engine;
    context.cfg = &imLogic->Config();
    context.programFolder = h->Session().AppDir;
    // A fresh engine part factory is built for each call and applied at once to the given places.
    return im::MakeEngineVideoPart(std::move(context))(places);
  };
}

im::ShowProfileHook ImProfileHook() {
  // Profile windows wear the skin like the chat windows the hall makes.
  return im::MakeShowProfileHook(shell::AppDir(), [](QWidget* window) {
    // When there is no data module, the window gets no skin.
    if (shell::Tdm* d = shell::dm()) d->ApplySkin(window);
  });
}

}  // namespace orv::app
