/*
 * Parses, prints and draws from the wheel's sector table. ParseWheelTable checks a comma list
 * entry by entry and replaces the caller's table only when every entry is valid. It also requires
 * a weight total of 1 … 2^32 − 1, which keeps TotalWeight's 32-bit sum from overflowing.
 * SectorForRoll walks the entries in order, subtracting each weight until the roll falls inside
 * one.
 */
#include "server/game/wheel_table.h"

#include <set>
#include <sstream>
#include <stdexcept>

namespace orv::server {
namespace {

// A whole number with nothing but blanks around it.
bool ParseInt(const std::string& text, std::int32_t& out) {
  std::istringstream in(text);
  // Accepts blanks on either side but fails on trailing text such as "12x".
  return static_cast<bool>(in >> out) && (in >> std::ws).eof();
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(text);
  while (std::getline(in, part, separator)) parts.push_back(part);
  return parts;
}

}  // namespace

WheelTable DefaultWheelTable() {
  // The weights add up to 100, so each weight is the sector's chance in percent.
  return {{1, 0, 34}, {2, 20, 20}, {3, 50, 20}, {4, 100, 15}, {5, 200, 6}, {6, 500, 3}, {7, 1000, 1}, {8, 2000, 1}};
}

bool ParseWheelTable(const std::string& text, WheelTable& table, std::string& error) {
  WheelTable out;
  std::set<std::int32_t> seen;
  std::uint64_t total = 0;
  for (const std::string& entry : Split(text, ',')) {
    const std::vector<std::string> f = Split(entry, ':');
    WheelSector s;
    if (f.size() != 3 || !ParseInt(f[0], s.sector) || !ParseInt(f[1], s.prize) || !ParseInt(f[2], s.weight)) {
      error = "expected sector:prize:weight, got '" + entry + "'";
      return false;
    }
    // insert reports false for a sector already seen, which catches duplicates.
    if (s.sector < 1 || s.sector > 8 || !seen.insert(s.sector).second) {
      error = "sector " + std::to_string(s.sector) + " is not one of 1 to 8 or comes twice";
      return false;
    }
    if (s.prize < 0 || s.weight < 0) {
      error = "negative prize or weight in '" + entry + "'";
      return false;
    }
    total += static_cast<std::uint64_t>(s.weight);
    out.push_back(s);
  }
  if (total == 0 || total > 0xFFFFFFFFu) {
    error = "the weights must add up to more than 0 (and fit 32 bits)";
    return false;
  }
  table = std::move(out);
  return true;
}

std::string WheelTableText(const WheelTable& table) {
  std::string s;
  for (const WheelSector& e : table) {
    if (!s.empty()) s += ",";
    s += std::to_string(e.sector) + ":" + std::to_string(e.prize) + ":" + std::to_string(e.weight);
  }
  return s;
}

std::uint32_t TotalWeight(const WheelTable& table) {
  std::uint32_t total = 0;
  for (const WheelSector& e : table) total += static_cast<std::uint32_t>(e.weight);
  return total;
}

const WheelSector& SectorForRoll(const WheelTable& table, std::uint32_t roll) {
  for (const WheelSector& e : table) {
    // E.g. with the default table, roll 99 drops to 0 after subtracting 34, 20, 20, 15, 6, 3 and
    // 1, which is below sector 8's weight of 1. A sector of weight 0 is never chosen.
    if (roll < static_cast<std::uint32_t>(e.weight)) return e;
    roll -= static_cast<std::uint32_t>(e.weight);
  }
  // Reached only when the roll is at least the total weight, which includes any roll on an empty
  // table.
  throw std::out_of_range("roll beyond the wheel's total weight");
}

}  // namespace orv::server
