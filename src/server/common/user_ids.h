#pragma once
// The ranges of user ids: accounts below the guests, guests in their own range.
#include <cstdint>

namespace orv::server {

// Ordinary accounts have ids below this; guests get ids above it.
inline constexpr std::int32_t kFirstGuestId = 800000001;
inline constexpr std::int32_t kLastGuestId = 899999999;
inline constexpr std::int32_t kSiteAdministratorId = 10000;

inline bool IsGuestId(std::int64_t userId) { return userId >= kFirstGuestId && userId <= kLastGuestId; }

}  // namespace orv::server
