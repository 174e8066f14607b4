/*
 * Tests PacketPump, which handles records through events posted to the Qt loop, calling its
 * handler once per turn until the handler returns false. Each test drives the loop by hand with
 * oneTurn, so the effect of every turn can be checked. The tests cover coalesced wakes and arrival
 * order, a modal loop inside the handler, a wake posted from another thread, and a handler that
 * throws.
 */
#include "foundation/packet_pump.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <deque>
#include <thread>

namespace orv::foundation {
namespace {

// There is one QCoreApplication for the whole binary, and an existing one is reused. argc and argv
// are static because Qt needs them to stay valid while the application exists.
QCoreApplication& app() {
  static int argc = 1;
  static char name[] = "pump_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* a =
      QCoreApplication::instance() ? QCoreApplication::instance() : new QCoreApplication(argc, argv);
  return *static_cast<QCoreApplication*>(a);
}

// Processes posted events once (one event-loop turn).
void oneTurn() { QCoreApplication::sendPostedEvents(nullptr, 0); }

TEST(PacketPump, HandlesOneRecordPerTurnInArrivalOrder) {
  app();
  std::deque<int> queue{1, 2, 3};
  std::vector<int> handled;
  PacketPump pump([&] {
    if (queue.empty()) return false;
    handled.push_back(queue.front());
    queue.pop_front();
    return true;
  });
  pump.wake();
  // A wake while one is pending adds no extra work: after the first turn, only one record is
  // handled.
  pump.wake();  // coalesced with the first
  oneTurn();
  EXPECT_EQ(handled, (std::vector<int>{1}));
  oneTurn();
  EXPECT_EQ(handled, (std::vector<int>{1, 2}));
  oneTurn();
  oneTurn();
  EXPECT_EQ(handled, (std::vector<int>{1, 2, 3}));
  // The handler returned false on the empty queue, so the pump schedules nothing more.
  oneTurn();  // queue empty: the pump goes idle
  EXPECT_EQ(handled.size(), 3u);
}

TEST(PacketPump, ModalLoopInHandlerHoldsRecordsAndLosesNoWakeUp) {
  app();
  std::deque<int> queue{1, 2};
  std::vector<int> handled;
  std::vector<int> seenWhileModal;
  PacketPump* self = nullptr;
  PacketPump pump([&] {
    if (queue.empty()) return false;
    const int v = queue.front();
    queue.pop_front();
    handled.push_back(v);
    if (v == 1) {
      // A modal box: a nested loop runs while the first record is handled.
      self->wake();
      QEventLoop modal;
      QTimer::singleShot(0, &modal, [&] {
        seenWhileModal = handled;
        modal.quit();
      });
      modal.exec();
    }
    return true;
  });
  self = &pump;
  pump.wake();
  for (int i = 0; i < 6; ++i) oneTurn();
  // The wake made inside the busy handler is neither lost nor run inside the nested loop: record 2
  // waits until the modal loop ends.
  EXPECT_EQ(seenWhileModal, (std::vector<int>{1}));  // record 2 waited for the box to close
  EXPECT_EQ(handled, (std::vector<int>{1, 2}));
}

TEST(PacketPump, WakeFromAnotherThreadReachesTheLoop) {
  app();
  bool ran = false;
  QEventLoop loop;
  PacketPump pump([&] {
    ran = true;
    loop.quit();
    return false;
  });
  std::thread producer([&] { pump.wake(); });
  // The producer is joined before exec, so the posted wake is already waiting when the loop
  // starts.
  producer.join();
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);  // guard only; the wake ends the loop
  loop.exec();
  EXPECT_TRUE(ran);
}

TEST(PacketPump, HandlerExceptionDoesNotStopThePump) {
  app();
  int calls = 0;
  PacketPump pump([&]() -> bool {
    ++calls;
    if (calls == 1) throw std::runtime_error("bad record");
    return false;
  });
  pump.wake();
  oneTurn();
  oneTurn();
  // The first call threw, yet the second turn still called the handler, and the busy state was
  // cleared.
  EXPECT_EQ(calls, 2);
  EXPECT_FALSE(pump.busy());
}

}  // namespace
}  // namespace orv::foundation
