#pragma once
// What the Rotora window tests share: sounds that are only written down,
// message boxes that are only written down, and a window on a recording
// packet client and an animation clock the test advances.
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "rotora/wheel_sounds.h"
#include "support/recording_boxes.h"

namespace orv::rotora::testing {

// "play back", "stop Wheel", … in the order they happened.
class SoundLog {
 public:
  void Add(const QString& event) { events_ << event; }
  const QStringList& Events() const { return events_; }
  void Clear() { events_.clear(); }

 private:
  QStringList events_;
};

class LoggingBackend final : public WaveBackend {
 public:
  explicit LoggingBackend(std::shared_ptr<SoundLog> log) : log_(std::move(log)) {}
  std::unique_ptr<WaveChannel> Open(const QString& name, const QString&, bool) override {
    return std::make_unique<Channel>(log_, name);
  }

 private:
  struct Channel final : WaveChannel {
    Channel(std::shared_ptr<SoundLog> l, QString n) : log(std::move(l)), name(std::move(n)) {}
    void Play() override { log->Add(QStringLiteral("play ") + name); }
    void Stop() override { log->Add(QStringLiteral("stop ") + name); }
    std::shared_ptr<SoundLog> log;
    QString name;
  };
  std::shared_ptr<SoundLog> log_;
};

using ::orv::testing::RecordingBoxes;

}  // namespace orv::rotora::testing
