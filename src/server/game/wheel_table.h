#pragma once
// The prize table of the wheel: for each sector the gold it pays and its
// weight in the draw. The server draws every spin's sector from it; the
// client only turns the wheel to that sector.
#include <cstdint>
#include <string>
#include <vector>

namespace orv::server {

struct WheelSector {
  std::int32_t sector = 0;  // 1 … 8
  std::int32_t prize = 0;   // gold paid
  std::int32_t weight = 0;  // relative chance
};

using WheelTable = std::vector<WheelSector>;

// The table of a new server, and of the wheel picture the project draws:
// one spin of 100 gold pays back 86 on average.
WheelTable DefaultWheelTable();

// "sector:prize:weight" entries separated by commas, e.g. "1:0:34,8:2000:1";
// sectors 1 … 8, each at most once, prizes and weights not negative, some
// weight above zero. False with a reason when not.
bool ParseWheelTable(const std::string& text, WheelTable& table, std::string& error);
std::string WheelTableText(const WheelTable& table);

// The entry that `roll` (0 … total weight − 1) falls on.
const WheelSector& SectorForRoll(const WheelTable& table, std::uint32_t roll);
std::uint32_t TotalWeight(const WheelTable& table);

}  // namespace orv::server
