/*
 * Turns the bytes of a TZif file into rising transitions plus an optional footer rule, and tells
 * from them which UTC offset holds at an instant and over what span. find() checks the name, reads
 * the file, hands the bytes to parse() and keeps the result in a process-wide table behind a
 * mutex. Conversions go through offset_at(), which chooses between the listed transitions and
 * rule_offset_at(). A zone does not change once parsed, so threads can share it; WallClock
 * rewrites its remembered span without a lock, so each thread needs its own.
 */
#include "common/time_zone.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <unordered_map>

namespace kov::common {
namespace {

// Open ends of an Offset span: no earlier change, no later change.
constexpr std::int64_t kMinInstant = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxInstant = std::numeric_limits<std::int64_t>::max();
// No zone is further than this from UTC; RFC 8536 bounds offsets just above 24 hours.
constexpr std::int64_t kMaxOffset = 26 * 3600;
// Zone files are a few kilobytes; anything far larger is not one.
constexpr std::uintmax_t kMaxFileSize = 256 * 1024;

// Rounds toward minus infinity, where C++ division rounds toward zero, so times before 1970 land
// in the right second and day: -1500 / 1000 gives -1 with a remainder, hence -2.
std::int64_t floor_div(std::int64_t value, std::int64_t divisor) {
    std::int64_t quotient = value / divisor;
    return (value % divisor != 0 && (value < 0) != (divisor < 0)) ? quotient - 1 : quotient;
}

// Big-endian. The cast keeps a byte of 0x80 or more from being sign-extended over the higher bits.
// Bounds are not checked here: the caller has made sure that four bytes follow `at`.
std::uint32_t read_u32(std::string_view data, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return value;
}

std::int64_t read_i64(std::string_view data, std::size_t at) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
    return static_cast<std::int64_t>(value);
}

// The file's counts are 32 bits wide; holding them in 64 keeps the products and sums of
// block_size() from overflowing, so a corrupt count fails the size check instead of wrapping past
// it.
struct Header {
    char version = 0;
    std::uint64_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;

    // Bytes of the data after a 44-byte header, with times of 4 bytes in the first block and 8 in
    // the second. Two transitions, one type and four name characters at 8 bytes take 2*8 + 2 + 6 +
    // 4 = 28.
    std::uint64_t block_size(std::uint64_t time_size) const {
        return time * time_size + time + type * 6 + chars + leap * (time_size + 4) + isstd + isut;
    }
};

// The length test comes first, so neither substr() nor the reads below can leave the data. The
// version is a character, to be compared with '2' and not 2.
std::optional<Header> read_header(std::string_view data, std::size_t at) {
    if (data.size() < at + 44 || data.substr(at, 4) != "TZif") return std::nullopt;
    Header header;
    header.version = data[at + 4];
    header.isut = read_u32(data, at + 20);
    header.isstd = read_u32(data, at + 24);
    header.leap = read_u32(data, at + 28);
    header.time = read_u32(data, at + 32);
    header.type = read_u32(data, at + 36);
    header.chars = read_u32(data, at + 40);
    return header;
}

// Reads the pieces of a POSIX TZ string from left to right.
class RuleReader {
public:
    // Keeps only a view, so the text must outlive the reader. A failed read may leave pos_ inside
    // a piece; the caller then gives up the whole string.
    explicit RuleReader(std::string_view text) : text_(text) {}
    bool done() const { return pos_ == text_.size(); }
    bool next_is(char c) const { return pos_ < text_.size() && text_[pos_] == c; }
    // Tells a DST name followed by its own offset ("CEST-2,") from one followed directly by the
    // dates ("CEST,").
    bool next_starts_offset() const {
        return pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-' || is_digit(text_[pos_]));
    }
    bool skip(char c) {
        if (!next_is(c)) return false;
        ++pos_;
        return true;
    }

    // A zone abbreviation: three or more letters, or anything quoted in <>.
    bool name() {
        if (skip('<')) {
            // The quoted text, as in "<+03>-3", is passed over unchecked except that it may not be
            // empty.
            std::size_t close = text_.find('>', pos_);
            if (close == std::string_view::npos || close == pos_) return false;
            pos_ = close + 1;
            return true;
        }
        std::size_t start = pos_;
        while (pos_ < text_.size() &&
               ((text_[pos_] >= 'A' && text_[pos_] <= 'Z') || (text_[pos_] >= 'a' && text_[pos_] <= 'z')))
            ++pos_;
        return pos_ - start >= 3;
    }

    // [+-]hh[:mm[:ss]] in seconds; hours up to `max_hours`.
    std::optional<std::int64_t> duration(int max_hours) {
        int sign = 1;
        if (skip('-'))
            sign = -1;
        else
            skip('+');
        // Three digits, because the time of a change may go up to 167 hours.
        auto hours = number(3);
        if (!hours || *hours > max_hours) return std::nullopt;
        std::int64_t seconds = *hours * 3600;
        for (int factor : {60, 1}) {
            if (!skip(':')) break;
            auto part = number(2);
            if (!part || *part > 59) return std::nullopt;
            seconds += *part * factor;
        }
        // The sign covers the whole duration: "-1:30" is -5400, not -3600 + 1800.
        return sign * seconds;
    }

    std::optional<TimeZone::Rule::Date> date() {
        TimeZone::Rule::Date date;
        if (skip('J')) {
            auto day = number(3);
            if (!day || *day < 1 || *day > 365) return std::nullopt;
            date.kind = 'J';
            date.day = static_cast<int>(*day);
        } else if (skip('M')) {
            auto month = number(2);
            if (!month || !skip('.')) return std::nullopt;
            auto week = number(1);
            if (!week || !skip('.')) return std::nullopt;
            auto weekday = number(1);
            // Week 5 means the last such weekday of the month. number() never yields a negative,
            // so the weekday needs only its upper bound.
            if (!weekday || *month < 1 || *month > 12 || *week < 1 || *week > 5 || *weekday > 6) return std::nullopt;
            date.kind = 'M';
            date.month = static_cast<int>(*month);
            date.week = static_cast<int>(*week);
            date.weekday = static_cast<int>(*weekday);
        } else {
            auto day = number(3);
            if (!day || *day > 365) return std::nullopt;
            date.kind = 'D';
            date.day = static_cast<int>(*day);
        }
        return date;
    }

private:
    static bool is_digit(char c) { return c >= '0' && c <= '9'; }

    // Stops after `max_digits`, which also bounds the value. Further digits stay for the next
    // piece and fail there: in "M111.1.0" the month reads as 11 and the '.' is then missing.
    std::optional<std::int64_t> number(std::size_t max_digits) {
        std::size_t start = pos_;
        std::int64_t value = 0;
        while (pos_ < text_.size() && pos_ - start < max_digits && is_digit(text_[pos_]))
            value = value * 10 + (text_[pos_++] - '0');
        if (pos_ == start) return std::nullopt;
        return value;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
};

// The day (since the epoch) that a rule date names in `year`.
std::int64_t rule_day(const TimeZone::Rule::Date& date, int year) {
    using namespace std::chrono;
    auto january_first = sys_days{std::chrono::year{year} / January / 1};
    auto first = january_first.time_since_epoch().count();
    switch (date.kind) {
        // Day 60 is March 1 in every year, so from there on a leap year adds one to step over
        // February 29. Kind 'D' counts that day and needs no correction.
        case 'J': return first + date.day - 1 + (std::chrono::year{year}.is_leap() && date.day >= 60 ? 1 : 0);
        case 'D': return first + date.day;
        default: break;
    }
    auto month_start = sys_days{std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(date.month)} / 1};
    auto next_month =
        sys_days{(std::chrono::year{year} / std::chrono::month{static_cast<unsigned>(date.month)} / 1) + months{1}};
    auto first_weekday = static_cast<int>(weekday{month_start}.c_encoding());
    // The first such weekday of the month plus whole weeks; week 5 may run into the next month and
    // is then stepped back. For M10.5.0 in 2026, October 1 is a Thursday (4), so 3 + 28 days give
    // November 1, and one week back gives October 25.
    auto day = month_start + days{(date.weekday - first_weekday + 7) % 7 + (date.week - 1) * 7};
    while (day >= next_month) day -= days{7};
    return day.time_since_epoch().count();
}

int civil_year(std::int64_t epoch_seconds) {
    auto day = std::chrono::sys_days{std::chrono::days{floor_div(epoch_seconds, 86400)}};
    return static_cast<int>(std::chrono::year_month_day{day}.year());
}

// Without '.' among the allowed characters no ".." can climb out of the folder, and a leading '/'
// is refused because joining an absolute path would replace the folder.
bool valid_zone_name(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '/' || name.back() == '/') return false;
    char previous = 0;
    for (char c : name) {
        bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                       c == '-' || c == '+' || c == '/';
        if (!allowed || (c == '/' && previous == '/')) return false;
        previous = c;
    }
    return true;
}

// A folder such as "Europe" passes the name check and is turned away here. The size is tested
// before reading, so a huge file is not loaded.
std::optional<std::string> read_zone_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    auto size = std::filesystem::file_size(file, ec);
    if (ec || size > kMaxFileSize) return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return data;
}

}  // namespace

// "CET-1CEST,M3.5.0,M10.5.0/3" gives std_offset 3600, dst_offset 7200, start_time 7200 by default
// and end_time 10800.
std::optional<TimeZone::Rule> TimeZone::parse_rule(std::string_view text) {
    RuleReader reader(text);
    Rule rule;
    if (!reader.name()) return std::nullopt;
    auto std_offset = reader.duration(24);
    if (!std_offset) return std::nullopt;
    rule.std_offset = -*std_offset;  // POSIX counts west of UTC as positive
    if (reader.done()) return rule;
    if (!reader.name()) return std::nullopt;
    rule.has_dst = true;
    // DST is one hour ahead of standard time unless the string states its offset.
    rule.dst_offset = rule.std_offset + 3600;
    if (reader.next_starts_offset()) {
        auto dst_offset = reader.duration(24);
        if (!dst_offset) return std::nullopt;
        rule.dst_offset = -*dst_offset;
    }
    // A DST name without the dates of its changes leaves them to the
    // implementation; zone files always give them.
    if (!reader.skip(',')) return std::nullopt;
    // Start and end have the same form, so one loop fills both through pointers. The comma before
    // the start is already read; only the end needs another.
    for (auto [date, time] : {std::pair{&rule.start_date, &rule.start_time}, {&rule.end_date, &rule.end_time}}) {
        if (date == &rule.end_date && !reader.skip(',')) return std::nullopt;
        auto parsed = reader.date();
        if (!parsed) return std::nullopt;
        *date = *parsed;
        if (reader.skip('/')) {
            // May be negative or exceed a day, so a change can fall on a day before or after the
            // one its date names.
            auto at = reader.duration(167);
            if (!at) return std::nullopt;
            *time = *at;
        }
    }
    if (!reader.done() || std::abs(rule.std_offset) > kMaxOffset || std::abs(rule.dst_offset) > kMaxOffset)
        return std::nullopt;
    return rule;
}

std::optional<TimeZone> TimeZone::parse(std::string name, std::string_view data) {
    auto first = read_header(data, 0);
    if (!first) return std::nullopt;
    Header header = *first;
    std::uint64_t time_size = 4;
    std::uint64_t at = 44;
    // From version 2 on the file holds its data twice, first with 32-bit times and then with
    // 64-bit ones. The first block is skipped by its computed size and the second header replaces
    // the first.
    if (header.version >= '2') {
        at += header.block_size(4);
        if (at > data.size()) return std::nullopt;
        auto second = read_header(data, at);
        if (!second) return std::nullopt;
        header = *second;
        at += 44;
        time_size = 8;
    }
    // Zones counting leap seconds ("right/...") keep another time scale: not ours.
    if (header.leap != 0 || header.type == 0 || header.type > 256 || data.size() < at + header.block_size(time_size))
        return std::nullopt;

    TimeZone zone;
    zone.name_ = std::move(name);
    zone.transitions_.reserve(header.time);
    for (std::uint64_t i = 0; i < header.time; ++i, at += time_size) {
        std::int64_t instant = time_size == 8 ? read_i64(data, at) : static_cast<std::int32_t>(read_u32(data, at));
        // offset_at() searches by bisection, which needs rising instants, so an equal or earlier
        // one rejects the file.
        if (!zone.transitions_.empty() && instant <= zone.transitions_.back()) return std::nullopt;
        zone.transitions_.push_back(instant);
    }
    for (std::uint64_t i = 0; i < header.time; ++i, ++at) {
        auto type = static_cast<unsigned char>(data[at]);
        // Checked once here, so offset_at() can index types_ without a test. At most 256 types are
        // accepted, so the index fits its byte.
        if (type >= header.type) return std::nullopt;
        zone.transition_types_.push_back(type);
    }
    for (std::uint64_t i = 0; i < header.type; ++i, at += 6) {
        // Each record is 6 bytes: the offset, a DST flag at +4 that is not used, and at +5 an
        // index into the names, which is only range-checked.
        std::int64_t offset = static_cast<std::int32_t>(read_u32(data, at));
        if (std::abs(offset) > kMaxOffset ||
            static_cast<unsigned char>(data[at + 5]) >= std::max<std::uint64_t>(header.chars, 1))
            return std::nullopt;
        zone.types_.push_back(offset);
    }
    at += header.chars + header.leap * (time_size + 4) + header.isstd + header.isut;
    // The footer stands between two newlines. An empty one leaves rule_ unset, and the last
    // transition's offset then holds without end.
    if (header.version >= '2') {
        if (at >= data.size() || data[at] != '\n') return std::nullopt;
        std::size_t end = data.find('\n', at + 1);
        if (end == std::string_view::npos) return std::nullopt;
        std::string_view footer = data.substr(at + 1, end - at - 1);
        if (!footer.empty()) {
            zone.rule_ = parse_rule(footer);
            if (!zone.rule_) return std::nullopt;
        }
    }
    return zone;
}

std::shared_ptr<const TimeZone> TimeZone::utc() {
    // Built once, on first use, even when threads race. With no transitions and no rule,
    // offset_at() returns the single offset 0 for all instants.
    static const auto zone = [] {
        TimeZone utc;
        utc.name_ = "UTC";
        utc.types_.push_back(0);
        return std::make_shared<const TimeZone>(std::move(utc));
    }();
    return zone;
}

// The lock is not held while the file is read and parsed, so a slow disk does not block other
// lookups. Failures are not kept: the next call tries the file again.
std::shared_ptr<const TimeZone> TimeZone::find(std::string_view name) {
    if (name == "UTC") return utc();
    if (!valid_zone_name(name)) return nullptr;
    static std::mutex mutex;
    static std::unordered_map<std::string, std::shared_ptr<const TimeZone>> zones;
    std::string key(name);
    {
        std::lock_guard lock(mutex);
        if (auto found = zones.find(key); found != zones.end()) return found->second;
    }
    const char* folder = std::getenv("TZDIR");
    auto data = read_zone_file(std::filesystem::path(folder && *folder ? folder : "/usr/share/zoneinfo") / key);
    if (!data) return nullptr;
    auto zone = parse(key, *data);
    if (!zone) return nullptr;
    auto shared = std::make_shared<const TimeZone>(std::move(*zone));
    std::lock_guard lock(mutex);
    // Two threads may have loaded the same zone meanwhile; emplace() keeps the first, and both
    // callers get that one.
    return zones.emplace(std::move(key), std::move(shared)).first->second;
}

// Requires rule_ to be set.
TimeZone::Offset TimeZone::rule_offset_at(std::int64_t epoch_seconds) const {
    const Rule& rule = *rule_;
    if (!rule.has_dst) return {rule.std_offset, kMinInstant, kMaxInstant};
    // The changes of the years around the instant, in order; a change to
    // standard time sorts before a change to DST at the same instant.
    int year = civil_year(epoch_seconds + rule.std_offset);
    std::array<std::pair<std::int64_t, bool>, 6> changes;
    for (int i = 0; i < 3; ++i) {
        // The clock shows standard time just before DST starts and DST just before it ends, so
        // each change subtracts the offset it leaves. For CET, 02:00 - 1 h and 03:00 - 2 h both
        // give 01:00 UTC.
        changes[static_cast<std::size_t>(2 * i)] = {
            rule_day(rule.start_date, year - 1 + i) * 86400 + rule.start_time - rule.std_offset, true};
        changes[static_cast<std::size_t>(2 * i + 1)] = {
            rule_day(rule.end_date, year - 1 + i) * 86400 + rule.end_time - rule.dst_offset, false};
    }
    // In year-round DST one year's end meets the next year's start; the loop below lets the last
    // change at an instant win, so DST goes on.
    std::sort(changes.begin(), changes.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : (!a.second && b.second);
    });
    // Each change already past overwrites the offset and the start of the span; the first one
    // still ahead closes it.
    Offset offset{rule.std_offset, kMinInstant, kMaxInstant};
    for (const auto& [instant, to_dst] : changes) {
        if (instant > epoch_seconds) {
            offset.until = instant;
            break;
        }
        offset.seconds = to_dst ? rule.dst_offset : rule.std_offset;
        offset.from = instant;
    }
    return offset;
}

TimeZone::Offset TimeZone::offset_at(std::int64_t epoch_seconds) const {
    if (transitions_.empty()) {
        if (rule_) return rule_offset_at(epoch_seconds);
        return {types_.front(), kMinInstant, kMaxInstant};
    }
    if (epoch_seconds < transitions_.front()) return {types_.front(), kMinInstant, transitions_.front()};
    // The first transition strictly later, so at the very instant of a transition its new offset
    // already holds. The test above guarantees one at or before the instant, so the index cannot
    // go below zero.
    auto next = std::upper_bound(transitions_.begin(), transitions_.end(), epoch_seconds);
    auto index = static_cast<std::size_t>(next - transitions_.begin()) - 1;
    if (next == transitions_.end() && rule_) {
        Offset offset = rule_offset_at(epoch_seconds);
        // The rule speaks only for times after the listed transitions, so its span must not reach
        // back before the last of them.
        offset.from = std::max(offset.from, transitions_.back());
        return offset;
    }
    return {types_[transition_types_[index]], transitions_[index], next == transitions_.end() ? kMaxInstant : *next};
}

std::int64_t TimeZone::wall_ms(std::int64_t epoch_ms) const {
    return epoch_ms + offset_at(floor_div(epoch_ms, 1000)).seconds * 1000;
}

std::int64_t TimeZone::instant_of_wall(std::int64_t wall) const {
    // The offsets that hold a day around the wall time each give a candidate
    // (offsets change far less often than daily).
    constexpr std::int64_t day_ms = 86'400'000;
    std::array<std::int64_t, 3> candidates{};
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        std::int64_t probe = wall + (static_cast<std::int64_t>(i) - 1) * day_ms;
        candidates[i] = wall - offset_at(floor_div(probe, 1000)).seconds * 1000;
    }
    std::optional<std::int64_t> earliest;
    // A candidate counts only if it converts back to the same wall time. In CET, 02:30 on
    // 2026-10-25 happens at 00:30 and 01:30 UTC, and the earlier is kept.
    for (std::int64_t candidate : candidates) {
        if (wall_ms(candidate) == wall && (!earliest || candidate < *earliest)) earliest = candidate;
    }
    // In CET, 02:30 on 2026-03-29 does not exist: the candidates 00:30 and 01:30 UTC show 01:30
    // and 03:30. The larger lies past the change, and its span begins at 01:00 UTC, which is
    // returned.
    if (earliest) return *earliest;
    // Skipped: the later offset's span begins at the change.
    return offset_at(floor_div(*std::max_element(candidates.begin(), candidates.end()), 1000)).from * 1000;
}

// The initial span runs from 1 to 0 and contains no second, so the first call always asks the
// zone. The zone is held by reference and must outlive the clock.
std::int64_t WallClock::wall_ms(std::int64_t epoch_ms) {
    std::int64_t seconds = floor_div(epoch_ms, 1000);
    if (seconds < span_.from || seconds >= span_.until) span_ = zone_.offset_at(seconds);
    return epoch_ms + span_.seconds * 1000;
}

}  // namespace kov::common
