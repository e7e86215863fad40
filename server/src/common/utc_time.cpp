/*
 * Converts between text and UTC time on top of the std::chrono calendar. parse_iso_instant() takes
 * its first ten characters through parse_day(), then reads the clock time and offset by position
 * and reduces them to epoch milliseconds; format_iso_millis() goes the other way through
 * format_day(). Malformed input gives an empty optional, not an exception.
 */
#include "common/utc_time.hpp"

#include <algorithm>
#include <cstdio>

namespace kov::common {
namespace {

// Accepts digits only, no sign or space, and leaves `out` alone on failure.
bool read_digits(std::string_view text, std::size_t pos, std::size_t count, int& out) {
    if (pos + count > text.size()) return false;
    int value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
    }
    out = value;
    return true;
}

}  // namespace

std::optional<Day> parse_day(std::string_view text) {
    int y = 0, m = 0, d = 0;
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    if (!read_digits(text, 0, 4, y) || !read_digits(text, 5, 2, m) || !read_digits(text, 8, 2, d)) return std::nullopt;
    std::chrono::year_month_day ymd{std::chrono::year{y}, std::chrono::month{static_cast<unsigned>(m)},
                                    std::chrono::day{static_cast<unsigned>(d)}};
    // Refuses well-formed text that names no real day, such as 2026-02-30.
    if (!ymd.ok()) return std::nullopt;
    return Day{ymd};
}

std::string format_day(Day day) {
    std::chrono::year_month_day ymd{day};
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    return buffer;
}

int iso_weekday(Day day) { return static_cast<int>(std::chrono::weekday{day}.iso_encoding()); }

std::optional<std::int64_t> parse_iso_instant(std::string_view text) {
    // A text shorter than ten characters gives a shorter piece, which parse_day() refuses, so the
    // indexing below starts from a known length.
    auto day = parse_day(text.substr(0, 10));
    if (!day) return std::nullopt;
    if (text.size() == 10) return std::chrono::sys_time<std::chrono::milliseconds>{*day}.time_since_epoch().count();
    int hour = 0, minute = 0;
    if (text.size() < 16 || (text[10] != 'T' && text[10] != 't' && text[10] != ' ') || text[13] != ':' ||
        !read_digits(text, 11, 2, hour) || !read_digits(text, 14, 2, minute) || hour > 23 || minute > 59) {
        return std::nullopt;
    }
    std::size_t pos = 16;
    int second = 0, millisecond = 0;
    if (pos < text.size() && text[pos] == ':') {
        // 60 is let through for leap seconds and folded into second 59 at the end.
        if (!read_digits(text, pos + 1, 2, second) || second > 60) return std::nullopt;
        pos += 3;
        if (pos < text.size() && (text[pos] == '.' || text[pos] == ',')) {
            ++pos;
            std::size_t start = pos;
            // Milliseconds count; finer digits are dropped.
            for (int scale = 100; pos < text.size() && text[pos] >= '0' && text[pos] <= '9'; ++pos, scale /= 10)
                millisecond += (text[pos] - '0') * scale;
            // A separator without digits is an error. Above, the scale falls 100, 10, 1, 0, so
            // ".5" gives 500 and ".1239" gives 123.
            if (pos == start) return std::nullopt;
        }
    }
    int offset_minutes = 0;
    if (pos == text.size()) {
        // A local time without a zone is read as UTC.
    } else if ((text[pos] == 'Z' || text[pos] == 'z') && pos + 1 == text.size()) {
    } else if (text[pos] == '+' || text[pos] == '-') {
        int oh = 0, om = 0;
        // Both "+03:00" and "+0300" are read; the minutes are required, and nothing may follow
        // them.
        bool colon = pos + 3 < text.size() && text[pos + 3] == ':';
        std::size_t minute_pos = colon ? pos + 4 : pos + 3;
        if (!read_digits(text, pos + 1, 2, oh) || !read_digits(text, minute_pos, 2, om) ||
            minute_pos + 2 != text.size() || oh > 23 || om > 59) {
            return std::nullopt;
        }
        offset_minutes = (oh * 60 + om) * (text[pos] == '-' ? -1 : 1);
    } else {
        return std::nullopt;
    }
    // The offset is subtracted to get UTC: 01:15+03:00 has 15 - 180 = -165 minutes, so 01:00
    // becomes 22:15 of the day before. A second of 60 counts as 59 with its fraction dropped, so
    // the result stays within the same minute.
    auto moment = std::chrono::sys_time<std::chrono::seconds>{*day} + std::chrono::hours{hour} +
                  std::chrono::minutes{minute - offset_minutes} + std::chrono::seconds{std::min(second, 59)};
    return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count() +
           (second > 59 ? 0 : millisecond);
}

UtcMoment utc_moment(std::int64_t epoch_ms) {
    // floor() and not a cast, which would round toward zero: -1 ms belongs to hour 23 of
    // 1969-12-31.
    auto hour = std::chrono::floor<std::chrono::hours>(
        std::chrono::sys_time<std::chrono::milliseconds>{std::chrono::milliseconds{epoch_ms}});
    auto day = std::chrono::floor<std::chrono::days>(hour);
    return UtcMoment{day, static_cast<int>((hour - day).count())};
}

std::string format_iso_millis(std::int64_t epoch_ms) {
    std::chrono::sys_time<std::chrono::milliseconds> time{std::chrono::milliseconds{epoch_ms}};
    auto day = std::chrono::floor<std::chrono::days>(time);
    // The day is rounded down, so the rest is never negative and -1 prints as
    // 1969-12-31T23:59:59.999Z.
    std::chrono::hh_mm_ss<std::chrono::milliseconds> clock{time - day};
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%sT%02d:%02d:%02d.%03dZ", format_day(day).c_str(),
                  static_cast<int>(clock.hours().count()), static_cast<int>(clock.minutes().count()),
                  static_cast<int>(clock.seconds().count()), static_cast<int>(clock.subseconds().count()));
    return buffer;
}

}  // namespace kov::common
