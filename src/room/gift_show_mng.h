#pragma once
// The gift show manager: paces the lines of the gifts given in the room so
// that several gifts running at once are shown side by side, one unit of
// each per step, however many units a gift has. Widget-free; the room's
// packet pump asks it for the next step and appends that to the public view.
#include <QString>
#include <array>
#include <chrono>
#include <deque>
#include <functional>

namespace orv::room {

class TGiftShowMng {
 public:
  static constexpr int kQueueCount = 11;
  // Steps are at least this far apart.
  static constexpr std::chrono::milliseconds kStep{100};
  using Clock = std::chrono::steady_clock;

  explicit TGiftShowMng(std::function<Clock::time_point()> clock = &Clock::now);

  // `CurrentQueue` := the lowest empty queue; 0 when every queue holds lines.
  void SelectQueue();
  // Appends a line to the current queue.
  void AddLine(const QString& line);
  // Empties every queue (the "屏蔽道具" switch).
  void Clear();
  // One step: the first line of every non-empty queue, in queue order, each
  // in a "<div>"; empty when the step has nothing but white space.
  QString Release();
  // The packet pump's call: a step when more than kStep passed since the
  // last one, otherwise nothing.
  QString ReleaseDue();

  int CurrentQueue() const { return currentQueue_; }
  bool Empty() const;

 private:
  std::function<Clock::time_point()> clock_;
  std::array<std::deque<QString>, kQueueCount> queues_;
  int currentQueue_ = 0;
  Clock::time_point lastRelease_{};
  bool released_ = false;
};

}  // namespace orv::room
