/*
 * Sets up the client process: uses the given media engine or creates one, installs fonts and
 * translations, fills the shell environment's hooks, then builds the main window and tray
 * notifications. The hooks reach the hall through Hall(), so they yield nothing until the main
 * window exists. When the engine reports a device notice, it is shown once, as a private system
 * message in the first room entered.
 */
#include "app/client_application.h"

#include <QCoreApplication>
#include <QPointer>

#include "app/device_notice.h"
#include "app/im_video_wiring.h"
#include "app/room_window_factory.h"
#include "app/tray_notifications.h"
#include "av/gst/gst_av_engine.h"
#include "foundation/client_log.h"
#include "room/room_controller.h"
#include "room/ui/room_window.h"
#include "shell/data_module.h"
#include "shell/hall_window.h"
#include "shell/shell_env.h"
#include "shell/start_up.h"
#include "shell/tray_window.h"

namespace orv::app {

// An engine passed in through the options is kept; only when none is given is one created,
// honouring the test-device flag.
ClientApplication::ClientApplication(ClientOptions options) : engine_(std::move(options.engine)) {
  if (!engine_) {
    av::GstEngineOptions gst;
    gst.testDevices = options.testDevices;
    engine_ = av::CreateAvEngine(std::move(gst));
  }
  deviceNotice_ = DeviceNoticeText(engine_->Devices());
  if (!deviceNotice_.isEmpty()) foundation::LogEvent(QStringLiteral("devices"), deviceNotice_);

  shell::Tdm::InstallFontSubstitutions();
  if (auto* app = QCoreApplication::instance()) {
    // The static flag stops translations from being installed again when another ClientApplication
    // is built in the same process.
    static bool translated = false;  // once per process
    if (!translated) shell::InstallQtTranslations(*app);
    translated = true;
  }

  auto& env = shell::shellEnv();
  env.engine = engine_;
  // The hooks find the hall through the main window, which exists once the
  // constructor below returned; until then they make nothing.
  const auto hall = [this] { return Hall(); };
  env.createRoomWindow = RoomWindowFactory(hall);
  env.imVideoFactory = ImVideoFactory(hall);
  env.imShowProfile = ImProfileHook();

  mainForm_ = std::make_unique<shell::TfrmMainForm>();
  trayNotifications_ = std::make_unique<TrayNotifications>(mainForm_->TrayIcon());
  if (shell::TfrmHallForm* h = Hall())
    connect(h, &shell::TfrmHallForm::roomWindowCreated, this, &ClientApplication::OnRoomWindowCreated);
}

ClientApplication::~ClientApplication() {
  // The tray notifications are built from the main window's tray icon, so they go first; clearing
  // the hooks and the engine leaves the shared environment holding nothing from this instance.
  trayNotifications_.reset();
  mainForm_.reset();
  auto& env = shell::shellEnv();
  env.createRoomWindow = nullptr;
  env.imVideoFactory = nullptr;
  env.imShowProfile = nullptr;
  env.engine.reset();
}

shell::TfrmHallForm* ClientApplication::Hall() const { return mainForm_ ? mainForm_->Hall() : nullptr; }

void ClientApplication::OnRoomWindowCreated(QWidget* roomWindow) {
  // The notice is shown once per process run of this object; later room windows return here once
  // the flag is set.
  if (deviceNotice_.isEmpty() || deviceNoticeShown_) return;
  auto* room = qobject_cast<room::TfrmbMainForm*>(roomWindow);
  if (!room) return;
  // After the room login answer, which clears the views.
  QPointer<room::TfrmbMainForm> guard(room);
  // The guard is checked because the window may be destroyed before roomEntered fires.
  connect(room, &room::TfrmbMainForm::roomEntered, this, [this, guard] {
    if (!guard || deviceNoticeShown_) return;
    deviceNoticeShown_ = true;
    guard->Room().ShowSystemMessage(room::ChatView::Private, deviceNotice_);
  });
}

}  // namespace orv::app
