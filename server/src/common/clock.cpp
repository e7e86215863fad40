/*
 * Reads the system clock and adds a fixed shift, which is zero when KOV_CLOCK_START is unset,
 * empty or cannot be parsed.
 */
#include "common/clock.hpp"

#include <chrono>
#include <cstdlib>

#include "common/utc_time.hpp"

namespace kov::common {
namespace {

std::int64_t system_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// How far the clock is set from the system's (KOV_CLOCK_START).
std::int64_t clock_shift_ms() {
    const char* start = std::getenv("KOV_CLOCK_START");
    if (!start || !*start) return 0;
    auto instant = parse_iso_instant(start);
    return instant ? *instant - system_ms() : 0;
}

}  // namespace

std::int64_t now_ms() {
    // Worked out once: a start of 5000 read at system time 8000 gives -3000, so 8250 later shows
    // as 5250.
    static const std::int64_t shift = clock_shift_ms();
    return system_ms() + shift;
}

std::int64_t now_seconds() { return now_ms() / 1000; }

}  // namespace kov::common
