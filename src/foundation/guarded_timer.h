#pragma once
// A periodic timer whose handler is never re-entered: a tick that comes while
// the handler still runs (it opened a modal box, or restarted the timer and
// turns the event loop) is dropped. Errors thrown by the handler are swallowed
// so that one bad tick does not end the program.
#include <QTimer>
#include <functional>
#include <memory>

namespace orv::foundation {

class TsTimer {
 public:
  TsTimer();
  ~TsTimer();
  TsTimer(const TsTimer&) = delete;
  TsTimer& operator=(const TsTimer&) = delete;

  // True while the handler runs.
  bool Busy() const { return busy_; }

  // Milliseconds between ticks, 1000 at first; 0 (or less) stops the timer.
  int Interval() const { return interval_; }
  bool Enabled() const { return enabled_; }
  const std::function<void()>& OnTimer() const { return onTimer_; }
  // True while ticks are coming.
  bool Running() const { return timer_.timerId() > 0; }

  // Each setter restarts the timer: it stops, then runs again when the
  // interval is positive, the timer is enabled and a handler is set. Throws
  // std::runtime_error("Not enough timers available") when the timer cannot
  // be started (no event loop in this thread).
  void SetInterval(int milliseconds);
  void SetEnabled(bool enabled);
  void SetOnTimer(std::function<void()> handler);

 private:
  void restart();
  void tick();

  QTimer timer_;
  bool busy_ = false;
  int interval_ = 1000;
  bool enabled_ = true;
  std::function<void()> onTimer_;
  // Lets a tick notice that its handler destroyed the timer.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace orv::foundation
