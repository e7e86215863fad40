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

#include "stats/utc_day.hpp"

namespace kov::stats {

// One row of the writing log: the words a note gained in one UTC hour.
struct WritingLogRow {
    Day day;
    int hour = 0;
    std::string noteId;
    std::int64_t words = 0;
};

// The mood of one note on the day it was recorded.
struct MoodRow {
    Day day;
    int value = 0;
    std::string label;
    std::vector<std::string> currentActivities;
    std::vector<std::string> plannedActivities;
};

// A period of whole UTC days, both ends included.
struct Period {
    Day from;
    Day to;
    int dayCount() const { return static_cast<int>((to - from).count()) + 1; }
};

// The longest period a report may cover.
inline constexpr int kMaxPeriodDays = 366;
// The period used when none is asked for.
inline constexpr int kDefaultPeriodDays = 30;

// The period of a request: `to` defaults to today, `from` to `to` minus 29 days.
// Holds a Russian error message instead when a day does not parse, `from` is
// after `to` or the span is longer than `kMaxPeriodDays`.
using PeriodOrError = std::variant<Period, std::string>;
PeriodOrError resolvePeriod(const std::optional<std::string>& from, const std::optional<std::string>& to, Day today);

struct DayCounts {
    Day day;
    int noteCount = 0;
    std::int64_t wordCount = 0;
};

struct HourCounts {
    int hour = 0;
    int noteCount = 0;
    std::int64_t wordCount = 0;
};

struct HeatCell {
    Day day;
    int weekday = 1;
    int intensity = 0;
    int noteCount = 0;
    std::int64_t wordCount = 0;
};

struct WeekdayRow {
    int weekday = 1;
    std::int64_t wordCount = 0;
    int activeDays = 0;
    int dayCount = 0;
    double averageWords = 0;
};

struct MoodDayPoint {
    Day day;
    std::optional<double> averageValue;
    int entryCount = 0;
};

struct ActivityCount {
    std::string label;
    int count = 0;
    double share = 0;
};

// Mood levels in scale order, worst first.
inline constexpr std::array<const char*, 5> kMoodLevels{"awful", "bad", "ok", "good", "great"};

struct MoodSummary {
    int entries = 0;
    std::optional<double> averageValue;
    std::optional<std::string> dominantLabel;
    double coverage = 0;
    std::array<int, 5> distribution{};  // indexed like kMoodLevels
    std::vector<MoodDayPoint> points;
    std::vector<ActivityCount> currentActivities;
    std::vector<ActivityCount> plannedActivities;
};

struct StatisticsReport {
    Period period;
    std::vector<DayCounts> points;
    std::optional<std::vector<HourCounts>> hourly;  // only for one-day periods
    int totalNotes = 0;
    std::int64_t totalWords = 0;
    int activeDays = 0;
    int quietDays = 0;
    double notesPerDay = 0;
    double wordsPerDay = 0;
    double wordsPerActiveDay = 0;
    std::optional<DayCounts> bestDayByWords;
    std::optional<DayCounts> bestDayByNotes;
    int currentStreak = 0;
    int longestStreak = 0;
    MoodSummary mood;
    std::vector<HeatCell> heatmap;
    std::vector<DayCounts> topDays;
    std::vector<WeekdayRow> weekdays;
};

// How many days `topDays` and each activity ranking hold at most.
inline constexpr std::size_t kTopDays = 5;
inline constexpr std::size_t kTopActivities = 8;

// The report of `period` from the log rows and mood rows; rows outside the
// period are ignored. A day's note count is its number of distinct notes.
StatisticsReport buildReport(const Period& period, const std::vector<WritingLogRow>& log,
                             const std::vector<MoodRow>& moods);

// The heat of each active day from the quartiles of the active days' words:
// 0 for a quiet day, else 1 plus the number of quartiles its words exceed.
std::vector<int> intensities(const std::vector<DayCounts>& points);

// The JSON form (`StatisticsReport` of the front end).
nlohmann::json toJson(const StatisticsReport& report);

}  // namespace kov::stats
