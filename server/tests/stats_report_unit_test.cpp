/*
 * Checks the arithmetic of the statistics report on hand-made rows, with no server or database.
 * Most tests pass a period, a zone, log rows, note entry dates and moods to build_report and
 * compare the JSON from to_json with figures worked out by hand. The fixed week and its rows are
 * shared, so changing one row shifts expected values in several tests. The remaining tests cover
 * the steps around the report: resolving the period, reading times and moods, counting added words
 * and finding streak milestones.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "stats/mood_record.hpp"
#include "stats/statistics_report.hpp"
#include "stats/streak_milestones.hpp"

using namespace kov::stats;
namespace common = kov::common;

namespace {

// The parsed value is dereferenced without a check, so the text must be a valid day.
common::Day day(const char* text) { return *common::parse_day(text); }

// A week from Monday 2026-03-02 to Sunday 2026-03-08 with a known answer.
const Period kWeek{day("2026-03-02"), day("2026-03-08")};

// The instant of half past `hour` (UTC) on a day.
std::int64_t at(const char* text, int hour) {
    // Days since 1970 in milliseconds, plus the hour, plus 30 minutes. For 2026-03-01 at 23 that
    // is 20513 * 86,400,000 + 82,800,000 + 1,800,000 = 1,772,407,800,000. The half hour keeps the
    // instant away from the edges of its hour.
    return day(text).time_since_epoch().count() * 86'400'000 + hour * 3'600'000 + 1'800'000;
}

const common::TimeZone& utc = *common::TimeZone::utc();

// Each row holds an instant, a note and the words added. Inside the week the days add up to 120,
// 40, 0, 10, 0, 300 and 0. The row of -5 must not lower Saturday's 300, and the two rows of 999
// would show at once if the period's edges leaked.
std::vector<WritingLogRow> week_log() {
    return {
        {at("2026-03-01", 10), 9, 999},  // before the period
        {at("2026-03-02", 9), 1, 100},  {at("2026-03-02", 10), 1, 20},
        {at("2026-03-02", 10), 2, 0},   {at("2026-03-03", 8), 1, 40},
        {at("2026-03-05", 22), 3, 10},  {at("2026-03-06", 7), 3, 0},
        {at("2026-03-07", 12), 4, 300}, {at("2026-03-07", 13), 1, -5},
        {at("2026-03-09", 1), 9, 999},  // after the period
    };
}

// The entry dates of the week's notes: two on Monday, one on each of
// Tuesday, Thursday and Friday, two on Saturday, and two outside the week.
std::vector<std::int64_t> week_entries() {
    // The number of notes comes from these dates and not from the log. Note 3 has log rows on both
    // Thursday and Friday, yet each of those days counts one note because each has one date here.
    return {at("2026-03-01", 10), at("2026-03-02", 9),  at("2026-03-02", 10), at("2026-03-03", 8), at("2026-03-05", 22),
            at("2026-03-06", 7),  at("2026-03-07", 12), at("2026-03-07", 13), at("2026-03-09", 1)};
}

// Each row holds an instant, a value, a label, the current activities and the planned ones. Monday
// and Saturday have two moods each, so averages by day and over all entries can be told apart.
std::vector<MoodRow> week_moods() {
    return {
        {at("2026-03-02", 8), 80, "good", {"Работа", "Спорт"}, {"Отдых"}},
        {at("2026-03-02", 9), 20, "bad", {"Работа"}, {}},
        {at("2026-03-05", 8), 90, "great", {"Спорт"}, {}},
        {at("2026-03-07", 8), 30, "bad", {}, {"Отдых", "Чтение"}},
        {at("2026-03-07", 9), 75, "good", {}, {}},
        {at("2026-03-10", 8), 0, "awful", {"Работа"}, {}},  // after the period
    };
}

}  // namespace

// The log supplies the words and the entry dates supply the notes. The moods are passed too but
// must not change any writing figure.
TEST(StatsReport, FixedWeekGivesKnownWritingFigures) {
    auto report = build_report(kWeek, utc, week_log(), week_entries(), week_moods());
    auto json = to_json(report);

    std::vector<std::pair<int, int>> points;
    for (const auto& p : json["points"]) points.emplace_back(p["noteCount"].get<int>(), p["wordCount"].get<int>());
    // Friday is {1, 0}: a note is dated there, but its log row added no words.
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{2, 120}, {1, 40}, {0, 0}, {1, 10}, {1, 0}, {2, 300}, {0, 0}}));
    EXPECT_EQ(json["from"], "2026-03-02");
    EXPECT_EQ(json["to"], "2026-03-08");
    EXPECT_FALSE(json.contains("hourly"));
    // The words are 120 + 40 + 10 + 300 = 470. Friday is active through its note alone, which
    // leaves Wednesday and Sunday as the quiet days.
    EXPECT_EQ(json["totals"],
              (nlohmann::json{{"noteCount", 7}, {"wordCount", 470}, {"activeDays", 5}, {"quietDays", 2}}));
    // 7 notes / 7 days = 1.0 and 470 / 7 = 67.142..., rounded to two decimals. The last figure
    // divides by the five active days only: 470 / 5 = 94.0.
    EXPECT_EQ(json["averages"],
              (nlohmann::json{{"notesPerDay", 1.0}, {"wordsPerDay", 67.14}, {"wordsPerActiveDay", 94.0}}));
    EXPECT_EQ(json["bestDayByWords"], (nlohmann::json{{"day", "2026-03-07"}, {"noteCount", 2}, {"wordCount", 300}}));
    // 2026-03-02 and 2026-03-07 both have two notes: the earlier one is kept.
    EXPECT_EQ(json["bestDayByNotes"]["day"], "2026-03-02");
    // The last day is still quiet, so the current run ends the day before.
    EXPECT_EQ(json["streaks"], (nlohmann::json{{"currentDays", 3}, {"longestDays", 3}}));

    // Active days' words 0, 10, 40, 120, 300 have the quartiles 10, 40 and 120.
    std::vector<int> heat;
    for (const auto& cell : json["heatmap"]) heat.push_back(cell["intensity"].get<int>());
    // A value equal to a quartile stays in the lower level: 0 and 10 give 1, 40 gives 2, 120 gives
    // 3, and 300 is above them all and gives 4. Level 0 is kept for quiet days, so Friday with 0
    // words still gets 1.
    EXPECT_EQ(heat, (std::vector<int>{3, 2, 0, 1, 1, 4, 0}));
    EXPECT_EQ(json["heatmap"][0]["weekday"], 1);
    EXPECT_EQ(json["heatmap"][6]["weekday"], 7);

    std::vector<std::string> top;
    for (const auto& d : json["topDays"]) top.push_back(d["day"]);
    // Ordered by words, highest first. Quiet days are left out, while Friday with 0 words is
    // listed last because it is active.
    EXPECT_EQ(top, (std::vector<std::string>{"2026-03-07", "2026-03-02", "2026-03-03", "2026-03-05", "2026-03-06"}));

    ASSERT_EQ(json["weekdays"].size(), 7u);
    // The week holds one Monday, so dayCount is 1 and the average is 120 / 1.
    EXPECT_EQ(json["weekdays"][0],
              (nlohmann::json{
                  {"weekday", 1}, {"wordCount", 120}, {"activeDays", 1}, {"dayCount", 1}, {"averageWords", 120.0}}));
    // Index 2 is Wednesday. A weekday with no activity keeps its place in the list.
    EXPECT_EQ(json["weekdays"][2]["activeDays"], 0);
}

TEST(StatsReport, FixedWeekGivesKnownMoodSummary) {
    auto mood = to_json(build_report(kWeek, utc, week_log(), week_entries(), week_moods()))["mood"];
    // Of the six rows the one on 10 March lies after the period.
    EXPECT_EQ(mood["entries"], 5);
    // The mean of the entries: (80 + 20 + 90 + 30 + 75) / 5 = 59. Averaging the daily means 50, 90
    // and 52.5 would give about 64.17 instead.
    EXPECT_EQ(mood["averageValue"], 59.0);
    // bad and good are tied at two entries each: the higher level wins.
    EXPECT_EQ(mood["dominantLabel"], "good");
    // Coverage counts days and not entries: Monday, Thursday and Saturday are 3 of 7, or 42.857
    // percent before rounding.
    EXPECT_EQ(mood["coverage"], 42.86);
    EXPECT_EQ(mood["distribution"], (nlohmann::json{{"awful", 0}, {"bad", 2}, {"ok", 0}, {"good", 2}, {"great", 1}}));
    EXPECT_EQ(mood["points"][0], (nlohmann::json{{"day", "2026-03-02"}, {"averageValue", 50.0}, {"entryCount", 2}}));
    // A day without moods is null, so that it cannot be mistaken for a day with the value 0.
    EXPECT_EQ(mood["points"][1]["averageValue"], nullptr);
    // Saturday: (30 + 75) / 2 = 52.5, with the fraction kept.
    EXPECT_EQ(mood["points"][5]["averageValue"], 52.5);
    // The share is taken of all mentions of activities and not of the moods. There are four
    // current mentions in the week, two of each label, so each has 2 / 4. The mention on 10 March
    // is left out.
    EXPECT_EQ(mood["topActivities"]["current"],
              (nlohmann::json::parse(
                  R"([{"label":"Работа","count":2,"share":50.0},{"label":"Спорт","count":2,"share":50.0}])")));
    // Three planned mentions: two of the first label give 66.67 percent, one of the second gives
    // 33.33.
    EXPECT_EQ(mood["topActivities"]["planned"],
              (nlohmann::json::parse(
                  R"([{"label":"Отдых","count":2,"share":66.67},{"label":"Чтение","count":1,"share":33.33}])")));
}

// A period of one day adds the 24 hourly entries. Notes and words reach an hour by different ways:
// notes by their entry date, words by the time of each log row.
TEST(StatsReport, OneDayPeriodCountsNotesInTheHourOfTheirEntry) {
    Period monday{day("2026-03-02"), day("2026-03-02")};
    auto json = to_json(build_report(monday, utc, week_log(), week_entries(), {}));
    ASSERT_EQ(json["hourly"].size(), 24u);
    EXPECT_EQ(json["hourly"][9], (nlohmann::json{{"hour", 9}, {"noteCount", 1}, {"wordCount", 100}}));
    // Note 1 also wrote at 10, but it is counted once, in the hour of its entry.
    EXPECT_EQ(json["hourly"][10], (nlohmann::json{{"hour", 10}, {"noteCount", 1}, {"wordCount", 20}}));
    EXPECT_EQ(json["hourly"][11]["noteCount"], 0);
    // The only day is active and is also the last one, so the run is 1 and not 0.
    EXPECT_EQ(json["streaks"]["currentDays"], 1);
}

// Log rows, note dates and moods all hold the same instant, so a part of the report that used
// another zone would put it on another day than the rest.
TEST(StatsReport, DaysHoursAndWeekdaysAreThoseOfTheZone) {
    auto moscow = common::TimeZone::find("Europe/Moscow");
    // The zone is dereferenced below, so the test must stop here when it is not found.
    ASSERT_TRUE(moscow);
    // 23:30 UTC on Sunday 1 March is 02:30 on Monday 2 March in Moscow.
    std::vector<WritingLogRow> log{{at("2026-03-01", 23), 1, 50}};
    std::vector<std::int64_t> entries{at("2026-03-01", 23)};
    std::vector<MoodRow> moods{{at("2026-03-01", 23), 70, "good", {}, {}}};
    Period both{day("2026-03-01"), day("2026-03-02")};
    // Returns the words of both days in the given zone. On the way it checks that the mood and the
    // note move together: on the first day both counts are 1 in UTC and 0 in Moscow.
    auto words_by_day = [&](const common::TimeZone& zone) {
        auto json = to_json(build_report(both, zone, log, entries, moods));
        EXPECT_EQ(json["mood"]["points"][0]["entryCount"], json["points"][0]["noteCount"]);
        return std::vector<int>{json["points"][0]["wordCount"], json["points"][1]["wordCount"]};
    };
    EXPECT_EQ(words_by_day(utc), (std::vector<int>{50, 0}));
    EXPECT_EQ(words_by_day(*moscow), (std::vector<int>{0, 50}));

    // The period itself is also read in the zone. The log instant is on 1 March in UTC, yet it
    // belongs to this report of 2 March.
    auto monday = to_json(build_report({day("2026-03-02"), day("2026-03-02")}, *moscow, log, entries, moods));
    EXPECT_EQ(monday["hourly"][2], (nlohmann::json{{"hour", 2}, {"noteCount", 1}, {"wordCount", 50}}));
    EXPECT_EQ(monday["hourly"][23]["wordCount"], 0);
    EXPECT_EQ(monday["weekdays"][0]["wordCount"], 50);
    EXPECT_EQ(monday["heatmap"][0]["weekday"], 1);
}

// Results that do not exist without data, such as a best day or an average mood, are null. Counts
// and ratios are zero instead, although there are no active days to divide by.
TEST(StatsReport, EmptyPeriodHasNullsAndZeros) {
    auto json = to_json(build_report(kWeek, utc, {}, {}, {}));
    EXPECT_EQ(json["bestDayByWords"], nullptr);
    EXPECT_EQ(json["bestDayByNotes"], nullptr);
    EXPECT_EQ(json["mood"]["averageValue"], nullptr);
    EXPECT_EQ(json["mood"]["dominantLabel"], nullptr);
    EXPECT_EQ(json["mood"]["coverage"], 0.0);
    EXPECT_EQ(json["averages"]["wordsPerActiveDay"], 0.0);
    EXPECT_EQ(json["streaks"], (nlohmann::json{{"currentDays", 0}, {"longestDays", 0}}));
    EXPECT_TRUE(json["topDays"].empty());
    // Quiet days are still listed, one point for each day of the week.
    EXPECT_EQ(json["points"].size(), 7u);
}

TEST(StatsReport, ANoteWrittenOnTwoDaysCountsOnceOnTheDayOfItsEntry) {
    // Note 1, dated Monday, written on Monday and on Wednesday; note 2 dated
    // Tuesday and never written (its date was set to a day without writing).
    std::vector<WritingLogRow> log{{at("2026-03-02", 9), 1, 30}, {at("2026-03-04", 18), 1, 12}};
    std::vector<std::int64_t> entries{at("2026-03-02", 9), at("2026-03-03", 12)};
    auto json = to_json(build_report({day("2026-03-02"), day("2026-03-04")}, utc, log, entries, {}));
    std::vector<std::pair<int, int>> points;
    for (const auto& p : json["points"]) points.emplace_back(p["noteCount"].get<int>(), p["wordCount"].get<int>());
    // The words stay on the day they were written, so Wednesday has 12 words but no note, and
    // Tuesday a note but no words.
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{1, 30}, {1, 0}, {0, 12}}));
    // Either a note or some words makes a day active, so all three days count. The note total is 2
    // because note 1 is not counted again on Wednesday.
    EXPECT_EQ(json["totals"],
              (nlohmann::json{{"noteCount", 2}, {"wordCount", 42}, {"activeDays", 3}, {"quietDays", 0}}));
}

TEST(StatsReport, IntensityOfEqualActiveDaysIsOne) {
    std::vector<DayCounts> points{{day("2026-01-01"), 1, 50}, {day("2026-01-02"), 0, 0}, {day("2026-01-03"), 2, 50}};
    // All quartiles are 50 here, and a value at the first quartile gets level 1. The quiet day is
    // kept out of the quartiles and stays 0. The note counts 1 and 2 make no difference.
    EXPECT_EQ(intensities(points), (std::vector<int>{1, 0, 1}));
}

// nullopt stands for a parameter missing from the request, which is not the same as text that is
// present but wrong.
struct PeriodCase {
    std::optional<std::string> from;
    std::optional<std::string> to;
    const char* expect_from;  // nullptr: an error
    const char* expect_to;
};

class StatsPeriod : public ::testing::TestWithParam<PeriodCase> {};

TEST_P(StatsPeriod, Resolves) {
    const auto& c = GetParam();
    // The current day is passed in and fixed, so the default periods below do not depend on the
    // clock.
    auto result = resolve_period(c.from, c.to, day("2026-12-14"));
    if (!c.expect_from) {
        // An error comes back as a message in the variant. Its wording is left free.
        EXPECT_TRUE(std::holds_alternative<std::string>(result));
        return;
    }
    // The message after << is only evaluated when the check fails, and then the variant does hold
    // the error text.
    ASSERT_TRUE(std::holds_alternative<Period>(result)) << std::get<std::string>(result);
    EXPECT_EQ(common::format_day(std::get<Period>(result).from), c.expect_from);
    EXPECT_EQ(common::format_day(std::get<Period>(result).to), c.expect_to);
}

// Both ends are included. The default runs from 15 November to 14 December, 16 + 14 = 30 days, and
// an end given alone also gets 30 days. Dates must be in the full form: a month or day without its
// leading zero is refused, as is a time after the date.
INSTANTIATE_TEST_SUITE_P(Cases, StatsPeriod,
                         ::testing::Values(PeriodCase{std::nullopt, std::nullopt, "2026-11-15", "2026-12-14"},
                                           PeriodCase{"2026-12-08", "2026-12-14", "2026-12-08", "2026-12-14"},
                                           PeriodCase{"2026-12-14", "2026-12-14", "2026-12-14", "2026-12-14"},
                                           PeriodCase{std::nullopt, "2026-01-30", "2026-01-01", "2026-01-30"},
                                           PeriodCase{"2024-01-01", "2024-12-31", "2024-01-01",
                                                      "2024-12-31"},                                  // 366 days
                                           PeriodCase{"2024-01-01", "2025-01-01", nullptr, nullptr},  // 367 days
                                           PeriodCase{"2026-12-15", "2026-12-14", nullptr, nullptr},
                                           PeriodCase{"2026-02-30", "2026-03-01", nullptr, nullptr},
                                           PeriodCase{"2026-3-1", std::nullopt, nullptr, nullptr},
                                           PeriodCase{"", std::nullopt, nullptr, nullptr},
                                           PeriodCase{std::nullopt, "2026-12-14T00:00", nullptr, nullptr}));

TEST(StatsUtcDay, IsoTimesBecomeInstants) {
    struct Case {
        const char* text;
        const char* utc;
    };
    // The offset is subtracted to get UTC: 01:15:30 at +03:00 is 22:15:30 the day before, and
    // 22:15 at -0230 is 00:45 the day after. The offset may lack its colon, and a date alone means
    // midnight UTC.
    for (const auto& c : {Case{"2026-03-01T22:15:00.000Z", "2026-03-01T22:15:00.000Z"},
                          Case{"2026-03-02T01:15:30+03:00", "2026-03-01T22:15:30.000Z"},
                          Case{"2026-03-01T22:15:00-0230", "2026-03-02T00:45:00.000Z"},
                          Case{"2026-03-01", "2026-03-01T00:00:00.000Z"}}) {
        auto instant = common::parse_iso_instant(c.text);
        ASSERT_TRUE(instant) << c.text;
        EXPECT_EQ(common::format_iso_millis(*instant), c.utc) << c.text;
    }
    // The whole text has to match: the last case starts with a valid time but is refused for what
    // follows it.
    for (const char* bad : {"", "yesterday", "2026-03-01T25:00Z", "2026-03-01T10:00Zjunk"}) {
        EXPECT_FALSE(common::parse_iso_instant(bad)) << bad;
    }
}

TEST(StatsMoodRecord, ReadsTheEnvelopeMoodLeniently) {
    auto saved = 1772400000000LL;  // 2026-03-01T21:20:00Z
    // Only a usable value is required. 14.4 is rounded to 14, the unknown label is replaced by the
    // one that fits the value, and a planned list that is not an array becomes empty.
    auto mood = mood_from_content(R"({"format":"kov.document","version":1,"document":{},
        "mood":{"value":14.4,"label":"nope","recordedAt":"2026-03-02T01:15:00+03:00",
                "currentActivities":[{"label":" Работа ","source":"preset"},{"label":"Работа"},{"label":""}],
                "plannedActivities":"none"}})",
                                  saved);
    ASSERT_TRUE(mood);
    EXPECT_EQ(mood->value, 14);
    EXPECT_EQ(mood->label, "awful");
    // The mood's own time, converted from +03:00, takes precedence over the time of the save.
    EXPECT_EQ(common::format_iso_millis(mood->at_ms), "2026-03-01T22:15:00.000Z");
    // Labels are trimmed before they are compared, so the first two are duplicates and one is
    // kept.
    EXPECT_EQ(mood->current_activities, std::vector<std::string>{"Работа"});
    EXPECT_TRUE(mood->planned_activities.empty());

    auto undated = mood_from_content(R"({"mood":{"value":60,"label":"ok"}})", saved);
    ASSERT_TRUE(undated);
    // Without recordedAt the mood is dated by the save.
    EXPECT_EQ(undated->at_ms, saved);
    // Text that is not JSON, a null mood, a value given as a string and JSON that is not an object
    // all mean that there is no mood, and none of them is an error.
    for (const char* none : {"plain text", R"({"mood":null})", R"({"mood":{"value":"50"}})", "[1,2]"}) {
        EXPECT_FALSE(mood_from_content(none, saved)) << none;
    }
}

TEST(StatsMoodRecord, WordsAddedNeverNegative) {
    // Spaces and line breaks both separate words, and two spaces in a row do not make an extra
    // one.
    EXPECT_EQ(words_added("", "один два  три\nчетыре"), 4);
    EXPECT_EQ(words_added("один два", "один два три"), 1);
    // Only the numbers of words are compared: 1 - 3 would be -2 and becomes 0. The same holds
    // below, where reordered words count as nothing new.
    EXPECT_EQ(words_added("один два три", "один"), 0);
    EXPECT_EQ(words_added("один два", "два один"), 0);
}

TEST(StatsTime, FormatsIsoMillisAndStreakMilestones) {
    EXPECT_EQ(common::format_iso_millis(1772400000123LL), "2026-03-01T21:20:00.123Z");
    EXPECT_EQ(common::format_day(common::utc_moment(1772400000123LL).day), "2026-03-01");
    EXPECT_EQ(common::utc_moment(1772400000123LL).hour, 21);
    // A milestone is met on exactly that day of a run, so day 4 or 8 does not repeat the notice of
    // the day before.
    for (int days : {3, 7, 14, 30}) EXPECT_TRUE(streak_milestone(days)) << days;
    for (int days : {0, 1, 2, 4, 8, 31}) EXPECT_FALSE(streak_milestone(days)) << days;
    EXPECT_EQ(streak_milestone(3)->title, "Серия: 3 дня подряд");
}
