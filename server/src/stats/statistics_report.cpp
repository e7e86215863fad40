#include "stats/statistics_report.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

namespace kov::stats {
namespace {

double round2(double value) { return std::round(value * 100.0) / 100.0; }

bool isActive(const DayCounts& point) { return point.noteCount > 0 || point.wordCount > 0; }

// The q-quantile of sorted values, interpolating linearly between ranks.
double quantile(const std::vector<std::int64_t>& sorted, double q) {
    double rank = q * static_cast<double>(sorted.size() - 1);
    auto lower = static_cast<std::size_t>(std::floor(rank));
    auto upper = static_cast<std::size_t>(std::ceil(rank));
    double fraction = rank - static_cast<double>(lower);
    return static_cast<double>(sorted[lower]) +
           (static_cast<double>(sorted[upper]) - static_cast<double>(sorted[lower])) * fraction;
}

int moodLevelIndex(const std::string& label) {
    for (std::size_t i = 0; i < kMoodLevels.size(); ++i) {
        if (label == kMoodLevels[i]) return static_cast<int>(i);
    }
    return -1;
}

// Labels by count, most frequent first; ties by label; each share is the
// label's part of all mentions.
std::vector<ActivityCount> rankActivities(const std::vector<std::string>& mentions) {
    std::map<std::string, int> counts;
    for (const auto& label : mentions) ++counts[label];
    std::vector<ActivityCount> ranked;
    ranked.reserve(counts.size());
    for (const auto& [label, count] : counts) ranked.push_back({label, count, 0});
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.count > b.count; });
    if (ranked.size() > kTopActivities) ranked.resize(kTopActivities);
    for (auto& item : ranked) item.share = round2(100.0 * item.count / static_cast<double>(mentions.size()));
    return ranked;
}

MoodSummary summariseMood(const Period& period, const std::vector<MoodRow>& moods) {
    MoodSummary summary;
    auto days = static_cast<std::size_t>(period.dayCount());
    std::vector<double> sums(days, 0);
    std::vector<int> counts(days, 0);
    std::vector<std::string> current;
    std::vector<std::string> planned;
    double total = 0;
    for (const auto& mood : moods) {
        if (mood.day < period.from || mood.day > period.to) continue;
        auto index = static_cast<std::size_t>((mood.day - period.from).count());
        sums[index] += mood.value;
        ++counts[index];
        ++summary.entries;
        total += mood.value;
        if (int level = moodLevelIndex(mood.label); level >= 0) ++summary.distribution[static_cast<std::size_t>(level)];
        current.insert(current.end(), mood.currentActivities.begin(), mood.currentActivities.end());
        planned.insert(planned.end(), mood.plannedActivities.begin(), mood.plannedActivities.end());
    }
    int coveredDays = 0;
    summary.points.reserve(days);
    for (std::size_t i = 0; i < days; ++i) {
        MoodDayPoint point{period.from + std::chrono::days{static_cast<int>(i)}, std::nullopt, counts[i]};
        if (counts[i] > 0) {
            point.averageValue = round2(sums[i] / counts[i]);
            ++coveredDays;
        }
        summary.points.push_back(point);
    }
    if (summary.entries > 0) summary.averageValue = round2(total / summary.entries);
    // The most frequent label; on a tie the higher level wins.
    int best = -1;
    for (int level = static_cast<int>(kMoodLevels.size()) - 1; level >= 0; --level) {
        auto count = summary.distribution[static_cast<std::size_t>(level)];
        if (count > 0 && (best < 0 || count > summary.distribution[static_cast<std::size_t>(best)])) best = level;
    }
    if (best >= 0) summary.dominantLabel = kMoodLevels[static_cast<std::size_t>(best)];
    summary.coverage = round2(100.0 * coveredDays / static_cast<double>(days));
    summary.currentActivities = rankActivities(current);
    summary.plannedActivities = rankActivities(planned);
    return summary;
}

}  // namespace

PeriodOrError resolvePeriod(const std::optional<std::string>& from, const std::optional<std::string>& to, Day today) {
    Day end = today;
    if (to) {
        auto parsed = parseDay(*to);
        if (!parsed) return std::string("Параметр to должен быть датой в формате ГГГГ-ММ-ДД.");
        end = *parsed;
    }
    Day start = end - std::chrono::days{kDefaultPeriodDays - 1};
    if (from) {
        auto parsed = parseDay(*from);
        if (!parsed) return std::string("Параметр from должен быть датой в формате ГГГГ-ММ-ДД.");
        start = *parsed;
    }
    if (start > end) return std::string("Начало периода позже его конца.");
    Period period{start, end};
    if (period.dayCount() > kMaxPeriodDays) return std::string("Период не может быть длиннее 366 дней.");
    return period;
}

std::vector<int> intensities(const std::vector<DayCounts>& points) {
    std::vector<std::int64_t> activeWords;
    for (const auto& point : points) {
        if (isActive(point)) activeWords.push_back(point.wordCount);
    }
    std::vector<int> result(points.size(), 0);
    if (activeWords.empty()) return result;
    std::sort(activeWords.begin(), activeWords.end());
    const std::array<double, 3> quartiles{quantile(activeWords, 0.25), quantile(activeWords, 0.5),
                                          quantile(activeWords, 0.75)};
    for (std::size_t i = 0; i < points.size(); ++i) {
        if (!isActive(points[i])) continue;
        auto words = static_cast<double>(points[i].wordCount);
        result[i] = 1 + static_cast<int>(
                            std::count_if(quartiles.begin(), quartiles.end(), [words](double q) { return words > q; }));
    }
    return result;
}

StatisticsReport buildReport(const Period& period, const std::vector<WritingLogRow>& log,
                             const std::vector<MoodRow>& moods) {
    StatisticsReport report;
    report.period = period;
    auto days = static_cast<std::size_t>(period.dayCount());
    bool oneDay = days == 1;

    std::vector<std::set<std::string_view>> dayNotes(days);
    std::array<std::set<std::string_view>, 24> hourNotes;
    std::array<std::int64_t, 24> hourWords{};
    report.points.reserve(days);
    for (std::size_t i = 0; i < days; ++i)
        report.points.push_back({period.from + std::chrono::days{static_cast<int>(i)}});
    for (const auto& row : log) {
        if (row.day < period.from || row.day > period.to) continue;
        auto index = static_cast<std::size_t>((row.day - period.from).count());
        auto words = std::max<std::int64_t>(0, row.words);
        dayNotes[index].insert(row.noteId);
        report.points[index].wordCount += words;
        if (oneDay && row.hour >= 0 && row.hour < 24) {
            hourNotes[static_cast<std::size_t>(row.hour)].insert(row.noteId);
            hourWords[static_cast<std::size_t>(row.hour)] += words;
        }
    }
    for (std::size_t i = 0; i < days; ++i) report.points[i].noteCount = static_cast<int>(dayNotes[i].size());
    if (oneDay) {
        std::vector<HourCounts> hourly;
        for (int hour = 0; hour < 24; ++hour) {
            auto h = static_cast<std::size_t>(hour);
            hourly.push_back({hour, static_cast<int>(hourNotes[h].size()), hourWords[h]});
        }
        report.hourly = std::move(hourly);
    }

    int run = 0;
    for (const auto& point : report.points) {
        report.totalNotes += point.noteCount;
        report.totalWords += point.wordCount;
        if (isActive(point)) {
            ++report.activeDays;
            report.longestStreak = std::max(report.longestStreak, ++run);
        } else {
            run = 0;
        }
        if (point.wordCount > 0 && (!report.bestDayByWords || point.wordCount > report.bestDayByWords->wordCount)) {
            report.bestDayByWords = point;
        }
        if (point.noteCount > 0 && (!report.bestDayByNotes || point.noteCount > report.bestDayByNotes->noteCount)) {
            report.bestDayByNotes = point;
        }
    }
    report.quietDays = static_cast<int>(days) - report.activeDays;
    // The current run ends on the last day, or on the day before while the last
    // day has no writing yet.
    auto last = report.points.rbegin();
    if (!isActive(*last)) ++last;
    for (; last != report.points.rend() && isActive(*last); ++last) ++report.currentStreak;

    report.notesPerDay = round2(report.totalNotes / static_cast<double>(days));
    report.wordsPerDay = round2(static_cast<double>(report.totalWords) / static_cast<double>(days));
    if (report.activeDays > 0) {
        report.wordsPerActiveDay = round2(static_cast<double>(report.totalWords) / report.activeDays);
    }

    auto heat = intensities(report.points);
    report.weekdays.resize(7);
    for (int weekday = 1; weekday <= 7; ++weekday)
        report.weekdays[static_cast<std::size_t>(weekday - 1)].weekday = weekday;
    for (std::size_t i = 0; i < days; ++i) {
        const auto& point = report.points[i];
        int weekday = isoWeekday(point.day);
        report.heatmap.push_back({point.day, weekday, heat[i], point.noteCount, point.wordCount});
        auto& row = report.weekdays[static_cast<std::size_t>(weekday - 1)];
        row.wordCount += point.wordCount;
        row.activeDays += isActive(point) ? 1 : 0;
        ++row.dayCount;
    }
    for (auto& row : report.weekdays) {
        if (row.dayCount > 0) row.averageWords = round2(static_cast<double>(row.wordCount) / row.dayCount);
    }

    for (const auto& point : report.points) {
        if (isActive(point)) report.topDays.push_back(point);
    }
    std::stable_sort(report.topDays.begin(), report.topDays.end(), [](const auto& a, const auto& b) {
        if (a.wordCount != b.wordCount) return a.wordCount > b.wordCount;
        return a.noteCount > b.noteCount;
    });
    if (report.topDays.size() > kTopDays) report.topDays.resize(kTopDays);

    report.mood = summariseMood(period, moods);
    return report;
}

namespace {

nlohmann::json dayJson(const DayCounts& point) {
    return {{"day", formatDay(point.day)}, {"noteCount", point.noteCount}, {"wordCount", point.wordCount}};
}

nlohmann::json optionalDayJson(const std::optional<DayCounts>& point) {
    return point ? dayJson(*point) : nlohmann::json(nullptr);
}

nlohmann::json activitiesJson(const std::vector<ActivityCount>& items) {
    auto list = nlohmann::json::array();
    for (const auto& item : items)
        list.push_back({{"label", item.label}, {"count", item.count}, {"share", item.share}});
    return list;
}

}  // namespace

nlohmann::json toJson(const StatisticsReport& report) {
    nlohmann::json json;
    json["from"] = formatDay(report.period.from);
    json["to"] = formatDay(report.period.to);
    auto points = nlohmann::json::array();
    for (const auto& point : report.points) points.push_back(dayJson(point));
    json["points"] = std::move(points);
    if (report.hourly) {
        auto hourly = nlohmann::json::array();
        for (const auto& hour : *report.hourly) {
            hourly.push_back({{"hour", hour.hour}, {"noteCount", hour.noteCount}, {"wordCount", hour.wordCount}});
        }
        json["hourly"] = std::move(hourly);
    }
    json["totals"] = {{"noteCount", report.totalNotes},
                      {"wordCount", report.totalWords},
                      {"activeDays", report.activeDays},
                      {"quietDays", report.quietDays}};
    json["averages"] = {{"notesPerDay", report.notesPerDay},
                        {"wordsPerDay", report.wordsPerDay},
                        {"wordsPerActiveDay", report.wordsPerActiveDay}};
    json["bestDayByWords"] = optionalDayJson(report.bestDayByWords);
    json["bestDayByNotes"] = optionalDayJson(report.bestDayByNotes);
    json["streaks"] = {{"currentDays", report.currentStreak}, {"longestDays", report.longestStreak}};

    const auto& mood = report.mood;
    nlohmann::json distribution = nlohmann::json::object();
    for (std::size_t i = 0; i < kMoodLevels.size(); ++i) distribution[kMoodLevels[i]] = mood.distribution[i];
    auto moodPoints = nlohmann::json::array();
    for (const auto& point : mood.points) {
        moodPoints.push_back({{"day", formatDay(point.day)},
                              {"averageValue", point.averageValue ? nlohmann::json(*point.averageValue) : nullptr},
                              {"entryCount", point.entryCount}});
    }
    json["mood"] = {
        {"entries", mood.entries},
        {"averageValue", mood.averageValue ? nlohmann::json(*mood.averageValue) : nullptr},
        {"dominantLabel", mood.dominantLabel ? nlohmann::json(*mood.dominantLabel) : nullptr},
        {"coverage", mood.coverage},
        {"distribution", std::move(distribution)},
        {"points", std::move(moodPoints)},
        {"topActivities",
         {{"current", activitiesJson(mood.currentActivities)}, {"planned", activitiesJson(mood.plannedActivities)}}}};

    auto heatmap = nlohmann::json::array();
    for (const auto& cell : report.heatmap) {
        heatmap.push_back({{"day", formatDay(cell.day)},
                           {"weekday", cell.weekday},
                           {"intensity", cell.intensity},
                           {"noteCount", cell.noteCount},
                           {"wordCount", cell.wordCount}});
    }
    json["heatmap"] = std::move(heatmap);
    auto topDays = nlohmann::json::array();
    for (const auto& point : report.topDays) topDays.push_back(dayJson(point));
    json["topDays"] = std::move(topDays);
    auto weekdays = nlohmann::json::array();
    for (const auto& row : report.weekdays) {
        weekdays.push_back({{"weekday", row.weekday},
                            {"wordCount", row.wordCount},
                            {"activeDays", row.activeDays},
                            {"dayCount", row.dayCount},
                            {"averageWords", row.averageWords}});
    }
    json["weekdays"] = std::move(weekdays);
    return json;
}

}  // namespace kov::stats
