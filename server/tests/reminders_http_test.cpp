// The writing reminder over HTTP: its settings checked, and the notification
// of kind `reminder` at its local time on its weekdays, to every open stream,
// only when the day has no note yet.
#include <gtest/gtest.h>

#include <cstdlib>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// A server whose clock starts ten seconds before 12:00 in Moscow on Monday 4 January 2027.
class Reminders : public ServerSuite {
protected:
    static void SetUpTestSuite() {
        ::setenv("KOV_CLOCK_START", "2027-01-04T08:59:50Z", 1);
        // 08:59:50 UTC is 11:59:50 in Moscow. The clock runs on from the server's start and is
        // shared by the suite, so time spent in earlier tests is taken from the ten seconds left
        // before noon.
        start_server();
        ::unsetenv("KOV_CLOCK_START");
    }
    // Returns the answer unchecked, because callers expect refusals as well as successes.
    static HttpResult set_reminder(const Tokens& user, const json& reminder) {
        return client().call("PATCH", "/auth/me/settings", user.access, {{"settings", {{"reminder", reminder}}}});
    }
    static std::vector<json> reminders_of(const Tokens& user) {
        std::vector<json> found;
        auto list = client().call("GET", "/notifications/notifications", user.access).json();
        // Other kinds are left out, such as the storage notification a fresh account may hold, so
        // an empty result means that no reminder came.
        for (const auto& item : list["notifications"])
            if (item["kind"] == "reminder") found.push_back(item);
        return found;
    }
};

}  // namespace

TEST_F(Reminders, BadSettingsAreRefused) {
    auto user = fresh_user("remind");
    // Each value breaks one rule: not an object, an hour past 23, an hour without its leading
    // zero, no weekday, weekdays outside 1 to 7, a repeated weekday, an unknown zone, and no zone.
    // The empty list is spelled `json::array()` because plain braces would make a null.
    for (const json& bad : {json("21:00"), json{{"time", "25:00"}, {"weekdays", {1}}, {"tz", "UTC"}},
                            json{{"time", "9:00"}, {"weekdays", {1}}, {"tz", "UTC"}},
                            json{{"time", "09:00"}, {"weekdays", json::array()}, {"tz", "UTC"}},
                            json{{"time", "09:00"}, {"weekdays", {0, 8}}, {"tz", "UTC"}},
                            json{{"time", "09:00"}, {"weekdays", {1, 1}}, {"tz", "UTC"}},
                            json{{"time", "09:00"}, {"weekdays", {1}}, {"tz", "Mars/Olympus"}},
                            json{{"time", "09:00"}, {"weekdays", {1}}}}) {
        auto refused = set_reminder(user, bad);
        EXPECT_EQ(refused.status, 400) << bad.dump();
        EXPECT_FALSE(refused.json()["message"].get<std::string>().empty());
    }
    json off = {{"time", "21:30"}, {"weekdays", {1, 2, 3}}, {"tz", "Europe/Moscow"}, {"enabled", false}};
    auto kept = set_reminder(user, off);
    ASSERT_EQ(kept.status, 200) << kept.body;
    // The settings come back exactly as sent, with `enabled` still false.
    EXPECT_EQ(kept.json()["user"]["settings"]["reminder"], off);
    EXPECT_EQ(set_reminder(user, nullptr).status, 200);
}

TEST_F(Reminders, TheReminderComesAtItsTimeOnlyToThoseWhoHaveNotWritten) {
    // Weekday 1 is Monday, the day the server's clock shows, so this reminder is due today. It has
    // no `enabled` field and is still expected to fire.
    json at_noon = {{"time", "12:00"}, {"weekdays", {1, 3, 5}}, {"tz", "Europe/Moscow"}};
    auto forgetful = fresh_user("remind");
    auto writer = fresh_user("remind");
    auto tuesdays = fresh_user("remind");
    auto switched_off = fresh_user("remind");
    ASSERT_EQ(set_reminder(forgetful, at_noon).status, 200);
    ASSERT_EQ(set_reminder(writer, at_noon).status, 200);
    ASSERT_EQ(set_reminder(tuesdays, {{"time", "12:00"}, {"weekdays", {2}}, {"tz", "Europe/Moscow"}}).status, 200);
    json off = at_noon;
    off["enabled"] = false;
    ASSERT_EQ(set_reminder(switched_off, off).status, 200);
    // The writer already has a note of today (Moscow), dated so.
    auto note = client().call("PUT", "/api/notes/today", writer.access,
                              {{"title", "Сегодня"},
                               {"content", note_envelope({"Утро было тихим."})},
                               {"entryDate", "2027-01-04T05:00:00.000+03:00"}});
    ASSERT_EQ(note.status, 200) << note.body;
    // Guards the timing of the test: the settings and the note must be in place before the clock
    // reaches noon, or the later checks would prove nothing.
    ASSERT_TRUE(reminders_of(forgetful).empty());  // not yet noon

    EventStream first(port(), forgetful.access), second(port(), forgetful.access);
    ASSERT_EQ(first.status(), 200);
    // The long limit covers the seconds left until noon. The second stream needs less, as the
    // reminder has already gone out by then.
    EXPECT_TRUE(first.wait_for("\"kind\":\"reminder\"", 30s)) << first.body();
    EXPECT_TRUE(second.wait_for("\"kind\":\"reminder\"", 5s)) << second.body();
    auto told = reminders_of(forgetful);
    // Two streams were told, but only one notification is stored.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0]["title"], "Пора записать день");
    // Checked only after the forgetful user's reminder has come, so empty lists mean that noon
    // passed without one, not that it was too early.
    for (const Tokens* quiet : {&writer, &tuesdays, &switched_off}) EXPECT_TRUE(reminders_of(*quiet).empty());
}
