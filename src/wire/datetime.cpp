/*
 * Converts between the wire's day counts and Unix seconds or wall-clock fields. Day counts shift
 * by the epoch offset and scale by 86400, while calendar fields go through std::chrono days since
 * 1970.
 */
#include "wire/datetime.h"

#include <cmath>
#include <ctime>

namespace orv::wire {
namespace {
constexpr double kSecondsPerDay = 86400.0;
// Day counts the wire may carry: years 100 to 9999.
constexpr double kMinDays = -657434.0;
constexpr double kMaxDays = 2958465.0;
}  // namespace

// For example, Unix 0 gives 25569.0, and noon that day (43200 s) gives 25569.5.
double dayCountFromUnixSeconds(double unixSeconds) { return kUnixEpochInDays + unixSeconds / kSecondsPerDay; }

double unixSecondsFromDayCount(double days) { return (days - kUnixEpochInDays) * kSecondsPerDay; }

double nowLocalDayCount() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // Local fields, so the count records what the local clock showed.
  localtime_r(&now, &local);
  CivilTime t{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
  return dayCountFromCivil(t);
}

CivilTime civilFromDayCount(double days) {
  if (!std::isfinite(days) || days < kMinDays || days > kMaxDays) return {};
  using namespace std::chrono;
  // Round to the second first so that 0.99999 of a second does not show as :59.
  const auto totalSeconds = static_cast<long long>(std::llround(unixSecondsFromDayCount(days)));
  long long dayNumber = totalSeconds / 86400;
  long long secOfDay = totalSeconds % 86400;
  // Division truncates toward zero, so -1 s gives day 0 and second -1; this turns it into day -1
  // at 86399 s, which is 23:59:59.
  if (secOfDay < 0) {
    secOfDay += 86400;
    --dayNumber;
  }
  const year_month_day ymd{sys_days{std::chrono::days{dayNumber}}};
  CivilTime t;
  t.year = int(ymd.year());
  t.month = int(unsigned(ymd.month()));
  t.day = int(unsigned(ymd.day()));
  t.hour = int(secOfDay / 3600);
  t.minute = int(secOfDay / 60 % 60);
  t.second = int(secOfDay % 60);
  return t;
}

double dayCountFromCivil(const CivilTime& t) {
  using namespace std::chrono;
  const year_month_day ymd{year{t.year}, month{unsigned(t.month)}, day{unsigned(t.day)}};
  const long long dayNumber = sys_days{ymd}.time_since_epoch().count();
  // Time fields are not range-checked, so a minute of 90 carries into the next hour.
  const double secs = double(dayNumber) * kSecondsPerDay + t.hour * 3600.0 + t.minute * 60.0 + t.second;
  return dayCountFromUnixSeconds(secs);
}

}  // namespace orv::wire
