// The statistics service over HTTP: the report of the writing log and moods
// that note saves record, its periods, bad input and the rights between users.
#include <gtest/gtest.h>

#include <chrono>

#include "common/utc_time.hpp"
#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

class Stats : public ServerSuite {
protected:
    // Returns the version from the answer, which the next save of the same note passes back. With
    // nullopt the body has no version, as for the first save of a note. EXPECT_EQ is used because
    // gtest's ASSERT macros need a function that returns void.
    static int save(const Tokens& user, const std::string& id, const std::string& text, std::optional<int> version,
                    const json& mood = nullptr) {
        // The title has three words of its own, so any report that counted titles would miss the
        // expected sums.
        json body = {{"title", "Заголовок не считается"}, {"content", note_envelope({text}, mood)}};
        if (version) body["version"] = *version;
        auto result = client().call("PUT", "/api/notes/" + id, user.access, body);
        EXPECT_EQ(result.status, 200) << result.body;
        return result.json()["version"].get<int>();
    }
    // The UTC day by the test's own clock. It matches requests without tz, whose days are counted
    // in UTC.
    static std::string today() { return kov::common::format_day(kov::common::utc_moment(now_ms()).day); }
    static std::int64_t now_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

// The report adds up the words each save added, not the length of the notes. Note "a" gives 3,
// then 5 - 3 = 2, then 0 for the shorter text, and note "b" gives 1: six words in two notes.
TEST_F(Stats, SavesFeedTheReportOfTheirDay) {
    auto user = fresh_user("stats");
    auto other = fresh_user("stats");
    int v = save(user, "a", "один два три", std::nullopt);
    v = save(user, "a", "один два три четыре пять", v);  // +2
    save(user, "a", "один", v);                          // fewer words: +0
    // recordedAt is built from today's date, so the mood falls inside the one-day period asked for
    // below at whatever hour the test runs.
    json mood = {{"value", 80},
                 {"label", "good"},
                 {"recordedAt", today() + "T08:00:00.000Z"},
                 {"currentActivities", json::array({{{"label", "Работа"}, {"source", "preset"}}})},
                 {"plannedActivities", json::array()}};
    save(user, "b", "слово", std::nullopt, mood);

    auto result = client().call("GET", "/stats/statistics?from=" + today() + "&to=" + today(), user.access);
    ASSERT_EQ(result.status, 200) << result.body;
    auto report = result.json();
    EXPECT_EQ(report["from"], today());
    EXPECT_EQ(report["points"], json::array({{{"day", today()}, {"noteCount", 2}, {"wordCount", 6}}}));
    EXPECT_EQ(report["totals"], (json{{"noteCount", 2}, {"wordCount", 6}, {"activeDays", 1}, {"quietDays", 0}}));
    ASSERT_EQ(report["hourly"].size(), 24u);
    // The saves land in the hour in which the test happens to run, so the sum over all 24 hours is
    // checked and not a single hour.
    int hourly_words = 0;
    for (const auto& hour : report["hourly"]) hourly_words += hour["wordCount"].get<int>();
    EXPECT_EQ(hourly_words, 6);
    EXPECT_EQ(report["streaks"]["currentDays"], 1);
    // A single active day has nothing to stand out from, so it gets the lowest active level.
    EXPECT_EQ(report["heatmap"][0]["intensity"], 1);
    EXPECT_EQ(report["mood"]["entries"], 1);
    EXPECT_EQ(report["mood"]["dominantLabel"], "good");
    // One day of the one-day period has a mood: 1 / 1 is 100 percent.
    EXPECT_EQ(report["mood"]["coverage"], 100.0);
    EXPECT_EQ(report["mood"]["topActivities"]["current"][0]["label"], "Работа");
    for (const char* field : {"averages", "bestDayByWords", "bestDayByNotes", "topDays", "weekdays"}) {
        EXPECT_TRUE(report.contains(field)) << field;
    }

    // Deleting the note drops its mood, its count and its words.
    ASSERT_EQ(client().call("DELETE", "/api/notes/b", user.access).status, 204);
    auto after = client().call("GET", "/stats/statistics?from=" + today() + "&to=" + today(), user.access).json();
    EXPECT_EQ(after["mood"]["entries"], 0);
    // The words of "b" leave the log with the note: 6 - 1 = 5, all from "a". The words that "a"
    // lost in its last save are still counted.
    EXPECT_EQ(after["totals"]["wordCount"], 5);
    EXPECT_EQ(after["totals"]["noteCount"], 1);

    // Another user sees only their own (empty) log.
    auto theirs = client().call("GET", "/stats/statistics?from=" + today() + "&to=" + today(), other.access).json();
    EXPECT_EQ(theirs["totals"]["wordCount"], 0);
    EXPECT_EQ(theirs["mood"]["entries"], 0);
}

TEST_F(Stats, DefaultPeriodAndBadInput) {
    auto user = fresh_user("stats");
    auto plain = client().call("GET", "/stats/statistics", user.access);
    ASSERT_EQ(plain.status, 200) << plain.body;
    // The default period is 30 days with today as the last of them, so it starts 29 days back.
    EXPECT_EQ(plain.json()["points"].size(), 30u);
    EXPECT_EQ(plain.json()["to"], today());
    // The hourly part is present for a one-day period and left out for this longer one.
    EXPECT_FALSE(plain.json().contains("hourly"));
    EXPECT_EQ(
        client().call("GET", "/stats/statistics?from=2025-01-01&to=2025-12-31", user.access).json()["points"].size(),
        365u);

    // In order: an end before its start, a day that February lacks, a word in place of a date, a
    // month 13, and 367 days. The last is one day too long, as 2024 is a leap year of 366 days and
    // 1 January 2025 is added.
    for (const std::string query : {"?from=2026-03-02&to=2026-03-01", "?from=2026-02-30&to=2026-03-01",
                                    "?from=yesterday", "?to=2026-13-01", "?from=2024-01-01&to=2025-01-01"}) {
        auto result = client().call("GET", "/stats/statistics" + query, user.access);
        EXPECT_EQ(result.status, 400) << query << " " << result.body;
        EXPECT_EQ(result.json()["error"], "invalid_period") << query;
    }
    // Without an access token the answer is 401 and not a report.
    EXPECT_EQ(client().call("GET", "/stats/statistics").status, 401);
}

namespace {

// A server whose clock starts at 23:30 UTC on Sunday 1 March 2026.
class StatsTimeZone : public Stats {
protected:
    static void SetUpTestSuite() {
        ::setenv("KOV_CLOCK_START", "2026-03-01T23:30:00Z", 1);
        // The variable has to be set before the server starts and is removed right after, so that
        // a server started later from this process does not inherit the fixed clock.
        start_server();
        ::unsetenv("KOV_CLOCK_START");
    }
    // Takes the query without its question mark. It may be empty, which asks for the default
    // period in UTC.
    static json report(const Tokens& user, const std::string& query) {
        auto result = client().call("GET", "/stats/statistics?" + query, user.access);
        EXPECT_EQ(result.status, 200) << query << " " << result.body;
        return result.json();
    }
};

}  // namespace

// One save at about 23:30 UTC is read back in four zones. The stored instant stays the same, and
// only the zone of the request decides its day and hour.
TEST_F(StatsTimeZone, DaysAndHoursAreTheUsersZone) {
    auto user = fresh_user("zone");
    save(user, "late", "три слова здесь", std::nullopt);

    struct Case {
        const char* tz;  // nullptr: no tz
        const char* day;
        int hour;
    };
    // Moscow is 3 hours ahead, giving 02:30 on Monday. New York is 5 hours behind in early March,
    // giving 18:30 on Sunday. Kathmandu is 5:45 ahead, giving 05:15, so offsets that are not whole
    // hours are covered too.
    for (const auto& c : {Case{nullptr, "2026-03-01", 23}, Case{"Europe/Moscow", "2026-03-02", 2},
                          Case{"America/New_York", "2026-03-01", 18}, Case{"Asia/Kathmandu", "2026-03-02", 5}}) {
        std::string tz = c.tz ? std::string("&tz=") + c.tz : "";
        auto both = report(user, "from=2026-03-01&to=2026-03-02" + tz);
        int on_first = both["points"][0]["wordCount"], on_second = both["points"][1]["wordCount"];
        EXPECT_EQ(std::string(c.day) == "2026-03-01" ? on_first : on_second, 3) << tz;
        // With the line above this proves that the other day has no words: the save is neither
        // counted twice nor lost.
        EXPECT_EQ(on_first + on_second, 3) << tz;
        // Weekdays run from 1 for Monday to 7 for Sunday, and index 0 of the heatmap is Sunday 1
        // March.
        EXPECT_EQ(both["heatmap"][std::string(c.day) == "2026-03-01" ? 0 : 1]["weekday"],
                  std::string(c.day) == "2026-03-01" ? 7 : 1);

        // A second report over the single day is needed because the two-day one has no hourly
        // part.
        auto day = report(user, std::string("from=") + c.day + "&to=" + c.day + tz);
        EXPECT_EQ(day["hourly"][c.hour], (json{{"hour", c.hour}, {"noteCount", 1}, {"wordCount", 3}})) << tz;
        EXPECT_EQ(day["streaks"]["currentDays"], 1) << tz;
        // Without a period the report ends on today in that zone.
        EXPECT_EQ(report(user, c.tz ? "tz=" + std::string(c.tz) : "")["to"], c.day) << tz;
    }
}

TEST_F(StatsTimeZone, UnknownZonesAreRefused) {
    auto user = fresh_user("zone");
    // The %2F parts arrive as slashes after decoding, so names shaped like paths are tried as well
    // as a plain unknown name. Each gets an error of its own and no silent fall back to UTC.
    for (const std::string tz : {"Mars/Olympus", "..%2F..%2Fetc%2Fpasswd", "", "Europe%2FMoscow%2F..", "zone.tab"}) {
        auto result = client().call("GET", "/stats/statistics?from=2026-03-01&to=2026-03-01&tz=" + tz, user.access);
        EXPECT_EQ(result.status, 400) << tz << " " << result.body;
        EXPECT_EQ(result.json()["error"], "invalid_time_zone") << tz;
        EXPECT_FALSE(result.json()["message"].get<std::string>().empty());
    }
}
