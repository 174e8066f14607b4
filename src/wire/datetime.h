#pragma once
// Time stamps on the wire: a double counting days since 30 December 1899,
// the fraction being the time of day.
#include <chrono>
#include <cstdint>

namespace orv::wire {

// Days between 1899-12-30 and 1970-01-01.
inline constexpr double kUnixEpochInDays = 25569.0;

// A local wall-clock time as a day count (no time zone: what the clock showed).
double dayCountFromUnixSeconds(double unixSeconds);
double unixSecondsFromDayCount(double days);

// The current local date and time as a day count.
double nowLocalDayCount();

// Wall-clock fields of a day count; out-of-range or non-finite values give the epoch.
struct CivilTime {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;
};
CivilTime civilFromDayCount(double days);
double dayCountFromCivil(const CivilTime& t);

}  // namespace orv::wire
