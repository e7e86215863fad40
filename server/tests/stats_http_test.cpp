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
    static int save(const Tokens& user, const std::string& id, const std::string& text, std::optional<int> version,
                    const json& mood = nullptr) {
        json body = {{"title", "Заголовок не считается"}, {"content", note_envelope({text}, mood)}};
        if (version) body["version"] = *version;
        auto result = client().call("PUT", "/api/notes/" + id, user.access, body);
        EXPECT_EQ(result.status, 200) << result.body;
        return result.json()["version"].get<int>();
    }
    static std::string today() { return kov::common::format_day(kov::common::utc_moment(now_ms()).day); }
    static std::int64_t now_ms() {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

}  // namespace

TEST_F(Stats, SavesFeedTheReportOfTheirDay) {
    auto user = fresh_user("stats");
    auto other = fresh_user("stats");
    int v = save(user, "a", "один два три", std::nullopt);
    v = save(user, "a", "один два три четыре пять", v);  // +2
    save(user, "a", "один", v);                          // fewer words: +0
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
    int hourly_words = 0;
    for (const auto& hour : report["hourly"]) hourly_words += hour["wordCount"].get<int>();
    EXPECT_EQ(hourly_words, 6);
    EXPECT_EQ(report["streaks"]["currentDays"], 1);
    EXPECT_EQ(report["heatmap"][0]["intensity"], 1);
    EXPECT_EQ(report["mood"]["entries"], 1);
    EXPECT_EQ(report["mood"]["dominantLabel"], "good");
    EXPECT_EQ(report["mood"]["coverage"], 100.0);
    EXPECT_EQ(report["mood"]["topActivities"]["current"][0]["label"], "Работа");
    for (const char* field : {"averages", "bestDayByWords", "bestDayByNotes", "topDays", "weekdays"}) {
        EXPECT_TRUE(report.contains(field)) << field;
    }

    // Deleting the note drops its mood but keeps the writing it recorded.
    ASSERT_EQ(client().call("DELETE", "/api/notes/b", user.access).status, 204);
    auto after = client().call("GET", "/stats/statistics?from=" + today() + "&to=" + today(), user.access).json();
    EXPECT_EQ(after["mood"]["entries"], 0);
    EXPECT_EQ(after["totals"]["wordCount"], 6);

    // Another user sees only their own (empty) log.
    auto theirs = client().call("GET", "/stats/statistics?from=" + today() + "&to=" + today(), other.access).json();
    EXPECT_EQ(theirs["totals"]["wordCount"], 0);
    EXPECT_EQ(theirs["mood"]["entries"], 0);
}

TEST_F(Stats, DefaultPeriodAndBadInput) {
    auto user = fresh_user("stats");
    auto plain = client().call("GET", "/stats/statistics", user.access);
    ASSERT_EQ(plain.status, 200) << plain.body;
    EXPECT_EQ(plain.json()["points"].size(), 30u);
    EXPECT_EQ(plain.json()["to"], today());
    EXPECT_FALSE(plain.json().contains("hourly"));
    EXPECT_EQ(
        client().call("GET", "/stats/statistics?from=2025-01-01&to=2025-12-31", user.access).json()["points"].size(),
        365u);

    for (const std::string query : {"?from=2026-03-02&to=2026-03-01", "?from=2026-02-30&to=2026-03-01",
                                    "?from=yesterday", "?to=2026-13-01", "?from=2024-01-01&to=2025-01-01"}) {
        auto result = client().call("GET", "/stats/statistics" + query, user.access);
        EXPECT_EQ(result.status, 400) << query << " " << result.body;
        EXPECT_EQ(result.json()["error"], "invalid_period") << query;
    }
    EXPECT_EQ(client().call("GET", "/stats/statistics").status, 401);
}
