// The writing reminder of a user's profile settings (`reminder`: {"time":
// "HH:MM", "weekdays": [1..7], "tz": zone, "enabled": optional false}) read
// and checked, for the settings route that stores it and the clock that
// acts on it.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <variant>

namespace kov::common {

struct WritingReminder {
    int minute_of_day = 0;      // 0 to 1439, local time
    std::uint8_t weekdays = 0;  // bit n-1 for ISO weekday n (1 = Monday)
    std::string zone;           // an IANA name the system knows
    bool on(int weekday) const { return (weekdays >> (weekday - 1)) & 1; }
};

// The reminder of the settings: nothing when there is none (no member, null,
// or "enabled": false), else the reminder; a Russian error message when the
// member is malformed (a time that is not HH:MM, weekdays not a non-empty list
// of distinct numbers 1 to 7, an unknown zone).
using ReminderOrError = std::variant<std::optional<WritingReminder>, std::string>;
ReminderOrError read_writing_reminder(const nlohmann::json& settings);

}  // namespace kov::common
