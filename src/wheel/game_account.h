#pragma once
// What the game window shows of the player: the gold the server last
// reported, the price of one spin, the players on line and whether the game
// login succeeded. The window's labels only show these; the decisions read
// them here, never back from a label.
#include <cstdint>

namespace orv::wheel {

struct GameAccount {
  bool loggedIn = false;
  std::int32_t gold = 0;
  std::int32_t spinPrice = 0;
  std::int32_t onlineUsers = 0;

  // Whether the gold shown pays for one more spin.
  bool CanPayForSpin() const { return gold >= spinPrice; }
};

}  // namespace orv::wheel
