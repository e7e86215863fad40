// Note history and the trash over HTTP: revisions kept per writing session
// and thinned with age, restoring a revision (and undoing it), texts set
// aside in a conflict, the trash in every list and index, restoring from it,
// deleting for good, the thirty-day purge, and the rights between users.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "common/utc_time.hpp"
#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_process.hpp"
#include "support/server_suite.hpp"
#include "support/test_database.hpp"
#include "support/zip_reading.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

// Returns the raw answer, so tests can look at refusals too. Without a version the member is left
// out of the body altogether, which is how a note is created; with one, the save counts as an edit
// of that version.
HttpResult put(const KovClient& client, const Tokens& user, const std::string& id, const std::string& title,
               const std::string& text, std::optional<std::int64_t> version, const json& mood = nullptr) {
    json body = {{"title", title}, {"content", note_envelope({text}, mood)}};
    if (version) body["version"] = *version;
    return client.call("PUT", "/api/notes/" + id, user.access, body);
}

// Saves and returns the new version, failing the test on anything but 200.
std::int64_t save(const KovClient& client, const Tokens& user, const std::string& id, const std::string& text,
                  std::optional<std::int64_t> version, const json& mood = nullptr) {
    // The title is fixed to "Заметка" (Note) and the id, so "Заметка long" in a list marks a
    // revision made through this helper.
    auto result = put(client, user, id, "Заметка " + id, text, version, mood);
    EXPECT_EQ(result.status, 200) << result.body;
    // A body without a version gives 0, which matches no saved note, since versions start at 1;
    // later checks then fail as well.
    return result.json().value("version", std::int64_t{0});
}

// `query` goes behind the path as it stands, so callers pass it with its leading question mark.
json revisions_of(const KovClient& client, const Tokens& user, const std::string& id, const std::string& query = "") {
    auto result = client.call("GET", "/api/notes/" + id + "/revisions" + query, user.access);
    EXPECT_EQ(result.status, 200) << result.body;
    return result.json();
}

// Keeps the order of the list, so tests can compare order and content in one step.
std::vector<std::string> ids_of(const json& list, const char* member = "notes") {
    std::vector<std::string> ids;
    for (const json& entry : list[member]) ids.push_back(entry["id"]);
    return ids;
}

// The texts of the paragraphs of a stored envelope, joined by spaces.
std::string text_of(const json& content) {
    // `content` is a string that itself holds JSON, hence the second parse. That parse throws for
    // plain text, so tests compare contents such as "текст вкладки" directly.
    std::string text;
    json parsed = json::parse(content.get<std::string>());
    for (const json& block : parsed["document"]["blocks"])
        for (const json& run : block["content"]) text += (text.empty() ? "" : " ") + run["text"].get<std::string>();
    return text;
}

// Sends the version the caller believes is current, as a save does. With another expected `status`
// the returned body is that of the error, so refusals go through the same helper.
json restore(const KovClient& client, const Tokens& user, const std::string& id, const std::string& revision,
             std::int64_t version, int status = 200) {
    auto result = client.call("POST", "/api/notes/" + id + "/revisions/" + revision + "/restore", user.access,
                              {{"version", version}});
    EXPECT_EQ(result.status, status) << result.body;
    return result.json();
}

class History : public ServerSuite {};

}  // namespace

// Four saves in a row fall into one writing session and share one revision, which is rewritten as
// the note changes. A change of title alone counts as a change.
TEST_F(History, ASessionOfSavesLeavesOneRevisionHoldingTheLastSave) {
    auto user = fresh_user("history");
    auto v = save(client(), user, "diary", "Первые слова", std::nullopt);
    v = save(client(), user, "diary", "Первые слова и ещё три", v);
    v = save(client(), user, "diary", "Первые слова и ещё три", v);  // nothing changed
    ASSERT_EQ(put(client(), user, "diary", "Новый заголовок", "Первые слова и ещё три", v).status, 200);
    // `put` does not return the new version, so it is counted up by hand: the changed title made
    // exactly one more.
    ++v;

    json page = revisions_of(client(), user, "diary");
    ASSERT_EQ(page["revisions"].size(), 1u) << page;
    EXPECT_EQ(page["hasMore"], false);
    EXPECT_TRUE(page["nextCursor"].is_null());
    const json& revision = page["revisions"][0];
    EXPECT_EQ(revision["version"], v);
    EXPECT_EQ(revision["title"], "Новый заголовок");
    EXPECT_EQ(revision["kind"], "save");
    // The five words of "Первые слова и ещё три"; the two words of the title are not counted.
    EXPECT_EQ(revision["words"], 5);
    EXPECT_TRUE(revision["id"].is_string());
    auto note = client().call("GET", "/api/notes/diary", user.access).json();
    // The revision carries the time of the last save of the session, not of its first.
    EXPECT_EQ(revision["savedAt"], note["updatedAt"]);

    // The list describes revisions; the content is read from the single revision and must equal
    // that of the note, since this revision holds its latest state.
    auto full = client().call("GET", "/api/notes/diary/revisions/" + revision["id"].get<std::string>(), user.access);
    ASSERT_EQ(full.status, 200) << full.body;
    EXPECT_EQ(full.json()["content"], note["content"]);
    EXPECT_EQ(full.json()["title"], "Новый заголовок");
}

TEST_F(History, RestoringKeepsTheReplacedStateAndCanBeUndone) {
    auto user = fresh_user("history");
    auto v = save(client(), user, "essay", "первый вариант", std::nullopt);
    // A text set aside in a conflict ends the session: the next save is a revision of its own.
    auto kept =
        client().call("POST", "/api/notes/essay/revisions", user.access,
                      {{"title", "Из вкладки"}, {"content", note_envelope({"текст вкладки"})}, {"kind", "conflict"}});
    ASSERT_EQ(kept.status, 201) << kept.body;
    EXPECT_EQ(kept.json()["kind"], "conflict");
    // A text set aside is filed under the version the note had at that moment and does not raise
    // it, so the save below still goes through with `v`.
    EXPECT_EQ(kept.json()["version"], v);
    EXPECT_EQ(kept.json()["words"], 2);
    EXPECT_EQ(client().call("GET", "/api/notes/essay", user.access).json()["version"], v);  // the note is unchanged
    v = save(client(), user, "essay", "второй вариант текста", v);

    json listed = revisions_of(client(), user, "essay");
    ASSERT_EQ(listed["revisions"].size(), 3u) << listed;
    std::vector<std::string> kinds;
    for (const json& r : listed["revisions"]) kinds.push_back(r["kind"]);
    EXPECT_EQ(kinds, (std::vector<std::string>{"save", "conflict", "save"}));
    // The list runs from newest to oldest, so the last of the three is the first save.
    std::string first = listed["revisions"][2]["id"];

    // A stale version is refused as a save would be; nothing changes.
    json stale = restore(client(), user, "essay", first, v - 1, 409);
    EXPECT_EQ(stale["error"], "version_conflict");
    EXPECT_EQ(stale["details"]["currentVersion"], v);
    EXPECT_EQ(revisions_of(client(), user, "essay")["revisions"].size(), 3u);

    // Restoring does not wind the version back: the old text becomes the next version, v + 1, so
    // clients holding `v` notice the change.
    json restored = restore(client(), user, "essay", first, v);
    EXPECT_EQ(restored["version"], v + 1);
    EXPECT_EQ(text_of(restored["content"]), "первый вариант");
    EXPECT_EQ(text_of(client().call("GET", "/api/notes/essay", user.access).json()["content"]), "первый вариант");
    json after = revisions_of(client(), user, "essay")["revisions"];
    // Three entries became four: the new save is on top and the state it replaced stands below it
    // as `restore`, under the id given in the answer. That id is what makes the undo possible.
    ASSERT_EQ(after.size(), 4u) << after;
    EXPECT_EQ(after[0]["kind"], "save");
    EXPECT_EQ(after[0]["version"], v + 1);
    EXPECT_EQ(after[1]["kind"], "restore");
    EXPECT_EQ(after[1]["id"], restored["replacedRevisionId"]);
    // The search index has to follow a restore just as it follows a save.
    auto search = client().call("GET", "/api/notes?search=%D0%B2%D1%82%D0%BE%D1%80%D0%BE%D0%B9", user.access);
    EXPECT_TRUE(search.json()["notes"].empty()) << search.body;  // "второй" is no longer in the note

    // Undo: the replaced state comes back as the next version.
    json undone = restore(client(), user, "essay", restored["replacedRevisionId"], v + 1);
    EXPECT_EQ(undone["version"], v + 2);
    EXPECT_EQ(text_of(undone["content"]), "второй вариант текста");
}

// All rows are sent as Bob. Alice's note gives him the same 404 as a note that does not exist, so
// the answer does not tell him that it does.
TEST_F(History, BadRequestsAndOtherUsersIds) {
    auto alice = fresh_user("history");
    auto bob = fresh_user("history");
    auto v = save(client(), alice, "mine", "только для Алисы", std::nullopt);
    save(client(), bob, "his", "заметка Бориса", std::nullopt);
    std::string revision = revisions_of(client(), alice, "mine")["revisions"][0]["id"];
    std::string bobs_revision = revisions_of(client(), bob, "his")["revisions"][0]["id"];
    json conflict = {{"title", "t"}, {"content", "текст"}, {"kind", "conflict"}};

    struct Case {
        const char* method;
        std::string target;
        json body;
        int status;
        const char* error;
    };
    // A revision is looked up within its note and owner: Alice's revision id under Bob's own note
    // is not found, and neither is an id such as "abc", which is a 404 rather than a bad request.
    // The limits 0 and 101 lie just outside the range, and a restore without a version is refused
    // although the revision exists.
    for (const auto& c : std::vector<Case>{
             {"GET", "/api/notes/mine/revisions", nullptr, 404, "note_not_found"},
             {"GET", "/api/notes/mine/revisions/" + revision, nullptr, 404, "revision_not_found"},
             {"POST", "/api/notes/mine/revisions/" + revision + "/restore", {{"version", v}}, 404, "note_not_found"},
             {"POST", "/api/notes/mine/revisions", conflict, 404, "note_not_found"},
             {"GET", "/api/notes/his/revisions/" + revision, nullptr, 404, "revision_not_found"},
             {"GET", "/api/notes/his/revisions/abc", nullptr, 404, "revision_not_found"},
             {"POST", "/api/notes/his/revisions/" + revision + "/restore", {{"version", 1}}, 404, "revision_not_found"},
             {"POST", "/api/notes/his/revisions/" + bobs_revision + "/restore", json::object(), 400, "invalid_request"},
             {"POST",
              "/api/notes/his/revisions",
              {{"title", "t"}, {"content", "x"}, {"kind", "save"}},
              400,
              "invalid_request"},
             {"POST", "/api/notes/his/revisions", {{"content", "x"}, {"kind", "conflict"}}, 400, "invalid_request"},
             {"GET", "/api/notes/his/revisions?limit=0", nullptr, 400, "invalid_request"},
             {"GET", "/api/notes/his/revisions?limit=101", nullptr, 400, "invalid_request"},
             {"GET", "/api/notes/his/revisions?cursor=nonsense", nullptr, 400, "invalid_cursor"},
         }) {
        auto result = client().call(c.method, c.target, bob.access, c.body);
        EXPECT_EQ(result.status, c.status) << c.method << " " << c.target << " " << result.body;
        EXPECT_EQ(result.json()["error"], c.error) << c.target;
    }
    EXPECT_EQ(client().call("GET", "/api/notes/mine/revisions").status, 401);
    // Alice's history still has its single revision, so none of Bob's attempts wrote to it.
    EXPECT_EQ(revisions_of(client(), alice, "mine")["revisions"].size(), 1u);
}

// Walks seven revisions, one save and six conflict texts, in pages of three: 3, 3 and 1. A
// revision skipped or repeated at a page border would show in the list of titles.
TEST_F(History, PagesVisitEveryRevisionOnceNewestFirst) {
    auto user = fresh_user("history");
    save(client(), user, "long", "основа", std::nullopt);
    for (int i = 0; i < 6; ++i) {
        // Conflict texts are not merged within a session as saves are, so six requests in quick
        // succession make six revisions.
        ASSERT_EQ(client()
                      .call("POST", "/api/notes/long/revisions", user.access,
                            {{"title", "вариант " + std::to_string(i)}, {"content", "слова"}, {"kind", "conflict"}})
                      .status,
                  201);
    }
    std::vector<std::string> titles;
    std::string query = "?limit=3";
    // Three pages are enough; the bound of five keeps a server that says `hasMore` forever from
    // hanging the test.
    for (int pages = 0; pages < 5; ++pages) {
        json page = revisions_of(client(), user, "long", query);
        for (const json& r : page["revisions"]) titles.push_back(r["title"]);
        if (!page["hasMore"].get<bool>()) break;
        query = "?limit=3&cursor=" + page["nextCursor"].get<std::string>();
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"вариант 5", "вариант 4", "вариант 3", "вариант 2", "вариант 1",
                                                "вариант 0", "Заметка long"}));
    EXPECT_EQ(revisions_of(client(), user, "long")["revisions"].size(), 7u);  // 50 by default
}

// Takes the history through a whole round trip: out of one account as an archive, then into
// another, where the revisions must match member by member.
TEST_F(History, TheExportCarriesEveryNotesHistory) {
    auto user = fresh_user("history");
    auto v = save(client(), user, "kept", "первый текст", std::nullopt);
    // The conflict text stands between the two saves, so they stay two revisions and the export
    // has three to carry.
    ASSERT_EQ(client()
                  .call("POST", "/api/notes/kept/revisions", user.access,
                        {{"title", "Из вкладки"}, {"content", "текст вкладки"}, {"kind", "conflict"}})
                  .status,
              201);
    save(client(), user, "kept", "второй текст", v);

    auto archive = client().call("GET", "/api/export", user.access);
    ASSERT_EQ(archive.status, 200) << archive.body;
    json index = json::parse(zip_entries(archive.body).at("kov.json"));
    ASSERT_EQ(index["notes"].size(), 1u);
    const json& history = index["notes"][0]["revisions"];
    ASSERT_EQ(history.size(), 3u) << history;
    EXPECT_EQ(history[0]["kind"], "save");
    EXPECT_EQ(text_of(history[0]["content"]), "второй текст");
    EXPECT_EQ(history[1]["kind"], "conflict");
    // Compared as it is: this content was sent as plain text, and `text_of` would fail to parse
    // it.
    EXPECT_EQ(history[1]["content"], "текст вкладки");
    EXPECT_EQ(history[1]["title"], "Из вкладки");
    EXPECT_EQ(text_of(history[2]["content"]), "первый текст");
    EXPECT_EQ(history[2]["version"], 1);
    EXPECT_EQ(history[0]["savedAt"], index["notes"][0]["updatedAt"]);

    // Imported into another account, the note comes with the same history.
    auto other = fresh_user("history");
    // Built by hand because the body is the archive's raw bytes, whereas `call` is used here with
    // JSON bodies.
    HttpCall upload{"POST",
                    "/api/import",
                    {{"Authorization", "Bearer " + other.access}, {"Content-Type", "application/zip"}},
                    archive.body};
    auto started = send_request(port(), upload);
    // 202 means the import was accepted and goes on in the background; `importId` is the handle
    // for asking about it.
    ASSERT_EQ(started.status, 202) << started.body;
    json job;
    // Asks up to 2000 times with 10 ms between, at least twenty seconds in all. Any state other
    // than "running" ends the loop, so a failed import shows at once in the ASSERT below instead
    // of after the full wait.
    for (int attempt = 0; attempt < 2000; ++attempt) {
        job = client().call("GET", "/api/import/" + started.json()["importId"].get<std::string>(), other.access).json();
        if (job["state"] != "running") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(job["state"], "done") << job;
    json imported = revisions_of(client(), other, "kept")["revisions"];
    ASSERT_EQ(imported.size(), 3u) << imported;
    // The id is not among the compared members; the text below is fetched by the id from the
    // imported list.
    for (std::size_t i = 0; i < 3; ++i) {
        for (const char* member : {"kind", "savedAt", "title", "version", "words"})
            EXPECT_EQ(imported[i][member], history[i][member]) << i << " " << member;
    }
    auto conflict_text =
        client().call("GET", "/api/notes/kept/revisions/" + imported[1]["id"].get<std::string>(), other.access);
    EXPECT_EQ(conflict_text.json()["content"], "текст вкладки");
}

namespace {

// The helpers read one place each where a note leaves traces: the trash, the note list, similar
// texts, statistics and activity counts. A test can thus compare them before and after a note is
// trashed.
class Trash : public ServerSuite {
protected:
    static json trash_of(const Tokens& user, const std::string& query = "") {
        auto result = client().call("GET", "/api/trash" + query, user.access);
        EXPECT_EQ(result.status, 200) << result.body;
        return result.json();
    }
    static std::vector<std::string> listed(const Tokens& user, const std::string& query = "") {
        return ids_of(client().call("GET", "/api/notes" + query, user.access).json());
    }
    // Asks with one fixed text, "томаты на грядках" (tomatoes on the beds), so the garden note
    // matches by its words.
    static std::vector<std::string> similar(const Tokens& user) {
        auto result = client().call("POST", "/ai/similar", user.access, {{"text", "томаты на грядках"}});
        EXPECT_EQ(result.status, 200) << result.body;
        std::vector<std::string> ids;
        json answer = result.json();
        for (const json& match : answer["matches"]) ids.push_back(match["noteId"]);
        return ids;
    }
    // The current day in UTC, built from the system clock, in the form the statistics query takes
    // for its bounds.
    static std::string today() {
        return kov::common::format_day(kov::common::utc_moment(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                                   std::chrono::system_clock::now().time_since_epoch())
                                                                   .count())
                                           .day);
    }
    // Both bounds are today, so the report covers a single day, the one on which the test saves
    // its notes.
    static json report(const Tokens& user) {
        return client().call("GET", "/stats/statistics?from=" + today() + "&to=" + today(), user.access).json();
    }
    // Recorded at midnight of today, so the entry falls inside the day that `report` asks for. It
    // has one current activity, "Работа" (Work), and no planned ones, which is why `usage` looks
    // at the kind `current`.
    static json garden_mood() {
        return {{"value", 80},
                {"label", "good"},
                {"recordedAt", today() + "T00:00:00.000Z"},
                {"currentActivities", json::array({{{"label", "Работа"}, {"source", "preset"}}})},
                {"plannedActivities", json::array()}};
    }
    // Returns -1 for an activity that is not listed, which keeps it apart from one that is listed
    // with a count of 0, as after its note went to the trash.
    static std::int64_t usage(const Tokens& user, const std::string& label) {
        json activities = client().call("GET", "/api/mood-activities", user.access).json();
        for (const json& a : activities["activities"])
            if (a["label"] == label && a["kind"] == "current") return a["usageCount"];
        return -1;
    }
};

}  // namespace

TEST_F(Trash, ATrashedNoteLeavesEveryListAndIndexAndComesBackWithItsHistory) {
    auto user = fresh_user("trash");
    auto v = save(client(), user, "garden", "Посадила томаты на грядках", std::nullopt, garden_mood());
    // The second save repeats the mood, yet the checks below expect one entry and one use: they
    // are counted per note, not per save.
    v = save(client(), user, "garden", "Посадила томаты на грядках и полила", v, garden_mood());
    save(client(), user, "other", "Другая заметка", std::nullopt);
    ASSERT_EQ(similar(user), std::vector<std::string>{"garden"});
    ASSERT_EQ(report(user)["mood"]["entries"], 1);
    ASSERT_EQ(usage(user, "Работа"), 1);
    // Kept for the comparison after the restore, which must give this same total again.
    auto words = report(user)["totals"]["wordCount"];

    // This moves the note to the trash; from here on the ordinary note routes answer 404 for it, a
    // second DELETE included.
    ASSERT_EQ(client().call("DELETE", "/api/notes/garden", user.access).status, 204);
    EXPECT_EQ(listed(user), std::vector<std::string>{"other"});
    EXPECT_TRUE(listed(user, "?search=%D1%82%D0%BE%D0%BC%D0%B0%D1%82%D1%8B").empty());  // "томаты"
    EXPECT_EQ(client().call("GET", "/api/notes/garden", user.access).status, 404);
    EXPECT_EQ(client().call("GET", "/api/notes/garden/revisions", user.access).status, 404);
    EXPECT_EQ(client().call("DELETE", "/api/notes/garden", user.access).status, 404);
    EXPECT_TRUE(similar(user).empty());
    EXPECT_EQ(report(user)["mood"]["entries"], 0);
    // A note in the trash no longer counts: only the other note's two words and the note itself remain.
    EXPECT_EQ(report(user)["totals"]["wordCount"], 2);
    EXPECT_EQ(report(user)["totals"]["noteCount"], 1);
    EXPECT_EQ(usage(user, "Работа"), 0);
    // Both ways to write are tried: without a version, as if creating a note, and with the right
    // version, as if editing it. Neither may revive the note or put a new one in its place, and
    // the error tells the client why.
    for (std::optional<std::int64_t> version : {std::optional<std::int64_t>(), std::optional<std::int64_t>(v)}) {
        auto refused = put(client(), user, "garden", "t", "перезапись", version);
        EXPECT_EQ(refused.status, 409) << refused.body;
        EXPECT_EQ(refused.json()["error"], "note_in_trash");
    }

    json trash = trash_of(user);
    ASSERT_EQ(trash["notes"].size(), 1u) << trash;
    const json& entry = trash["notes"][0];
    EXPECT_EQ(entry["id"], "garden");
    EXPECT_EQ(entry["version"], v);
    EXPECT_EQ(entry["preview"], "Посадила томаты на грядках и полила");
    EXPECT_EQ(entry["mood"]["value"], 80);
    // A time such as 2026-01-10T10:00:00.000Z has 24 characters, so this checks the form with
    // milliseconds without knowing the moment.
    EXPECT_EQ(entry["deletedAt"].get<std::string>().size(), 24u);
    EXPECT_FALSE(entry.contains("content"));
    EXPECT_EQ(trash["hasMore"], false);

    auto back = client().call("POST", "/api/trash/garden/restore", user.access);
    ASSERT_EQ(back.status, 200) << back.body;
    // Going into the trash and back leaves the version alone, so a client that still holds `v` can
    // go on saving, as the last line of the test does.
    EXPECT_EQ(back.json()["version"], v);
    EXPECT_EQ(text_of(back.json()["content"]), "Посадила томаты на грядках и полила");
    // The restored note comes first although `other` was saved after it.
    EXPECT_EQ(listed(user), (std::vector<std::string>{"garden", "other"}));
    EXPECT_EQ(listed(user, "?search=%D1%82%D0%BE%D0%BC%D0%B0%D1%82%D1%8B"), std::vector<std::string>{"garden"});
    EXPECT_EQ(similar(user), std::vector<std::string>{"garden"});
    EXPECT_EQ(report(user)["mood"]["entries"], 1);
    EXPECT_EQ(report(user)["totals"]["wordCount"], words);  // coming back counts what it wrote, and nothing more
    EXPECT_EQ(report(user)["totals"]["noteCount"], 2);
    EXPECT_EQ(usage(user, "Работа"), 1);
    // One revision, as before: both saves belonged to one session, and neither trashing nor
    // restoring adds an entry.
    EXPECT_EQ(revisions_of(client(), user, "garden")["revisions"].size(), 1u);
    EXPECT_TRUE(trash_of(user)["notes"].empty());
    // The note is no longer in the trash, so a second restore finds nothing.
    EXPECT_EQ(client().call("POST", "/api/trash/garden/restore", user.access).status, 404);
    EXPECT_EQ(save(client(), user, "garden", "Снова правка", v), v + 1);
}

TEST_F(Trash, DeletingForGoodAndEmptyingTheTrash) {
    auto user = fresh_user("trash");
    for (const char* id : {"a", "b", "c", "d"}) {
        save(client(), user, id, std::string("текст ") + id, std::nullopt);
        ASSERT_EQ(client().call("DELETE", std::string("/api/notes/") + id, user.access).status, 204);
    }
    // Newest deletion first, page by page.
    std::vector<std::string> order;
    std::string query = "?limit=3";
    // Four notes in pages of three take two pages; the bound only stops a walk that would not end.
    for (int pages = 0; pages < 4; ++pages) {
        json page = trash_of(user, query);
        for (const auto& id : ids_of(page)) order.push_back(id);
        if (!page["hasMore"].get<bool>()) break;
        query = "?limit=3&cursor=" + page["nextCursor"].get<std::string>();
    }
    EXPECT_EQ(order, (std::vector<std::string>{"d", "c", "b", "a"}));
    EXPECT_EQ(client().call("GET", "/api/trash?cursor=zz", user.access).status, 400);
    EXPECT_EQ(client().call("GET", "/api/trash?limit=500", user.access).status, 400);

    // Removes a single note for good. The repeated call and the restore both answer 404, as for a
    // note that never was in the trash.
    EXPECT_EQ(client().call("DELETE", "/api/trash/a", user.access).status, 204);
    EXPECT_EQ(client().call("DELETE", "/api/trash/a", user.access).status, 404);
    EXPECT_EQ(client().call("POST", "/api/trash/a/restore", user.access).status, 404);
    EXPECT_EQ(ids_of(trash_of(user)), (std::vector<std::string>{"d", "c", "b"}));
    // Its id is free again, with no history behind it.
    EXPECT_EQ(save(client(), user, "a", "новая жизнь", std::nullopt), 1);
    EXPECT_EQ(revisions_of(client(), user, "a")["revisions"].size(), 1u);

    // Without an id the call empties the whole trash, so b, c and d go together; b is then created
    // anew to show that its id is free as well.
    EXPECT_EQ(client().call("DELETE", "/api/trash", user.access).status, 204);
    EXPECT_TRUE(trash_of(user)["notes"].empty());
    EXPECT_EQ(save(client(), user, "b", "с чистого листа", std::nullopt), 1);
    EXPECT_EQ(listed(user), (std::vector<std::string>{"b", "a"}));
}

// The same id may exist once per user, so trash lookups have to go by user and id together; a
// lookup by id alone would hand Bob Alice's note.
TEST_F(Trash, EachUserHasTheirOwnTrash) {
    auto alice = fresh_user("trash");
    auto bob = fresh_user("trash");
    save(client(), alice, "secret", "тайна", std::nullopt);
    ASSERT_EQ(client().call("DELETE", "/api/notes/secret", alice.access).status, 204);

    EXPECT_TRUE(trash_of(bob)["notes"].empty());
    EXPECT_EQ(client().call("POST", "/api/trash/secret/restore", bob.access).status, 404);
    EXPECT_EQ(client().call("DELETE", "/api/trash/secret", bob.access).status, 404);
    // Emptying a trash with nothing in it is no error. The check of Alice's trash below shows that
    // the call stayed within Bob's account.
    EXPECT_EQ(client().call("DELETE", "/api/trash", bob.access).status, 204);
    // Bob's own note of the same id is his to write.
    EXPECT_EQ(save(client(), bob, "secret", "у Бориса своя", std::nullopt), 1);
    EXPECT_EQ(ids_of(trash_of(alice)), std::vector<std::string>{"secret"});
    EXPECT_EQ(client().call("GET", "/api/trash").status, 401);
}

namespace {

// One data folder (and, in a PostgreSQL run, one database) served by servers
// started one after another at later and later times of their clock.
class HistoryOverTime : public ::testing::Test {
protected:
    // Each test starts from a database of its own, which then outlives the servers the test starts
    // on it.
    void SetUp() override { database_ = fresh_database(); }

    // Stops the running server and starts one whose clock begins at `at`.
    KovClient server_at(const std::string& at) {
        // The old process must have ended before the next one opens the same data folder.
        server_.reset();
        // A copy, so each start adds one clock setting to the original list instead of piling them
        // up over the restarts.
        std::vector<std::string> env = database_.env;
        env.push_back("KOV_CLOCK_START=" + at);
        env.push_back("KOV_ACCESS_TOKEN_TTL=1000000000");  // tokens outlive the jumps of the clock
        // The folder and the database arguments stay the same, so notes and earlier access tokens
        // carry over to the new server. The port is the new process's own, so callers must go on
        // with the returned client and drop the previous one.
        server_ = std::make_unique<ServerProcess>(dir_.path() / "data", database_.args, env);
        return KovClient(server_->port());
    }

    // Cuts the time to minutes, as in "2026-01-10T10:00": the clock runs on from its start, so the
    // seconds at which a save lands are not fixed.
    static std::vector<std::string> saved_times(const KovClient& client, const Tokens& user, const std::string& id) {
        std::vector<std::string> times;
        json page = revisions_of(client, user, id);
        for (const json& r : page["revisions"])
            times.push_back(r["savedAt"].get<std::string>().substr(0, 16) + " " + r["kind"].get<std::string>());
        return times;
    }

    TempDir dir_;
    ServerDatabase database_;
    // Declared last and so destroyed first: the server stops before its data folder is removed.
    std::unique_ptr<ServerProcess> server_;
};

}  // namespace

TEST_F(HistoryOverTime, OlderSavesAreThinnedToOnePerHourThenOnePerDay) {
    auto client = server_at("2026-01-10T10:00:00Z");
    auto user = client.storage_user("thinning@example.com");
    auto v = save(client, user, "n", "в десять", std::nullopt);
    v = save(client, user, "n", "в десять и чуть позже", v);  // the same session
    // Ends the session at 10:00, and being a conflict text it must survive both rounds of thinning
    // below.
    ASSERT_EQ(client
                  .call("POST", "/api/notes/n/revisions", user.access,
                        {{"title", "t"}, {"content", "из вкладки"}, {"kind", "conflict"}})
                  .status,
              201);
    // Each save comes from a server started at that time. Ten minutes between saves are enough for
    // separate revisions, so 10:10 and 10:20 do not merge.
    for (const char* at : {"2026-01-10T10:10:00Z", "2026-01-10T10:20:00Z", "2026-01-10T11:10:00Z"}) {
        client = server_at(at);
        v = save(client, user, "n", std::string("правка в ") + at, v);
    }
    EXPECT_EQ(saved_times(client, user, "n"),
              (std::vector<std::string>{"2026-01-10T11:10 save", "2026-01-10T10:20 save", "2026-01-10T10:10 save",
                                        "2026-01-10T10:00 conflict", "2026-01-10T10:00 save"}));

    // Two days later the hour of ten keeps its last save; the conflict stays.
    client = server_at("2026-01-12T09:00:00Z");
    // Of the saves at 10:00, 10:10 and 10:20 the last one stands for its hour, and 11:10 is alone
    // in its own. The check follows a save at the new time, which adds the entry on top.
    v = save(client, user, "n", "через два дня", v);
    EXPECT_EQ(saved_times(client, user, "n"),
              (std::vector<std::string>{"2026-01-12T09:00 save", "2026-01-10T11:10 save", "2026-01-10T10:20 save",
                                        "2026-01-10T10:00 conflict"}));

    // Forty days later the tenth of January keeps its last save.
    client = server_at("2026-02-19T09:00:00Z");
    // January 10 had 10:20 and 11:10 left, and the later one stands for the day. January 12 has a
    // single save, which therefore stays.
    v = save(client, user, "n", "через сорок дней", v);
    EXPECT_EQ(saved_times(client, user, "n"),
              (std::vector<std::string>{"2026-02-19T09:00 save", "2026-01-12T09:00 save", "2026-01-10T11:10 save",
                                        "2026-01-10T10:00 conflict"}));
    // Thinning removes revisions, not versions: the note keeps the number its last save returned.
    EXPECT_EQ(client.call("GET", "/api/notes/n", user.access).json()["version"], v);
}

TEST_F(HistoryOverTime, TheTrashKeepsNotesThirtyDays) {
    auto client = server_at("2026-03-01T12:00:00Z");
    auto user = client.storage_user("purge@example.com");
    save(client, user, "old", "давняя заметка", std::nullopt);
    ASSERT_EQ(client.call("DELETE", "/api/notes/old", user.access).status, 204);
    // Nineteen days after the first deletion, so both notes are still within their time and the
    // trash lists them, the later deletion first.
    client = server_at("2026-03-20T12:00:00Z");
    save(client, user, "recent", "недавняя заметка", std::nullopt);
    ASSERT_EQ(client.call("DELETE", "/api/notes/recent", user.access).status, 204);
    EXPECT_EQ(ids_of(client.call("GET", "/api/trash", user.access).json()),
              (std::vector<std::string>{"recent", "old"}));

    // By now `old` has been in the trash for 31 days and `recent` for 12, so the thirty-day limit
    // falls between them.
    client = server_at("2026-04-01T12:00:00Z");
    EXPECT_EQ(ids_of(client.call("GET", "/api/trash", user.access).json()), std::vector<std::string>{"recent"});
    EXPECT_EQ(client.call("POST", "/api/trash/old/restore", user.access).status, 404);
    // Gone with its history: the id starts afresh.
    EXPECT_EQ(save(client, user, "old", "новая под старым именем", std::nullopt), 1);
    EXPECT_EQ(revisions_of(client, user, "old")["revisions"].size(), 1u);
    // Shows that the purge left the younger note whole: it can still be brought back.
    auto back = client.call("POST", "/api/trash/recent/restore", user.access);
    EXPECT_EQ(back.status, 200) << back.body;
}
