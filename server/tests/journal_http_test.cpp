// The journal's days over HTTP: entry dates set, kept and refused, listings
// by entry date and by last save whose cursors visit every note once while
// notes are saved, "on this day" across zones and 29 February, templates and
// their version conflicts, and statistics over a year and over all time.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

// The fixture's helpers hold no state. The tests reuse short note ids such as "n1" and expect
// exact listings, so each one asks `fresh_user` for an account of its own.
class Journal : public ServerSuite {
protected:
    // Saves a note (created when `version` is absent) and returns the answer.
    static json save(const Tokens& user, const std::string& id, const std::string& text,
                     std::optional<std::int64_t> version = std::nullopt, const json& entry_date = nullptr) {
        // The one text serves as both title and content, so a note can be found or counted by what
        // was passed in.
        json body = {{"title", text}, {"content", note_envelope({text})}};
        if (version) body["version"] = *version;
        // A null date leaves the member out altogether instead of sending null. The tests that
        // expect a stored date to survive a save depend on that.
        if (!entry_date.is_null()) body["entryDate"] = entry_date;
        auto result = client().call("PUT", "/api/notes/" + id, user.access, body);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // stand in a function that returns json. After a failure the test goes on with whatever
        // body came back.
        EXPECT_EQ(result.status, 200) << id << " " << result.body;
        return result.json();
    }
    static json get(const Tokens& user, const std::string& target) {
        auto result = client().call("GET", target, user.access);
        EXPECT_EQ(result.status, 200) << target << " " << result.body;
        return result.json();
    }
    // The years and note ids of an on-this-day answer.
    static std::vector<std::pair<int, std::vector<std::string>>> years_of(const json& answer) {
        // A vector of pairs keeps the answer's own order, so comparing it with the expected years
        // also checks how years, and notes within a year, are sorted.
        std::vector<std::pair<int, std::vector<std::string>>> years;
        for (const auto& year : answer["years"]) {
            std::vector<std::string> ids;
            for (const auto& note : year["notes"]) ids.push_back(note["id"]);
            years.emplace_back(year["year"].get<int>(), ids);
        }
        return years;
    }
};

}  // namespace

TEST_F(Journal, EntryDatesAreSetKeptAndRefused) {
    auto user = fresh_user("journal");
    // Without a date, the entry is dated by its first save.
    auto created = save(user, "n1", "первая");
    EXPECT_EQ(created["entryDate"], created["updatedAt"]);
    // Every update carries the version returned by the save before it, here that of the first
    // save; leaving it out is for new notes.
    auto dated = save(user, "n1", "первая", created["version"].get<int>(), "2026-11-10T08:15:30.123Z");
    EXPECT_EQ(dated["entryDate"], "2026-11-10T08:15:30.123Z");
    // Dating an entry moves only its entry date; the time of the save is still reported
    // separately.
    EXPECT_NE(dated["updatedAt"], dated["entryDate"]);
    // A save without the member keeps it; summaries carry it too.
    auto kept = save(user, "n1", "первая правка", dated["version"].get<int>());
    EXPECT_EQ(kept["entryDate"], "2026-11-10T08:15:30.123Z");
    EXPECT_EQ(get(user, "/api/notes/n1")["entryDate"], "2026-11-10T08:15:30.123Z");
    EXPECT_EQ(get(user, "/api/notes")["notes"][0]["entryDate"], "2026-11-10T08:15:30.123Z");
    // Another zone's notation names the same instant.
    auto moved = save(user, "n1", "первая правка", kept["version"].get<int>(), "2026-11-10T11:15:30.123+03:00");
    // 11:15:30.123 at +03:00 is 08:15:30.123 in UTC, and the answer is in UTC whatever notation
    // was sent.
    EXPECT_EQ(moved["entryDate"], "2026-11-10T08:15:30.123Z");

    // Wrong types (number, boolean), free text, a month 13 and an hour 25 are refused, and so are
    // well-formed dates that lie too far off: 2099, and the last second of 1899.
    for (const json& bad :
         {json("вчера"), json(1700000000000), json("2026-13-01T00:00:00Z"), json("2099-01-01T00:00:00Z"),
          json("1899-12-31T23:59:59Z"), json(true), json("2026-11-10T25:00:00Z")}) {
        // The version is the current one, so a stale version cannot be what gets the save refused.
        json body = {{"title", "t"}, {"content", "x"}, {"version", moved["version"]}, {"entryDate", bad}};
        auto refused = client().call("PUT", "/api/notes/n1", user.access, body);
        EXPECT_EQ(refused.status, 400) << bad.dump();
        EXPECT_FALSE(refused.json()["message"].get<std::string>().empty());
    }
    // An unchanged version shows that none of the refused saves wrote anything.
    EXPECT_EQ(get(user, "/api/notes/n1")["version"], moved["version"]);
    // A new note may be dated at once.
    EXPECT_EQ(save(user, "n2", "старая", std::nullopt, "2020-05-01T12:00:00.000Z")["entryDate"],
              "2020-05-01T12:00:00.000Z");
}

// Each case lists twelve notes in pages of four. The first page is read before the notes change
// and the other pages after, so the cursor has to hold its place while the rows under it move.
TEST_F(Journal, BothOrdersVisitEveryNoteOnceWhileNotesAreSaved) {
    struct Case {
        const char* order;  // nullptr: the default, newest save first
        const char* search;
    };
    for (const auto& c :
         {Case{nullptr, nullptr}, Case{"entry", nullptr}, Case{"entry", "слово"}, Case{"updated", "слово"}}) {
        SCOPED_TRACE(std::string(c.order ? c.order : "default") + (c.search ? " search" : ""));
        // A new user for each case lets the same twelve ids be created again without a version,
        // and keeps the expected total at twelve.
        auto user = fresh_user("order");
        // Holds the latest version of each note, because the saves made during paging must send
        // it. It has to be updated after every save.
        std::map<std::string, std::int64_t> versions;
        // Entry dates run the other way round from the saves: n00 is the newest entry, saved first.
        for (int i = 0; i < 12; ++i) {
            char id[8];
            std::snprintf(id, sizeof id, "n%02d", i);
            char date[40];
            std::snprintf(date, sizeof date, "2026-10-%02dT09:00:00.000Z", 28 - i);
            // The day is 28 - i, so n00 falls on 28 October and n11, saved last, on 17 October.
            // The two orders are thus exact opposites and cannot be mistaken for each other.
            versions[id] = save(user, id, "слово " + std::string(id), std::nullopt, date)["version"];
        }
        auto listing = [&](const std::string& cursor) {
            std::string target = "/api/notes?limit=4";
            if (c.order) target += std::string("&order=") + c.order;
            // This is the percent-encoded UTF-8 of "слово". Every text saved in this test contains
            // the word, so the search must keep matching all twelve notes even after they are
            // edited.
            if (c.search) target += "&search=%D1%81%D0%BB%D0%BE%D0%B2%D0%BE";
            if (!cursor.empty()) target += "&cursor=" + cursor;
            return get(user, target);
        };
        auto first = listing("");
        ASSERT_EQ(first["notes"].size(), 4u);
        // The null check must come first, since building a std::string from a null pointer is
        // undefined.
        bool by_entry = c.order && std::string(c.order) == "entry";
        // By entry date n00 leads; by last save the last saved, n11.
        EXPECT_EQ(first["notes"][0]["id"], by_entry ? "n00" : "n11");
        std::vector<std::string> seen;
        for (const auto& note : first["notes"]) seen.push_back(note["id"]);
        // While paging: every note is saved again, and two change their dates
        // (one already given out, one still to come).
        for (auto& [id, version] : versions) version = save(user, id, "слово снова " + id, version)["version"];
        // By entry date, n01 was on the first page (n00 to n03) and now sorts last, so a naive
        // listing would give it twice. By last save the first page was n11 to n08, and n01 is
        // still to come.
        versions["n01"] = save(user, "n01", "слово", versions["n01"], "2026-09-01T00:00:00.000Z")["version"];
        // By entry date, n10 was still to come and now sorts ahead of everything already read, so
        // a naive listing would skip it. By last save it has already been given out.
        versions["n10"] = save(user, "n10", "слово", versions["n10"], "2026-12-01T00:00:00.000Z")["version"];
        // Paging goes on from the page read before the edits; `nextCursor` is read only while
        // `hasMore` is true.
        json page = first;
        while (page["hasMore"] == true) {
            page = listing(page["nextCursor"]);
            for (const auto& note : page["notes"]) seen.push_back(note["id"]);
        }
        std::set<std::string> unique(seen.begin(), seen.end());
        // Both counts are needed: twelve ids seen rules out a wrong total, and twelve different
        // ones rules out a repeat hiding a missed note.
        EXPECT_EQ(seen.size(), 12u);
        EXPECT_EQ(unique.size(), 12u);
        if (by_entry) {
            std::vector<std::string> expected;
            // The expected order is n00 to n11, that of the original dates, although n01 and n10
            // have moved since. Paging by entry date must therefore follow the dates as they stood
            // when it began.
            for (int i = 0; i < 12; ++i) expected.push_back((i < 10 ? "n0" : "n1") + std::to_string(i % 10));
            EXPECT_EQ(seen, expected);
            // A fresh listing shows the new dates.
            auto fresh = get(user, "/api/notes?order=entry&limit=1");
            // n10 is now dated 1 December 2026, later than n00's 28 October, so it leads once no
            // old cursor is involved.
            EXPECT_EQ(fresh["notes"][0]["id"], "n10");
        }
    }
}

TEST_F(Journal, CursorsAndOrdersAreChecked) {
    auto user = fresh_user("order");
    save(user, "a", "один");
    save(user, "b", "два");
    // Two notes and a limit of one guarantee that there is a next page, and so a cursor to misuse.
    auto by_save = get(user, "/api/notes?limit=1");
    // A cursor belongs to the order that issued it: one from the default listing is refused by the
    // entry order and not read as a position there.
    auto mixed =
        client().call("GET", "/api/notes?order=entry&cursor=" + by_save["nextCursor"].get<std::string>(), user.access);
    EXPECT_EQ(mixed.status, 400);
    EXPECT_EQ(mixed.json()["error"], "invalid_cursor");
    EXPECT_EQ(client().call("GET", "/api/notes?order=title", user.access).status, 400);
}

TEST_F(Journal, OnThisDayAcrossZones) {
    auto user = fresh_user("day");
    // 22:30 UTC on 4 January 2025 is already 5 January in Moscow.
    save(user, "late-2025", "поздно", std::nullopt, "2025-01-04T22:30:00.000Z");
    save(user, "noon-2024", "полдень", std::nullopt, "2024-01-04T12:00:00.000Z");
    save(user, "morning-2024", "утро", std::nullopt, "2024-01-04T06:00:00.000Z");
    save(user, "fifth-2023", "пятое", std::nullopt, "2023-01-05T12:00:00.000Z");
    // Dated in the year being asked about, this note must appear in no answer: only earlier years
    // are remembered.
    save(user, "this-year", "сегодня", std::nullopt, "2027-01-04T08:00:00.000Z");
    save(user, "other-day", "другой день", std::nullopt, "2022-01-03T12:00:00.000Z");
    using Years = std::vector<std::pair<int, std::vector<std::string>>>;
    struct Case {
        const char* query;
        Years years;
    };
    // The zone decides each note's day. In Los Angeles, 06:00 UTC on 4 January 2024 is 22:00 on
    // the 3rd, so "morning-2024" moves back a day, while 22:30 UTC in 2025 is 14:30 and stays on
    // the 4th. Without `tz` the days are those of UTC. Years, and notes within a year, come newest
    // first. Asking for 2022 finds nothing, as the matching notes are all later.
    for (const auto& c : {
             Case{"date=2027-01-04", {{2025, {"late-2025"}}, {2024, {"noon-2024", "morning-2024"}}}},
             Case{"date=2027-01-04&tz=Europe%2FMoscow", {{2024, {"noon-2024", "morning-2024"}}}},
             Case{"date=2027-01-05&tz=Europe%2FMoscow", {{2025, {"late-2025"}}, {2023, {"fifth-2023"}}}},
             Case{"date=2027-01-04&tz=America%2FLos_Angeles", {{2025, {"late-2025"}}, {2024, {"noon-2024"}}}},
             Case{"date=2027-01-03&tz=America%2FLos_Angeles", {{2024, {"morning-2024"}}, {2022, {"other-day"}}}},
             Case{"date=2022-01-04", {}},
         }) {
        EXPECT_EQ(years_of(get(user, std::string("/api/notes/on-this-day?") + c.query)), c.years) << c.query;
    }
    auto answer = get(user, "/api/notes/on-this-day?date=2027-01-04");
    EXPECT_EQ(answer["years"][0]["notes"][0]["entryDate"], "2025-01-04T22:30:00.000Z");
    EXPECT_TRUE(answer["years"][0]["notes"][0].contains("preview"));

    // In turn: no date at all, a day that February lacks, a word in place of a date, and an
    // unknown zone.
    for (const char* bad : {"", "?date=2027-02-30", "?date=today", "?date=2027-01-04&tz=Mars%2FOlympus"}) {
        auto refused = client().call("GET", std::string("/api/notes/on-this-day") + bad, user.access);
        EXPECT_EQ(refused.status, 400) << bad;
    }
    // Someone else's notes are not theirs to remember.
    EXPECT_TRUE(get(fresh_user("day"), "/api/notes/on-this-day?date=2027-01-04")["years"].empty());
}

TEST_F(Journal, TheTwentyNinthOfFebruaryFallsOnTheTwentyEighthInOtherYears) {
    auto user = fresh_user("leap");
    save(user, "leap-2024", "високосный", std::nullopt, "2024-02-29T12:00:00.000Z");
    save(user, "feb28-2023", "28 февраля", std::nullopt, "2023-02-28T12:00:00.000Z");
    // This note shows that a leap day does not spill over to 1 March.
    save(user, "mar1-2023", "1 марта", std::nullopt, "2023-03-01T12:00:00.000Z");
    save(user, "feb28-2020", "28 февраля 2020", std::nullopt, "2020-02-28T12:00:00.000Z");
    using Years = std::vector<std::pair<int, std::vector<std::string>>>;
    struct Case {
        const char* date;
        Years years;
    };
    // What counts is whether each year has its own 29 February. 29 February 2028 takes the 28th
    // from 2023, a common year, but not from 2020, whose own 29th would be the match.
    for (const auto& c : {
             // A common year's 28 February also remembers the leap days.
             Case{"2025-02-28", {{2024, {"leap-2024"}}, {2023, {"feb28-2023"}}, {2020, {"feb28-2020"}}}},
             // A leap day remembers 28 February of common years, and leap days.
             Case{"2028-02-29", {{2024, {"leap-2024"}}, {2023, {"feb28-2023"}}}},
             // A leap year's 28 February is only that day.
             Case{"2028-02-28", {{2023, {"feb28-2023"}}, {2020, {"feb28-2020"}}}},
             Case{"2025-03-01", {{2023, {"mar1-2023"}}}},
         }) {
        EXPECT_EQ(years_of(get(user, std::string("/api/notes/on-this-day?date=") + c.date)), c.years) << c.date;
    }
}

// The list is saved as a whole under a single version number, so the steps depend on their order:
// version 0 is read, the first write makes it 1, and later writes must send 1.
TEST_F(Journal, TemplatesAreBuiltInAndTheUsersOwnWithVersions) {
    auto user = fresh_user("templates");
    auto initial = get(user, "/api/templates");
    // Version 0 means that the user has saved nothing yet, and it is also what the first write
    // must send.
    EXPECT_EQ(initial["version"], 0);
    std::vector<std::string> names;
    for (const auto& entry : initial["templates"]) {
        names.push_back(entry["name"]);
        EXPECT_EQ(entry["builtIn"], true);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Дневник дня", "Итоги недели", "Книга"}));
    // A template's content is a string that itself holds JSON, so it needs a second parse.
    auto day = json::parse(initial["templates"][0]["content"].get<std::string>());
    std::vector<std::string> headings;
    for (const auto& block : day["document"]["blocks"])
        if (block["type"] == "heading") headings.push_back(block["content"][0]["text"]);
    EXPECT_EQ(headings,
              (std::vector<std::string>{"Как прошёл день?", "Что порадовало", "Что было трудно", "Что дальше"}));

    // The whole list read back, with one of the user's own: built-ins are left as they are.
    json list = initial["templates"];
    // The changed name is sent on purpose. The answer must still carry the original, and its four
    // entries show that the built-ins sent back were not stored again as the user's own.
    list[0]["name"] = "Переименованный";
    // The spaces test the tidying of names: those at the ends are dropped and the run in the
    // middle becomes one.
    list.push_back({{"id", "t-walk"}, {"name", "  Прогулка   утром "}, {"content", note_envelope({"Где был"})}});
    auto saved = client().call("PUT", "/api/templates", user.access, {{"templates", list}, {"version", 0}});
    ASSERT_EQ(saved.status, 200) << saved.body;
    EXPECT_EQ(saved.json()["version"], 1);
    ASSERT_EQ(saved.json()["templates"].size(), 4u);
    EXPECT_EQ(saved.json()["templates"][0]["name"], "Дневник дня");
    // Comparing the whole object also catches any missing or extra member.
    EXPECT_EQ(saved.json()["templates"][3], (json{{"id", "t-walk"},
                                                  {"name", "Прогулка утром"},
                                                  {"content", note_envelope({"Где был"})},
                                                  {"builtIn", false}}));
    EXPECT_EQ(get(user, "/api/templates"), saved.json());

    // A second tab that read version 0 cannot drop the first one's template.
    auto stale = client().call("PUT", "/api/templates", user.access, {{"templates", json::array()}, {"version", 0}});
    EXPECT_EQ(stale.status, 409);
    EXPECT_EQ(stale.json()["error"], "version_conflict");
    EXPECT_EQ(stale.json()["details"]["currentVersion"], 1);
    EXPECT_EQ(get(user, "/api/templates")["templates"].size(), 4u);

    // Refused in turn: a blank name, an id with a space, content that is not a string, an id used
    // twice, a name of 121 characters, a missing version and a list that is not an array. Where a
    // version is given it is the current one, so the answer is 400 and not the 409 of a conflict.
    for (const json& bad : {
             json{{"templates", json::array({{{"id", "x"}, {"name", " "}, {"content", ""}}})}, {"version", 1}},
             json{{"templates", json::array({{{"id", "x y"}, {"name", "Имя"}, {"content", ""}}})}, {"version", 1}},
             json{{"templates", json::array({{{"id", "x"}, {"name", "Имя"}, {"content", 5}}})}, {"version", 1}},
             json{{"templates", json::array({{{"id", "x"}, {"name", "Имя"}, {"content", ""}},
                                             {{"id", "x"}, {"name", "Имя 2"}, {"content", ""}}})},
                  {"version", 1}},
             json{{"templates", json::array({{{"id", "x"}, {"name", std::string(121, 'a')}, {"content", ""}}})},
                  {"version", 1}},
             json{{"templates", json::array()}},
             json{{"templates", "нет"}, {"version", 1}},
         }) {
        auto refused = client().call("PUT", "/api/templates", user.access, bad);
        EXPECT_EQ(refused.status, 400) << bad.dump();
    }
    // Deleting the user's own template.
    auto emptied = client().call("PUT", "/api/templates", user.access, {{"templates", json::array()}, {"version", 1}});
    // An empty list removes only the user's own template; the three built-ins remain.
    EXPECT_EQ(emptied.json()["templates"].size(), 3u);
    // Another user still starts at 0, so versions are counted for each user separately.
    EXPECT_EQ(get(fresh_user("templates"), "/api/templates")["version"], 0);
}

namespace {

// A server on a fixed data folder and database whose clock starts at `start`.
std::unique_ptr<ServerProcess> server_at(const std::filesystem::path& data, const ServerDatabase& database,
                                         const std::string& start) {
    // A copy, because both servers are started from the same database description and each needs
    // its own clock.
    std::vector<std::string> env = database.env;
    env.push_back("KOV_CLOCK_START=" + start);
    return std::make_unique<ServerProcess>(data, database.args, env);
}

}  // namespace

// Two servers run one after the other on the same data, four days apart, so that words land on
// different days. Hence a plain TEST with its own servers and not the suite's shared client.
TEST(JournalStats, AYearAndAllTimeCountExistingNotesOnTheirDays) {
    TempDir dir;
    ServerDatabase database = fresh_database();
    const std::string email = "years@example.com";
    auto put = [](const KovClient& client, const Tokens& user, const std::string& id, const std::string& text,
                  const json& extra) {
        json body = {{"title", "t"}, {"content", note_envelope({text})}};
        // Merges in what differs between calls: `entryDate` for a backdated note, `version` for an
        // update, or nothing.
        body.update(extra);
        auto result = client.call("PUT", "/api/notes/" + id, user.access, body);
        EXPECT_EQ(result.status, 200) << result.body;
        return result.json();
    };
    // Declared outside the block because the second server's update needs its version. The end of
    // the block destroys the first server's object before another is started on the same folder
    // and database.
    json first_save;
    {
        // New Year's Eve: a note of three words, an old memory dated 2019, a note written and deleted.
        auto server = server_at(dir.path() / "data", database, "2026-12-31T10:00:00Z");
        KovClient client(server->port());
        Tokens user = client.storage_user(email);
        first_save = put(client, user, "a", "раз два три", json::object());
        put(client, user, "old", "давнее воспоминание", {{"entryDate", "2019-06-01T09:00:00.000Z"}});
        put(client, user, "gone", "четыре слова будут удалены", json::object());
        ASSERT_EQ(client.call("DELETE", "/api/notes/gone", user.access).status, 204);
    }
    // Four days later the first note gains two words.
    auto server = server_at(dir.path() / "data", database, "2027-01-04T10:00:00Z");
    KovClient client(server->port());
    // The account was made under the first server and lives in the shared database, so this signs
    // in to it again.
    auto signed_in = client.submit_sign_in(email, "correct horse", "signin");
    ASSERT_EQ(signed_in.status, 303);
    // The access token comes from the fragment of the redirect address. The other members stay
    // empty, as the calls below use only `access`.
    Tokens user{fragment_of(signed_in.header("location"))["access_token"], "", "", ""};
    put(client, user, "a", "раз два три четыре пять", {{"version", first_save["version"]}});

    auto report = [&](const std::string& query) {
        auto result = client.call("GET", "/stats/statistics?" + query, user.access);
        EXPECT_EQ(result.status, 200) << query << " " << result.body;
        return result.json();
    };
    // A day missing from the answer gives -1 and -1, which no expected pair can match, so it is
    // not confused with a quiet day of zeros.
    auto point = [](const json& answer, const std::string& day) {
        for (const auto& p : answer["points"])
            if (p["day"] == day) return std::pair<int, int>{p["noteCount"], p["wordCount"]};
        return std::pair<int, int>{-1, -1};
    };
    auto all = report("period=all");
    EXPECT_EQ(all["from"], "2019-06-01");
    EXPECT_EQ(all["to"], "2027-01-04");
    // The range runs from the earliest entry date to the server's today, both included: 2557 days
    // to 1 June 2026, two of them leap days, then 217 to 4 January, plus one for the first day.
    EXPECT_EQ(all["points"].size(), 2775u);
    EXPECT_EQ(all["totals"]["noteCount"], 2);
    // Three words and two on New Year's Eve, then two more on 4 January. The deleted note's four
    // are left out.
    EXPECT_EQ(all["totals"]["wordCount"], 7);
    // A note counts on its entry date, but its words count on the day they were written. The
    // memory dated 2019 therefore gives that day one note and no words, and its two words go to 31
    // December 2026.
    EXPECT_EQ(point(all, "2019-06-01"), (std::pair<int, int>{1, 0}));
    EXPECT_EQ(point(all, "2026-12-31"), (std::pair<int, int>{1, 5}));
    EXPECT_EQ(point(all, "2027-01-04"), (std::pair<int, int>{0, 2}));

    auto year = report("from=2026-01-05&to=2027-01-04");
    EXPECT_EQ(year["points"].size(), 365u);
    // Only one note is dated within this year, but all seven words were written in it, on two
    // days; the other 363 are quiet.
    EXPECT_EQ(year["totals"], (json{{"noteCount", 1}, {"wordCount", 7}, {"activeDays", 2}, {"quietDays", 363}}));
    EXPECT_EQ(year["bestDayByWords"]["day"], "2026-12-31");

    // An unknown period, `all` combined with a start date, and a range of seven years given by
    // dates. The last is refused although `period=all` has just covered a longer one.
    for (const char* bad : {"period=year", "period=all&from=2020-01-01", "from=2020-01-01&to=2027-01-04"}) {
        auto refused = client.call("GET", std::string("/stats/statistics?") + bad, user.access);
        EXPECT_EQ(refused.status, 400) << bad;
        EXPECT_EQ(refused.json()["error"], "invalid_period") << bad;
    }
}
