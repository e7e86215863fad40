#pragma once
// Calendar days in UTC: parsing and printing `YYYY-MM-DD`, the instant of an
// ISO-8601 time, the UTC day and hour of epoch milliseconds, and ISO-8601
// printing.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov::common {

using Day = std::chrono::sys_days;

// A strict `YYYY-MM-DD` of a real calendar day, or nothing.
std::optional<Day> parse_day(std::string_view text);

// `YYYY-MM-DD`, zero-padded.
std::string format_day(Day day);

// 1 = Monday ... 7 = Sunday.
int iso_weekday(Day day);

// The instant, in milliseconds since the epoch, of an ISO-8601 time such as
// `2026-03-01T22:15:00.000Z` or `2026-03-02T01:15:00+03:00` (to the millisecond;
// a time without a zone is read as UTC); a bare day counts as its UTC midnight.
std::optional<std::int64_t> parse_iso_instant(std::string_view text);

// A calendar day and an hour of it.
struct UtcMoment {
    Day day;
    int hour = 0;
};
// The UTC day and hour of a time in milliseconds since the epoch (or of a
// zone's wall time counted the same way, see TimeZone::wall_ms).
UtcMoment utc_moment(std::int64_t epoch_ms);

// `YYYY-MM-DDTHH:MM:SS.mmmZ` of a time in milliseconds since the epoch.
std::string format_iso_millis(std::int64_t epoch_ms);

}  // namespace kov::common
