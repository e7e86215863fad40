// The one wall clock of the server: every stored time comes from here. With
// KOV_CLOCK_START (an ISO-8601 time) set, the clock shows that time at its
// first reading and runs on from there (for trying dates and time zones);
// KOV_CLOCK_RATE (a whole number from 1 to 100000) makes it run that many
// times faster than real time (for watching days of history in minutes).
#pragma once

#include <cstdint>
#include <optional>

namespace kov::common {

// The time now, in milliseconds since the epoch (UTC).
std::int64_t now_ms();
// The time now, in whole seconds since the epoch (UTC).
std::int64_t now_seconds();
// KOV_CLOCK_RATE as a number (1 when unset); nothing when it is not one the clock takes.
std::optional<std::int64_t> clock_rate_setting();

}  // namespace kov::common
