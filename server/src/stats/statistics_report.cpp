/*
 * Turns a user's log rows, entry dates and mood records into one report, and that report into
 * JSON. resolve_period checks the requested days first; build_report then places each instant on
 * its local day in `points`, and derives the totals, streaks, heat map, weekday rows and top days
 * from those points. The mood part is built separately over the same days and zone. Nothing is
 * kept between calls. build_report needs a period of at least one day, because it divides by the
 * day count and reads the last point.
 */
#include "stats/statistics_report.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>

namespace kov::stats {
namespace {

// Rounds to two decimals, halves away from zero: 100 * 2 / 3 becomes 66.67.
double round2(double value) { return std::round(value * 100.0) / 100.0; }

// A day is active with a note dated on it or with words written on it, so a dated note without
// words still extends a streak and gets a heat of at least 1.
bool is_active(const DayCounts& point) { return point.note_count > 0 || point.word_count > 0; }

// The q-quantile of sorted values, interpolating linearly between ranks.
double quantile(const std::vector<std::int64_t>& sorted, double q) {
    // `sorted` must not be empty, as size() - 1 would wrap around. With {10, 20, 40, 100} and q =
    // 0.25 the rank is 0.75, so the result lies three quarters of the way from 10 to 20: 17.5.
    double rank = q * static_cast<double>(sorted.size() - 1);
    auto lower = static_cast<std::size_t>(std::floor(rank));
    auto upper = static_cast<std::size_t>(std::ceil(rank));
    double fraction = rank - static_cast<double>(lower);
    return static_cast<double>(sorted[lower]) +
           (static_cast<double>(sorted[upper]) - static_cast<double>(sorted[lower])) * fraction;
}

// Labels by count, most frequent first; ties by label; each share is the
// label's part of all mentions.
std::vector<ActivityCount> rank_activities(const std::vector<std::string>& mentions) {
    // The map yields the labels in alphabetical (byte) order, and the stable sort below keeps that
    // order among equal counts.
    std::map<std::string, int> counts;
    for (const auto& label : mentions) ++counts[label];
    std::vector<ActivityCount> ranked;
    ranked.reserve(counts.size());
    for (const auto& [label, count] : counts) ranked.push_back({label, count, 0});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    if (ranked.size() > kTopActivities) ranked.resize(kTopActivities);
    // The divisor is the number of all mentions, including those of labels cut off above, so the
    // shares can add up to less than 100. Without mentions `ranked` is empty and nothing is
    // divided by zero.
    for (auto& item : ranked) item.share = round2(100.0 * item.count / static_cast<double>(mentions.size()));
    return ranked;
}

// The index of the row's local day in the period, or nothing outside it.
std::optional<std::size_t> day_index(const Period& period, common::Day day) {
    // The check comes before the cast: a day before `from` would give a negative difference and
    // turn into a huge index.
    if (day < period.from || day > period.to) return std::nullopt;
    return static_cast<std::size_t>((day - period.from).count());
}

// Adds up the moods per local day and overall in one pass, then derives the day points, the
// dominant label, the coverage and the activity rankings. Moods outside the period are skipped
// before they touch any sum.
MoodSummary summarise_mood(const Period& period, const common::TimeZone& zone, const std::vector<MoodRow>& moods) {
    MoodSummary summary;
    auto days = static_cast<std::size_t>(period.day_count());
    std::vector<double> sums(days, 0);
    std::vector<int> counts(days, 0);
    std::vector<std::string> current;
    std::vector<std::string> planned;
    double total = 0;
    common::WallClock clock(zone);
    for (const auto& mood : moods) {
        // wall_ms gives the instant as the zone's wall clock shows it, and utc_moment splits that
        // into calendar parts, so `day` is the local day.
        auto found = day_index(period, common::utc_moment(clock.wall_ms(mood.at_ms)).day);
        if (!found) continue;
        auto index = *found;
        sums[index] += mood.value;
        ++counts[index];
        ++summary.entries;
        total += mood.value;
        // A label that is not a known level still counts in the entries and averages but not in
        // the distribution, whose sum may therefore be below `entries`.
        if (auto level = common::mood_level_of(mood.label)) ++summary.distribution[*level];
        current.insert(current.end(), mood.current_activities.begin(), mood.current_activities.end());
        planned.insert(planned.end(), mood.planned_activities.begin(), mood.planned_activities.end());
    }
    int covered_days = 0;
    summary.points.reserve(days);
    for (std::size_t i = 0; i < days; ++i) {
        MoodDayPoint point{period.from + std::chrono::days{static_cast<int>(i)}, std::nullopt, counts[i]};
        // A day without moods keeps an empty average, which to_json writes as null, so it can't be
        // taken for a mood of 0.
        if (counts[i] > 0) {
            point.average_value = round2(sums[i] / counts[i]);
            ++covered_days;
        }
        summary.points.push_back(point);
    }
    // The average is over entries, not over day averages: 20 and 40 on one day and 90 on another
    // give 150 / 3 = 50, not 60.
    if (summary.entries > 0) summary.average_value = round2(total / summary.entries);
    // The most frequent label; on a tie the higher level wins.
    int best = -1;
    // Going down from the highest level with a strict comparison gives the tie rule: with counts
    // {0, 3, 0, 3, 0} level 3 is taken first and level 1 can't replace it.
    for (int level = static_cast<int>(common::kMoodLevels.size()) - 1; level >= 0; --level) {
        auto count = summary.distribution[static_cast<std::size_t>(level)];
        if (count > 0 && (best < 0 || count > summary.distribution[static_cast<std::size_t>(best)])) best = level;
    }
    if (best >= 0) summary.dominant_label = common::kMoodLevels[static_cast<std::size_t>(best)];
    // The percentage of the period's days that have at least one mood: 3 days of 30 give 10.
    summary.coverage = round2(100.0 * covered_days / static_cast<double>(days));
    summary.current_activities = rank_activities(current);
    summary.planned_activities = rank_activities(planned);
    return summary;
}

}  // namespace

// Reads the end first because the default start depends on it. A given `from` replaces that
// default, and the order and length checks then apply to the final pair, whichever way each day
// was found.
PeriodOrError resolve_period(const std::optional<std::string>& from, const std::optional<std::string>& to,
                             common::Day today) {
    common::Day end = today;
    if (to) {
        auto parsed = common::parse_day(*to);
        if (!parsed) return std::string("Параметр to должен быть датой в формате ГГГГ-ММ-ДД.");
        end = *parsed;
    }
    // Both ends belong to the period, hence the minus one: with `to` on 30 March the default start
    // is 1 March, which makes 30 days.
    common::Day start = end - std::chrono::days{kDefaultPeriodDays - 1};
    if (from) {
        auto parsed = common::parse_day(*from);
        if (!parsed) return std::string("Параметр from должен быть датой в формате ГГГГ-ММ-ДД.");
        start = *parsed;
    }
    if (start > end) return std::string("Начало периода позже его конца.");
    Period period{start, end};
    // A whole leap year, 1 January to 31 December, has exactly 366 days and still passes.
    if (period.day_count() > kMaxPeriodDays) return std::string("Период не может быть длиннее 366 дней.");
    return period;
}

// The result has one value per point, in the order of `points`; build_report relies on this when
// it pairs heat with days by index.
std::vector<int> intensities(const std::vector<DayCounts>& points) {
    std::vector<std::int64_t> active_words;
    for (const auto& point : points) {
        if (is_active(point)) active_words.push_back(point.word_count);
    }
    std::vector<int> result(points.size(), 0);
    // Returning here keeps quantile from being called with an empty list.
    if (active_words.empty()) return result;
    std::sort(active_words.begin(), active_words.end());
    // Active days of 10, 20, 40 and 100 words have the quartiles 17.5, 30 and 55, and so get the
    // heats 1, 2, 3 and 4. When all active days have equal words none exceeds a quartile, and each
    // gets 1.
    const std::array<double, 3> quartiles{quantile(active_words, 0.25), quantile(active_words, 0.5),
                                          quantile(active_words, 0.75)};
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!is_active(points[i])) continue;
        auto words = static_cast<double>(points[i].word_count);
        result[i] = 1 + static_cast<int>(
                            std::count_if(quartiles.begin(), quartiles.end(), [words](double q) { return words > q; }));
    }
    return result;
}

// First fills one point per day from the log and the entry dates, then computes the rest from the
// finished points. The points must be complete before the streaks, best days and heat are taken,
// since these compare whole days.
StatisticsReport build_report(const Period& period, const common::TimeZone& zone, const std::vector<WritingLogRow>& log,
                              const std::vector<std::int64_t>& entry_dates, const std::vector<MoodRow>& moods) {
    StatisticsReport report;
    report.period = period;
    auto days = static_cast<std::size_t>(period.day_count());
    bool one_day = days == 1;

    std::array<int, 24> hour_notes{};
    std::array<std::int64_t, 24> hour_words{};
    report.points.reserve(days);
    // Creates a point for every day, quiet ones included, so that a point's index equals its
    // distance from `from`, which is what day_index returns.
    for (std::size_t i = 0; i < days; ++i)
        report.points.push_back({period.from + std::chrono::days{static_cast<int>(i)}});
    common::WallClock clock(zone);
    for (const auto& row : log) {
        auto moment = common::utc_moment(clock.wall_ms(row.at_ms));
        auto found = day_index(period, moment.day);
        if (!found) continue;
        // A negative word count is taken as 0, so a row can't lower a day's total.
        auto words = std::max<std::int64_t>(0, row.words);
        report.points[*found].word_count += words;
        if (one_day) hour_words[static_cast<std::size_t>(moment.hour)] += words;
    }
    for (std::int64_t entry : entry_dates) {
        // Each entry date stands for one note, so the note is counted here and not in the log
        // loop, where one note can have many rows.
        auto moment = common::utc_moment(clock.wall_ms(entry));
        auto found = day_index(period, moment.day);
        if (!found) continue;
        ++report.points[*found].note_count;
        if (one_day) ++hour_notes[static_cast<std::size_t>(moment.hour)];
    }
    if (one_day) {
        std::vector<HourCounts> hourly;
        for (int hour = 0; hour < 24; ++hour) {
            auto h = static_cast<std::size_t>(hour);
            hourly.push_back({hour, hour_notes[h], hour_words[h]});
        }
        report.hourly = std::move(hourly);
    }

    // `run` is the length of the active stretch ending at the current day. It is raised inside the
    // max call, so the longest streak already includes that day.
    int run = 0;
    for (const auto& point : report.points) {
        report.total_notes += point.note_count;
        report.total_words += point.word_count;
        if (is_active(point)) {
            ++report.active_days;
            report.longest_streak = std::max(report.longest_streak, ++run);
        } else {
            run = 0;
        }
        // The strict comparison keeps the earliest day on a tie, and a day without words is not
        // chosen even if it has notes.
        if (point.word_count > 0 &&
            (!report.best_day_by_words || point.word_count > report.best_day_by_words->word_count)) {
            report.best_day_by_words = point;
        }
        if (point.note_count > 0 &&
            (!report.best_day_by_notes || point.note_count > report.best_day_by_notes->note_count)) {
            report.best_day_by_notes = point;
        }
    }
    report.quiet_days = static_cast<int>(days) - report.active_days;
    // The current run ends on the last day, or on the day before while the last
    // day has no writing yet.
    auto last = report.points.rbegin();
    // Only one quiet day is forgiven: active, active, quiet gives 2, while active, quiet, quiet
    // gives 0. In a one-day quiet period this step reaches rend(), where the loop stops without
    // reading.
    if (!is_active(*last)) ++last;
    for (; last != report.points.rend() && is_active(*last); ++last) ++report.current_streak;

    report.notes_per_day = round2(report.total_notes / static_cast<double>(days));
    report.words_per_day = round2(static_cast<double>(report.total_words) / static_cast<double>(days));
    // Without active days the average keeps its default of 0 instead of dividing by zero.
    if (report.active_days > 0) {
        report.words_per_active_day = round2(static_cast<double>(report.total_words) / report.active_days);
    }

    auto heat = intensities(report.points);
    // All seven rows exist even when a short period lacks some weekdays; row i holds weekday i +
    // 1, counted from Monday as 1.
    report.weekdays.resize(7);
    for (int weekday = 1; weekday <= 7; ++weekday)
        report.weekdays[static_cast<std::size_t>(weekday - 1)].weekday = weekday;
    for (std::size_t i = 0; i < days; ++i) {
        const auto& point = report.points[i];
        int weekday = common::iso_weekday(point.day);
        report.heatmap.push_back({point.day, weekday, heat[i], point.note_count, point.word_count});
        auto& row = report.weekdays[static_cast<std::size_t>(weekday - 1)];
        row.word_count += point.word_count;
        row.active_days += is_active(point) ? 1 : 0;
        ++row.day_count;
    }
    for (auto& row : report.weekdays) {
        // Quiet days count in the divisor: 300 words over four Mondays give 75, even if only two
        // of them were active. A weekday the period doesn't contain keeps 0.
        if (row.day_count > 0) row.average_words = round2(static_cast<double>(row.word_count) / row.day_count);
    }

    for (const auto& point : report.points) {
        if (is_active(point)) report.top_days.push_back(point);
    }
    // Words decide first, then notes; the stable sort leaves days equal in both in date order.
    std::stable_sort(report.top_days.begin(), report.top_days.end(), [](const auto& a, const auto& b) {
        if (a.word_count != b.word_count) return a.word_count > b.word_count;
        return a.note_count > b.note_count;
    });
    if (report.top_days.size() > kTopDays) report.top_days.resize(kTopDays);

    report.mood = summarise_mood(period, zone, moods);
    return report;
}

namespace {

nlohmann::json day_json(const DayCounts& point) {
    return {{"day", common::format_day(point.day)}, {"noteCount", point.note_count}, {"wordCount", point.word_count}};
}

nlohmann::json optional_day_json(const std::optional<DayCounts>& point) {
    return point ? day_json(*point) : nlohmann::json(nullptr);
}

nlohmann::json activities_json(const std::vector<ActivityCount>& items) {
    auto list = nlohmann::json::array();
    for (const auto& item : items)
        list.push_back({{"label", item.label}, {"count", item.count}, {"share", item.share}});
    return list;
}

}  // namespace

// The `hourly` key appears only when the report has hours, while missing best days, mood averages
// and the dominant label are written as null under keys that are present either way.
nlohmann::json to_json(const StatisticsReport& report) {
    nlohmann::json json;
    json["from"] = common::format_day(report.period.from);
    json["to"] = common::format_day(report.period.to);
    auto points = nlohmann::json::array();
    for (const auto& point : report.points) points.push_back(day_json(point));
    json["points"] = std::move(points);
    if (report.hourly) {
        auto hourly = nlohmann::json::array();
        for (const auto& hour : *report.hourly) {
            hourly.push_back({{"hour", hour.hour}, {"noteCount", hour.note_count}, {"wordCount", hour.word_count}});
        }
        json["hourly"] = std::move(hourly);
    }
    json["totals"] = {{"noteCount", report.total_notes},
                      {"wordCount", report.total_words},
                      {"activeDays", report.active_days},
                      {"quietDays", report.quiet_days}};
    json["averages"] = {{"notesPerDay", report.notes_per_day},
                        {"wordsPerDay", report.words_per_day},
                        {"wordsPerActiveDay", report.words_per_active_day}};
    json["bestDayByWords"] = optional_day_json(report.best_day_by_words);
    json["bestDayByNotes"] = optional_day_json(report.best_day_by_notes);
    json["streaks"] = {{"currentDays", report.current_streak}, {"longestDays", report.longest_streak}};

    const auto& mood = report.mood;
    nlohmann::json distribution = nlohmann::json::object();
    // The counts are keyed by level name, and levels with a count of 0 are written too.
    for (std::size_t i = 0; i < common::kMoodLevels.size(); ++i)
        distribution[common::kMoodLevels[i]] = mood.distribution[i];
    auto mood_points = nlohmann::json::array();
    for (const auto& point : mood.points) {
        mood_points.push_back({{"day", common::format_day(point.day)},
                               {"averageValue", point.average_value ? nlohmann::json(*point.average_value) : nullptr},
                               {"entryCount", point.entry_count}});
    }
    json["mood"] = {{"entries", mood.entries},
                    {"averageValue", mood.average_value ? nlohmann::json(*mood.average_value) : nullptr},
                    {"dominantLabel", mood.dominant_label ? nlohmann::json(*mood.dominant_label) : nullptr},
                    {"coverage", mood.coverage},
                    {"distribution", std::move(distribution)},
                    {"points", std::move(mood_points)},
                    {"topActivities",
                     {{"current", activities_json(mood.current_activities)},
                      {"planned", activities_json(mood.planned_activities)}}}};

    auto heatmap = nlohmann::json::array();
    for (const auto& cell : report.heatmap) {
        heatmap.push_back({{"day", common::format_day(cell.day)},
                           {"weekday", cell.weekday},
                           {"intensity", cell.intensity},
                           {"noteCount", cell.note_count},
                           {"wordCount", cell.word_count}});
    }
    json["heatmap"] = std::move(heatmap);
    auto top_days = nlohmann::json::array();
    for (const auto& point : report.top_days) top_days.push_back(day_json(point));
    json["topDays"] = std::move(top_days);
    auto weekdays = nlohmann::json::array();
    for (const auto& row : report.weekdays) {
        weekdays.push_back({{"weekday", row.weekday},
                            {"wordCount", row.word_count},
                            {"activeDays", row.active_days},
                            {"dayCount", row.day_count},
                            {"averageWords", row.average_words}});
    }
    json["weekdays"] = std::move(weekdays);
    return json;
}

}  // namespace kov::stats
