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

// Where the clock starts and how fast it runs, read at its first use.
struct ClockSetting {
    std::int64_t system_origin_ms;
    std::int64_t clock_origin_ms;  // KOV_CLOCK_START, or the system's time
    std::int64_t rate;             // KOV_CLOCK_RATE: clock seconds per real second
};

ClockSetting read_setting() {
    std::int64_t origin = system_ms();
    ClockSetting setting{origin, origin, 1};
    if (const char* start = std::getenv("KOV_CLOCK_START"); start && *start) {
        if (auto instant = parse_iso_instant(start)) setting.clock_origin_ms = *instant;
    }
    setting.rate = clock_rate_setting().value_or(1);
    return setting;
}

}  // namespace

std::optional<std::int64_t> clock_rate_setting() {
    const char* text = std::getenv("KOV_CLOCK_RATE");
    if (!text || !*text) return 1;
    char* end = nullptr;
    long long rate = std::strtoll(text, &end, 10);
    if (*end != '\0' || rate < 1 || rate > 100000) return std::nullopt;
    return rate;
}

std::int64_t now_ms() {
    static const ClockSetting setting = read_setting();
    return setting.clock_origin_ms + (system_ms() - setting.system_origin_ms) * setting.rate;
}

std::int64_t now_seconds() { return now_ms() / 1000; }

}  // namespace kov::common
