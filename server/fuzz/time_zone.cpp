// Time zone files and POSIX rules: any bytes parse to a zone or nothing, and a
// zone answers an offset span holding the instant for any instant.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "common/time_zone.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    (void)kov::common::TimeZone::parse_rule(bytes);
    auto zone = kov::common::TimeZone::parse("fuzz", bytes);
    if (!zone) return 0;
    for (std::int64_t instant : {-4'000'000'000LL, -1LL, 0LL, 1'772'400'000LL, 2'200'000'000LL, 4'000'000'000LL}) {
        auto offset = zone->offset_at(instant);
        if (offset.from > instant || offset.until <= instant) __builtin_trap();
        (void)zone->wall_ms(instant * 1000);
    }
    return 0;
}
