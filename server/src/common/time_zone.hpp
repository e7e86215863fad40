// IANA time zones ("Europe/Moscow") read from the system's zoneinfo files
// (TZif, RFC 8536): the offset from UTC at any instant, daylight saving time
// included, with the POSIX rule of a file's footer for instants past its last
// listed transition.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::common {

class TimeZone {
public:
    // The offset from UTC (east positive) that holds for the instants [from, until),
    // all in seconds since the epoch.
    struct Offset {
        std::int64_t seconds = 0;
        std::int64_t from = 0;
        std::int64_t until = 0;
    };

    // UTC; needs no file.
    static std::shared_ptr<const TimeZone> utc();
    // The zone of an IANA name, read once from the zoneinfo folder ($TZDIR or
    // /usr/share/zoneinfo) and kept; nothing for a name that is malformed, leads
    // out of the folder or is not a zone file.
    static std::shared_ptr<const TimeZone> find(std::string_view name);
    // A zone from the bytes of a TZif file; nothing when they are not valid.
    static std::optional<TimeZone> parse(std::string name, std::string_view data);

    const std::string& name() const { return name_; }
    Offset offset_at(std::int64_t epoch_seconds) const;
    // The wall-clock time in the zone at an instant, counted like epoch
    // milliseconds (so utc_moment() of it gives the local day and hour).
    std::int64_t wall_ms(std::int64_t epoch_ms) const;
    // The earliest instant (epoch milliseconds) whose wall time is `wall_ms`;
    // for a wall time that a change of offset skips, the instant of the change.
    std::int64_t instant_of_wall(std::int64_t wall_ms) const;

    // The POSIX TZ rule of a footer such as "CET-1CEST,M3.5.0,M10.5.0/3".
    struct Rule {
        std::int64_t std_offset = 0;  // seconds east of UTC
        std::int64_t dst_offset = 0;
        bool has_dst = false;
        struct Date {
            char kind = 'M';  // 'J': day 1-365 without Feb 29; 'D': day 0-365; 'M': month, week, weekday
            int day = 0;
            int month = 0;
            int week = 0;
            int weekday = 0;
        };
        Date start_date, end_date;
        std::int64_t start_time = 7200, end_time = 7200;  // seconds after local midnight
    };
    static std::optional<Rule> parse_rule(std::string_view text);

private:
    TimeZone() = default;
    Offset rule_offset_at(std::int64_t epoch_seconds) const;

    std::string name_;
    std::vector<std::int64_t> transitions_;       // rising instants
    std::vector<std::uint8_t> transition_types_;  // index into types_ from each transition on
    std::vector<std::int64_t> types_;             // offsets of the local time types
    std::optional<Rule> rule_;
};

// Converts instants to wall time quickly when they come in order: keeps the
// offset span of the last instant and looks up the zone only outside it.
class WallClock {
public:
    explicit WallClock(const TimeZone& zone) : zone_(zone) {}
    std::int64_t wall_ms(std::int64_t epoch_ms);

private:
    const TimeZone& zone_;
    TimeZone::Offset span_{0, 1, 0};
};

}  // namespace kov::common
