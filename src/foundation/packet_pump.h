#pragma once
// The pump that feeds a window its received records: instead of polling the
// receive queue on a fast timer, the queue wakes the pump when it becomes
// non-empty, and the pump handles one record per event-loop turn, in arrival
// order. A handler that opens a modal box runs a nested event loop; the pump
// does not re-enter it then, and resumes once the handler has returned.
#include <QObject>

#include <atomic>
#include <functional>

namespace orv::foundation {

class PacketPump final : public QObject {
 public:
  // Takes at most one record from the queue and handles it; returns whether
  // it found one. Exceptions are swallowed (a handler never stops the pump).
  using HandleOne = std::function<bool()>;

  explicit PacketPump(HandleOne handleOne, QObject* parent = nullptr);

  // Thread-safe: asks for a turn of the pump (coalesced with pending asks).
  void wake();

  // True while a record is being handled (the re-entrance guard).
  bool busy() const { return busy_; }

 protected:
  bool event(QEvent* e) override;

 private:
  void turn();

  HandleOne handleOne_;
  std::atomic<bool> posted_{false};
  bool busy_ = false;
  bool wokenWhileBusy_ = false;
};

}  // namespace orv::foundation
