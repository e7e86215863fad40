// The one wall clock of the server: every stored time comes from here. With
// KOV_CLOCK_START (an ISO-8601 time) set, the clock shows that time at its
// first reading and runs on from there (for trying dates and time zones).
#pragma once

#include <cstdint>

namespace kov::common {

// The time now, in milliseconds since the epoch (UTC).
std::int64_t now_ms();
// The time now, in whole seconds since the epoch (UTC).
std::int64_t now_seconds();

}  // namespace kov::common
