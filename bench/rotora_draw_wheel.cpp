// Time of one redraw of the wheel (board, rotated wheel, overlay into the
// off-screen surface) on the project's own 550 × 490 pictures; the spin
// redraws every 30 ms and the brake as often as every millisecond.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "rotora/ui/game_window.h"

namespace {

class Silent final : public orv::rotora::WaveBackend {
 public:
  std::unique_ptr<orv::rotora::WaveChannel> Open(const QString&, const QString&, bool) override { return nullptr; }
};

void BM_DrawWheel(benchmark::State& state) {
  orv::rotora::RotoraSetup s;
  s.programFolder = QStringLiteral(ORV_DEPLOY_DIR);
  s.sounds = [] { return std::make_unique<Silent>(); };
  orv::rotora::TfrmRotora_Client w(std::move(s));
  w.PrepareWindow();
  if (w.Surface().size() != QSize(550, 490)) {
    state.SkipWithError("the game's pictures were not found");
    return;
  }
  int angle = 0;
  for (auto _ : state) {
    w.DrawWheel(angle);
    angle = (angle + 5) % 360;
  }
}
BENCHMARK(BM_DrawWheel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
