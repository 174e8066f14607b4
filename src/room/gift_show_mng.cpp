/*
 * Paces gift lines through eleven queues. Before a gift's lines are added with AddLine,
 * SelectQueue points at the lowest empty queue, so gifts running together fill separate queues.
 * Each Release then takes the front line of every queue, making one step.
 */
#include "room/gift_show_mng.h"

#include <algorithm>

namespace orv::room {

TGiftShowMng::TGiftShowMng(std::function<Clock::time_point()> clock) : clock_(std::move(clock)) {}

void TGiftShowMng::SelectQueue() {
  const auto empty = std::find_if(queues_.begin(), queues_.end(), [](const auto& q) { return q.empty(); });
  currentQueue_ = empty == queues_.end() ? 0 : static_cast<int>(empty - queues_.begin());
}

void TGiftShowMng::AddLine(const QString& line) { queues_[static_cast<std::size_t>(currentQueue_)].push_back(line); }

void TGiftShowMng::Clear() {
  for (auto& q : queues_) q.clear();
}

QString TGiftShowMng::Release() {
  QString text;
  for (auto& q : queues_) {
    if (q.empty()) continue;
    text += QStringLiteral("<div>") + q.front() + QStringLiteral("</div>");
    q.pop_front();
  }
  return text.trimmed().isEmpty() ? QString() : text;
}

QString TGiftShowMng::ReleaseDue() {
  const Clock::time_point now = clock_();
  // The first call always releases. Later calls release only when strictly more than kStep has
  // passed: at 100 ms nothing, at 101 ms a step. The timer restarts even when the step is empty.
  if (released_ && now - lastRelease_ <= kStep) return {};
  released_ = true;
  lastRelease_ = now;
  return Release();
}

bool TGiftShowMng::Empty() const {
  return std::all_of(queues_.begin(), queues_.end(), [](const auto& q) { return q.empty(); });
}

}  // namespace orv::room
