// The client's start-up work without a display: the data module loading the
// skin, 41 rank icons, 6 state icons and 100 faces from the built deployment
// folder, and the login window with its configuration, session state and hall
// manager up to the first probes (sent to a packet client that drops them).
// The time to a visible login window of the real program is printed by
// `ORVELLA_STARTUP_REPORT=1 OrvellaClient` and by tools/shell_shots.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include "foundation/configuration.h"
#include "foundation/session_state.h"
#include "protocol/hall_net_mng.h"
#include "shell/data_module.h"
#include "shell/login_window.h"
#include "shell/shell_env.h"
#include "transport/dropping_packet_client.h"

namespace {

const QString kDeploy = QStringLiteral(ORV_DEPLOY_DIR "/");

void BM_DataModule(benchmark::State& state) {
  for (auto _ : state) {
    orv::shell::Tdm data(kDeploy);
    benchmark::DoNotOptimize(data.FaceImageCount());
  }
}
BENCHMARK(BM_DataModule)->Unit(benchmark::kMillisecond);

void BM_LoginWindow(benchmark::State& state) {
  orv::shell::Tdm data(kDeploy);
  QTemporaryDir settings;
  orv::foundation::TCFGPlaces places;
  places.configDir = kDeploy + QStringLiteral("Config");
  places.settingsDir = settings.path();
  for (auto _ : state) {
    auto session = orv::foundation::TBChatCFG::Create({}, kDeploy, settings.path());
    orv::foundation::TCFG cfg(places);
    orv::protocol::THallNetMng mng(cfg, *session, std::make_shared<orv::transport::DroppingPacketClient>());
    orv::shell::TfrmLoginForm login(cfg, *session, mng);
    login.show();
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(login.isVisible());
  }
}
BENCHMARK(BM_LoginWindow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  orv::shell::Tdm::InstallFontSubstitutions();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
