#pragma once
// Flowers (`A_Chat_Flower`): a ready-made cheer line of
// "config/AcclamationMesssage.txt", chosen at random, sent as an ordinary
// chat message to the chat target at most once every ten seconds. Widget-free.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>

namespace orv::room {

class RoomController;

enum class FlowerOutcome {
  Sent,
  NoTarget,  // nothing selected in `E_Targert`: nothing happens
  TooSoon,   // private view: "献花时间间隔为10秒！现在还有%d秒。"
};

// The lines of the cheer file (GBK), empty lines left out; at most 64 KiB are read.
QStringList ReadFlowerLines(const QString& fileName);

class RoomFlowers {
 public:
  static constexpr std::uint32_t kGapSeconds = 10;

  explicit RoomFlowers(RoomController& room);

  // Milliseconds of the clock that also stamps the room's entry (`EnterTick`).
  void SetClock(std::function<std::uint32_t()> clock) { clock_ = std::move(clock); }
  // An index 0 … count − 1 (tests give their own).
  void SetRandom(std::function<int(int count)> random) { random_ = std::move(random); }

  FlowerOutcome SendFlower(bool whisper);

 private:
  RoomController& room_;
  std::function<std::uint32_t()> clock_;
  std::function<int(int)> random_;
};

}  // namespace orv::room
