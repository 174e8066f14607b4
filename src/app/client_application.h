#pragma once
// The client program as one assembly: the audio/video engine, the shell's
// hooks (the room window, the IM chat windows' video part, profiles), the
// hidden main window with the data module, the hall and the tray, and the
// tray's notifications. `main` and the end-to-end tests build the program
// through it, so that what the tests drive is what users run.
#include <QObject>
#include <QString>
#include <memory>

#include "av/av_engine.h"

namespace orv::shell {
class TfrmHallForm;
class TfrmMainForm;
}  // namespace orv::shell

namespace orv::app {

class TrayNotifications;

struct ClientOptions {
  // The test picture and tone stand in for camera and microphone
  // ("--test-devices", or the per-user value TestDevices).
  bool testDevices = false;
  // The engine to use; empty: the GStreamer engine, or the null engine with
  // its reason where GStreamer cannot run.
  std::shared_ptr<av::AvEngine> engine;
};

class ClientApplication final : public QObject {
 public:
  // Needs the application object. Takes the shell's environment as the
  // caller left it (program folder, settings, packet clients of tests) and
  // fills in the engine and the window hooks.
  explicit ClientApplication(ClientOptions options);
  // The windows go first, then the engine they used; the hooks are cleared.
  ~ClientApplication() override;
  ClientApplication(const ClientApplication&) = delete;
  ClientApplication& operator=(const ClientApplication&) = delete;

  shell::TfrmMainForm& MainForm() { return *mainForm_; }
  shell::TfrmHallForm* Hall() const;
  av::AvEngine& Engine() const { return *engine_; }
  // What the program says once about missing devices (empty: nothing missing).
  const QString& DeviceNotice() const { return deviceNotice_; }

 private:
  // Shows the device notice in the first room the user enters.
  void OnRoomWindowCreated(QWidget* roomWindow);

  std::shared_ptr<av::AvEngine> engine_;
  QString deviceNotice_;
  bool deviceNoticeShown_ = false;
  std::unique_ptr<shell::TfrmMainForm> mainForm_;
  std::unique_ptr<TrayNotifications> trayNotifications_;
};

}  // namespace orv::app
