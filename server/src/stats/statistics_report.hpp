#pragma once
// The statistics report of a period, computed from the writing log and the mood
// records of one user. Pure arithmetic: no I/O.
#include <array>
#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "common/mood.hpp"
#include "common/time_zone.hpp"
#include "common/utc_time.hpp"

namespace kov::stats {

// One entry of the writing log: the words a note gained in its saves of one
// quarter of an hour, at the quarter's start. Notes are numbered by the
// reader (equal numbers, same note).
struct WritingLogRow {
    std::int64_t at_ms = 0;
    std::uint32_t note = 0;
    std::int64_t words = 0;
};

// The mood of one note at the instant it was recorded.
struct MoodRow {
    std::int64_t at_ms = 0;
    int value = 0;
    std::string label;
    std::vector<std::string> current_activities;
    std::vector<std::string> planned_activities;
};

// A period of whole calendar days of the user's time zone, both ends included.
struct Period {
    common::Day from;
    common::Day to;
    int day_count() const { return static_cast<int>((to - from).count()) + 1; }
};

// The longest period a report of two given days may cover.
inline constexpr int kMaxPeriodDays = 366;
// The longest period of a report of all time (from 1900 on).
inline constexpr int kMaxAllTimeDays = 60'000;
// The period used when none is asked for.
inline constexpr int kDefaultPeriodDays = 30;

// The period of a request: `to` defaults to today, `from` to `to` minus 29 days.
// Holds a Russian error message instead when a day does not parse, `from` is
// after `to` or the span is longer than `kMaxPeriodDays`.
using PeriodOrError = std::variant<Period, std::string>;
PeriodOrError resolve_period(const std::optional<std::string>& from, const std::optional<std::string>& to,
                             common::Day today);

struct DayCounts {
    common::Day day;
    int note_count = 0;
    std::int64_t word_count = 0;
};

struct HourCounts {
    int hour = 0;
    int note_count = 0;
    std::int64_t word_count = 0;
};

struct HeatCell {
    common::Day day;
    int weekday = 1;
    int intensity = 0;
    int note_count = 0;
    std::int64_t word_count = 0;
};

struct WeekdayRow {
    int weekday = 1;
    std::int64_t word_count = 0;
    int active_days = 0;
    int day_count = 0;
    double average_words = 0;
};

struct MoodDayPoint {
    common::Day day;
    std::optional<double> average_value;
    int entry_count = 0;
};

struct ActivityCount {
    std::string label;
    int count = 0;
    double share = 0;
};

struct MoodSummary {
    int entries = 0;
    std::optional<double> average_value;
    std::optional<std::string> dominant_label;
    double coverage = 0;
    std::array<int, 5> distribution{};  // indexed like common::kMoodLevels
    std::vector<MoodDayPoint> points;
    std::vector<ActivityCount> current_activities;
    std::vector<ActivityCount> planned_activities;
};

struct StatisticsReport {
    Period period;
    std::vector<DayCounts> points;
    std::optional<std::vector<HourCounts>> hourly;  // only for one-day periods
    int total_notes = 0;
    std::int64_t total_words = 0;
    int active_days = 0;
    int quiet_days = 0;
    double notes_per_day = 0;
    double words_per_day = 0;
    double words_per_active_day = 0;
    std::optional<DayCounts> best_day_by_words;
    std::optional<DayCounts> best_day_by_notes;
    int current_streak = 0;
    int longest_streak = 0;
    MoodSummary mood;
    std::vector<HeatCell> heatmap;
    std::vector<DayCounts> top_days;
    std::vector<WeekdayRow> weekdays;
};

// How many days `top_days` and each activity ranking hold at most.
inline constexpr std::size_t kTopDays = 5;
inline constexpr std::size_t kTopActivities = 8;

// The report of `period` from the log rows (in time order), the entry dates
// of the notes and the mood rows, each counted on the day and hour its instant
// has in `zone`; rows outside the period are ignored. A note counts once, on
// the day (and hour) of its entry date; its words count on the days they
// were written.
StatisticsReport build_report(const Period& period, const common::TimeZone& zone, const std::vector<WritingLogRow>& log,
                              const std::vector<std::int64_t>& entry_dates, const std::vector<MoodRow>& moods);

// The heat of each active day from the quartiles of the active days' words:
// 0 for a quiet day, else 1 plus the number of quartiles its words exceed.
std::vector<int> intensities(const std::vector<DayCounts>& points);

// The JSON form (`StatisticsReport` of the front end).
nlohmann::json to_json(const StatisticsReport& report);

}  // namespace kov::stats
