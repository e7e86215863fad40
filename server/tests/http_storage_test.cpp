// The storage service over HTTP: the connection, notes with versions and
// conflicts, paging and search, the rights between users, catalogs and mood
// activities.
#include <gtest/gtest.h>

#include <set>

#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

// A note envelope holding one paragraph per text.
std::string envelope(const std::vector<std::string>& paragraphs, const json& entities = nullptr,
                     const json& mood = nullptr) {
    json blocks = json::array();
    int n = 0;
    for (const auto& text : paragraphs)
        blocks.push_back({{"id", "b" + std::to_string(n++)},
                          {"type", "paragraph"},
                          {"attrs", json::object()},
                          {"content", {{{"text", text}, {"marks", json::array()}}}},
                          {"children", json::array()},
                          {"annotations", json::array()}});
    json value = {
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "doc"}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", json::array()}}}};
    // The members are left out rather than written as null, so an envelope made without entities
    // or mood has no such member at all. The result is JSON text: it travels as a string in the
    // note's content, not as a nested object.
    if (!entities.is_null()) value["entities"] = entities;
    if (!mood.is_null()) value["mood"] = mood;
    return value.dump(2);
}

class Storage : public ServerSuite {
protected:
    static std::string fresh_email() {
        // The suite shares one server, so each account needs an email not used before. A fresh
        // account also starts without notes, which the tests that list or count them rely on.
        static int counter = 0;
        return "storage" + std::to_string(++counter) + "@example.com";
    }
    static HttpResult put(const std::string& token, const std::string& id, const std::string& title,
                          const std::string& content, std::optional<int> version = std::nullopt) {
        json body = {{"title", title}, {"content", content}};
        // Leaving the version out means the note is meant to be new; sending it names the version
        // the writer last saw, which must still be the current one.
        if (version) body["version"] = *version;
        return client().call("PUT", "/api/notes/" + id, token, body);
    }
};

TEST_F(Storage, ConnectingTheStorageIsASeparateSignIn) {
    std::string email = fresh_email();
    Tokens tokens = client().register_user(email);
    auto session = client().call("GET", "/api/auth/session", tokens.access);
    EXPECT_EQ(session.json(), json::parse(R"({"authenticated":false,"storageMode":"local"})"));
    // The token itself is accepted, hence 403 and not 401: the account exists, but its storage has
    // not been connected.
    for (const char* target :
         {"/api/notes", "/api/notes/n1", "/api/entities", "/api/entity-categories", "/api/mood-activities"}) {
        auto result = client().call("GET", target, tokens.access);
        EXPECT_EQ(result.status, 403) << target;
        EXPECT_EQ(result.json()["error"], "storage_not_connected");
    }
    auto page = client().call("GET", "/api/auth/yandex/start");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("<form method=\"post\""), std::string::npos);
    EXPECT_EQ(client().connect_storage(email, "wrong password").status, 401);
    // The app called from the desktop page last: the browser goes back there.
    client().call("GET", "/api/auth/session", tokens.access, nullptr, "kov://app");
    auto connected = client().connect_storage(email);
    EXPECT_EQ(connected.status, 303);
    EXPECT_EQ(connected.header("location"), "kov://app/");
    // The same access token as before now passes, so the connection is remembered by the server
    // and not written into the token.
    EXPECT_EQ(client().call("GET", "/api/auth/session", tokens.access).json()["authenticated"], true);
    EXPECT_EQ(client().call("GET", "/api/notes", tokens.access).status, 200);
}

TEST_F(Storage, ConnectWithoutAKnownOriginGoesToTheRoot) {
    std::string email = fresh_email();
    client().register_user(email);
    EXPECT_EQ(client().connect_storage(email).header("location"), "/");
}

TEST_F(Storage, CreateReadSaveDelete) {
    Tokens tokens = client().storage_user(fresh_email());
    json mood = {
        {"value", 75}, {"label", "good"}, {"currentActivities", json::array()}, {"plannedActivities", json::array()}};
    json entities = {{{"id", "entity-1"}, {"name", "Война и мир"}, {"type", "book"}}};
    std::string content = envelope({"Первый абзац", "Второй"}, entities, mood);
    auto created = put(tokens.access, "note-a1", "Заголовок", content);
    ASSERT_EQ(created.status, 200) << created.body;
    json note = created.json();
    EXPECT_EQ(note["id"], "note-a1");
    EXPECT_EQ(note["version"], 1);
    // The content must come back character for character, its two-space indentation included.
    // Entities and mood are also lifted out of it into members of the note.
    EXPECT_EQ(note["content"], content);
    EXPECT_EQ(note["entities"], entities);
    EXPECT_EQ(note["mood"], mood);
    std::string first_time = note["updatedAt"];
    // A time of the form YYYY-MM-DDTHH:MM:SS.mmmZ has 24 characters. The fixed width is what lets
    // the tests compare times as plain strings.
    EXPECT_EQ(first_time.size(), 24u);
    EXPECT_EQ(first_time.back(), 'Z');

    auto read = client().call("GET", "/api/notes/note-a1", tokens.access);
    EXPECT_EQ(read.json(), note);

    auto saved = put(tokens.access, "note-a1", "Заголовок 2", envelope({"Другой текст"}), 1);
    ASSERT_EQ(saved.status, 200);
    EXPECT_EQ(saved.json()["version"], 2);
    EXPECT_GT(saved.json()["updatedAt"].get<std::string>(), first_time);
    // The new content has no mood, and none is carried over from the version before.
    EXPECT_FALSE(saved.json().contains("mood"));

    EXPECT_EQ(client().call("DELETE", "/api/notes/note-a1", tokens.access).status, 204);
    EXPECT_EQ(client().call("GET", "/api/notes/note-a1", tokens.access).status, 404);
    EXPECT_EQ(client().call("DELETE", "/api/notes/note-a1", tokens.access).status, 404);
}

TEST_F(Storage, StaleWritersGetAConflictNeverAnOverwrite) {
    Tokens tokens = client().storage_user(fresh_email());
    ASSERT_EQ(put(tokens.access, "n1", "t", "one").status, 200);
    ASSERT_EQ(put(tokens.access, "n1", "t", "two", 1).status, 200);
    struct Case {
        std::optional<int> version;
        int status;
    };
    // The current version is 2. No version claims the note is new, though it exists; 1 is behind,
    // 3 is ahead and 0 lies below the first version. Only an exact match may write, so a number
    // ahead is refused like a stale one.
    for (const Case& c : {Case{std::nullopt, 409}, Case{1, 409}, Case{3, 409}, Case{0, 409}}) {
        auto result = put(tokens.access, "n1", "t", "stale", c.version);
        EXPECT_EQ(result.status, c.status);
        EXPECT_EQ(result.json()["error"], "version_conflict");
        if (c.version) {
            EXPECT_EQ(result.json()["details"]["currentVersion"], 2);
            EXPECT_TRUE(result.json()["details"]["updatedAt"].is_string());
        }
    }
    EXPECT_EQ(client().call("GET", "/api/notes/n1", tokens.access).json()["content"], "two");
    // Naming a version says the note was seen before, so a missing note is a 404 and the save does
    // not create it.
    auto missing = put(tokens.access, "never-saved", "t", "x", 1);
    EXPECT_EQ(missing.status, 404);
}

TEST_F(Storage, UpdatedAtStrictlyIncreasesPerUser) {
    Tokens tokens = client().storage_user(fresh_email());
    std::string last;
    // Saves this quick can fall within the same millisecond, the finest step the time has, yet
    // each must get a later one than the save before. The empty string sorts before any time, so
    // the first round passes.
    for (int i = 0; i < 20; ++i) {
        std::string time = put(tokens.access, "fast-" + std::to_string(i), "t", "x").json()["updatedAt"];
        EXPECT_GT(time, last);
        last = time;
    }
}

TEST_F(Storage, BadInputIs400) {
    Tokens tokens = client().storage_user(fresh_email());
    // Ids may have 128 characters: 129 fail here and 128 pass further down. The escapes decode to
    // a space, a Cyrillic letter and a slash, none of which an id may hold.
    for (const std::string& id :
         {std::string(129, 'a'), std::string("a%20b"), std::string("%D0%B6"), std::string("a%2Fb")}) {
        EXPECT_EQ(client().call("GET", "/api/notes/" + id, tokens.access).status, 400) << id;
        EXPECT_EQ(put(tokens.access, id, "t", "x").status, 400) << id;
    }
    EXPECT_EQ(put(tokens.access, std::string(128, 'a'), "t", "x").status, 200);
    // In turn: no content, no title, a title that is a number, a version sent as text and a
    // version that is not whole.
    for (const json& body : {json{{"title", "t"}}, json{{"content", "x"}}, json{{"title", 1}, {"content", "x"}},
                             json{{"title", "t"}, {"content", "x"}, {"version", "1"}},
                             json{{"title", "t"}, {"content", "x"}, {"version", 1.5}}}) {
        EXPECT_EQ(client().call("PUT", "/api/notes/shape", tokens.access, body).status, 400) << body;
    }
    // A page holds 1 to 100 notes. %7B%7D decodes to {}, which is valid JSON but no usable cursor,
    // and must fail as the garbage one does.
    for (const char* query : {"?limit=0", "?limit=101", "?limit=abc", "?cursor=garbage", "?limit=5&cursor=%7B%7D"}) {
        auto result = client().call("GET", std::string("/api/notes") + query, tokens.access);
        EXPECT_EQ(result.status, 400) << query;
    }
    EXPECT_EQ(client().call("PUT", "/api/entities", tokens.access, {{"entities", "x"}}).status, 400);
    EXPECT_EQ(client().call("PUT", "/api/entity-categories", tokens.access, {{"categories", {1}}}).status, 400);
    // Labels are trimmed, so one made of spaces is empty. The kind must be current or planned,
    // which is why the request after this one fails.
    EXPECT_EQ(
        client().call("POST", "/api/mood-activities", tokens.access, {{"label", " "}, {"kind", "current"}}).status,
        400);
    EXPECT_EQ(client().call("POST", "/api/mood-activities", tokens.access, {{"label", "x"}, {"kind", "later"}}).status,
              400);
}

TEST_F(Storage, UsersNeverSeeEachOthersNotes) {
    Tokens alice = client().storage_user(fresh_email());
    Tokens bob = client().storage_user(fresh_email());
    // Both users may have a note with this id: ids are unique per user, not across the server, so
    // Bob's first save neither conflicts with Alice's note nor touches it.
    ASSERT_EQ(put(alice.access, "shared-id", "Alice", "секретная заметка алисы").status, 200);
    ASSERT_EQ(put(bob.access, "shared-id", "Bob", "заметка боба").status, 200);
    ASSERT_EQ(put(alice.access, "alice-only", "Alice 2", "секретная").status, 200);
    EXPECT_EQ(client().call("GET", "/api/notes/shared-id", bob.access).json()["title"], "Bob");
    // Another user's note answers like one that does not exist, for reading, deleting and saving
    // alike, so the answer does not tell Bob that the id is in use.
    EXPECT_EQ(client().call("GET", "/api/notes/alice-only", bob.access).status, 404);
    EXPECT_EQ(client().call("DELETE", "/api/notes/alice-only", bob.access).status, 404);
    EXPECT_EQ(put(bob.access, "alice-only", "x", "y", 1).status, 404);
    auto list = client().call("GET", "/api/notes", bob.access).json();
    ASSERT_EQ(list["notes"].size(), 1u);
    EXPECT_EQ(list["notes"][0]["title"], "Bob");
    // The escaped word is секретная, which stands in both of Alice's notes; for Bob the search
    // must find neither.
    EXPECT_EQ(client()
                  .call("GET", "/api/notes?search=%D1%81%D0%B5%D0%BA%D1%80%D0%B5%D1%82%D0%BD%D0%B0%D1%8F", bob.access)
                  .json()["notes"]
                  .size(),
              0u);
    EXPECT_EQ(client().call("GET", "/api/notes/alice-only", alice.access).status, 200);
}

// A note envelope of one paragraph that links to each of `targets` (a nested block links to the last).
std::string linking_envelope(const std::vector<std::string>& targets) {
    json runs = json::array();
    for (const auto& target : targets)
        runs.push_back({{"text", target},
                        {"marks", {{{"type", "noteLink"}, {"attrs", {{"noteId", target}, {"noteTitle", target}}}}}}});
    // This run is added even without targets, so runs is never empty and the index below stays
    // valid. With two links there are three runs, and 3 - 2 = 1 picks the last link; with none,
    // the single text run at 0 is used.
    runs.push_back({{"text", " и текст"}, {"marks", json::array()}});
    json nested = {{"id", "c"},
                   {"type", "list-item"},
                   {"attrs", json::object()},
                   {"content", {runs[runs.size() > 1 ? runs.size() - 2 : 0]}},
                   {"children", json::array()},
                   {"annotations", json::array()}};
    json block = {{"id", "b"},       {"type", "blockquote"}, {"attrs", json::object()},
                  {"content", runs}, {"children", {nested}}, {"annotations", json::array()}};
    json value = {
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "doc"}, {"version", 1}, {"blocks", {block}}, {"crossBlockAnnotations", json::array()}}}};
    return value.dump();
}

TEST_F(Storage, BacklinksListTheNotesLinkingHereAndFollowEachSave) {
    Tokens tokens = client().storage_user(fresh_email());
    Tokens other = client().storage_user(fresh_email());
    auto backlinks = [&](const Tokens& who, const std::string& id) {
        std::vector<std::string> ids;
        auto result = client().call("GET", "/api/notes/" + id + "/backlinks", who.access);
        EXPECT_EQ(result.status, 200) << result.body;
        for (const json& note : result.json()["notes"]) ids.push_back(note["id"]);
        return ids;
    };
    ASSERT_EQ(put(tokens.access, "target", "Цель", envelope({"цель"})).status, 200);
    EXPECT_TRUE(backlinks(tokens, "target").empty());
    // Links repeat on purpose: from-a names target twice in its text, and itself both there and in
    // the nested block. In from-b the nested block repeats the link to target. However often a
    // note links, it may appear once in the list.
    ASSERT_EQ(put(tokens.access, "from-a", "А", linking_envelope({"target", "target", "from-a"})).status, 200);
    ASSERT_EQ(put(tokens.access, "from-b", "Б", linking_envelope({"other", "target"})).status, 200);
    ASSERT_EQ(put(tokens.access, "plain", "Текст", "[[target]] plain text is no link").status, 200);
    // Newest first, each once; a note's link to itself is not listed.
    EXPECT_EQ(backlinks(tokens, "target"), (std::vector<std::string>{"from-b", "from-a"}));
    EXPECT_TRUE(backlinks(tokens, "from-a").empty());
    auto summary = client().call("GET", "/api/notes/target/backlinks", tokens.access).json()["notes"][0];
    EXPECT_EQ(summary["title"], "Б");
    EXPECT_TRUE(summary.contains("preview"));
    EXPECT_FALSE(summary.contains("content"));
    // A link to a note that does not exist yet is kept for when it does.
    EXPECT_EQ(backlinks(tokens, "other"), (std::vector<std::string>{"from-b"}));

    // A save without the link takes it away.
    ASSERT_EQ(put(tokens.access, "from-b", "Б", envelope({"без ссылки"}), 1).status, 200);
    EXPECT_EQ(backlinks(tokens, "target"), (std::vector<std::string>{"from-a"}));
    // A note in the trash links nowhere; brought back, it links again.
    ASSERT_EQ(client().call("DELETE", "/api/notes/from-a", tokens.access).status, 204);
    EXPECT_TRUE(backlinks(tokens, "target").empty());
    ASSERT_EQ(client().call("POST", "/api/trash/from-a/restore", tokens.access).status, 200);
    EXPECT_EQ(backlinks(tokens, "target"), (std::vector<std::string>{"from-a"}));
    // With from-a back in the trash and from-b without its link, this user has no linking note
    // left, so anything the next check finds would come from the other user.
    ASSERT_EQ(client().call("DELETE", "/api/notes/from-a", tokens.access).status, 204);

    // Another user's links are never seen.
    ASSERT_EQ(put(other.access, "theirs", "Чужая", linking_envelope({"target"})).status, 200);
    EXPECT_TRUE(backlinks(tokens, "target").empty());
    EXPECT_EQ(backlinks(other, "target"), (std::vector<std::string>{"theirs"}));
    EXPECT_EQ(client().call("GET", "/api/notes/bad%20id/backlinks", tokens.access).status, 400);
}

TEST_F(Storage, ListIsNewestFirstWithSummaries) {
    Tokens tokens = client().storage_user(fresh_email());
    // 300 characters are more than a preview holds; the list must cut them to the first 180.
    std::string long_text(300, 'x');
    put(tokens.access, "old", "Old", envelope({"старый"}));
    put(tokens.access, "new", "New",
        envelope({long_text}, json::array({{{"id", "e"}, {"name", "E"}, {"type", "other"}}})));
    json page = client().call("GET", "/api/notes", tokens.access).json();
    ASSERT_EQ(page["notes"].size(), 2u);
    EXPECT_EQ(page["hasMore"], false);
    EXPECT_TRUE(page["nextCursor"].is_null());
    json first = page["notes"][0];
    EXPECT_EQ(first["id"], "new");
    EXPECT_EQ(first["preview"], std::string(180, 'x'));
    EXPECT_EQ(first["entities"][0]["name"], "E");
    EXPECT_FALSE(first.contains("content"));
    EXPECT_EQ(first["version"], 1);
    EXPECT_EQ(page["notes"][1]["id"], "old");
}

TEST_F(Storage, PagingVisitsEveryNoteOnceWhileNotesAreSaved) {
    Tokens tokens = client().storage_user(fresh_email());
    std::map<std::string, int> versions;
    // The notes are saved one after another, so p24 is the newest and p0 the oldest: the list
    // starts at p24, and further pages go on to older notes.
    for (int i = 0; i < 25; ++i) {
        std::string id = "p" + std::to_string(i);
        put(tokens.access, id, id, "text");
        versions[id] = 1;
    }
    std::set<std::string> seen;
    std::vector<std::string> order;
    std::string cursor;
    int pages = 0;
    for (;;) {
        std::string target = "/api/notes?limit=4" + (cursor.empty() ? "" : "&cursor=" + cursor);
        json page = client().call("GET", target, tokens.access).json();
        for (const json& note : page["notes"]) {
            // insert() reports false for an id already in the set, which means that a page has
            // repeated a note.
            EXPECT_TRUE(seen.insert(note["id"].get<std::string>()).second) << "twice: " << note["id"];
            order.push_back(note["id"]);
        }
        ++pages;
        // Between pages: save a note already seen and one not yet seen, create one.
        for (const std::string& id : {order.front(), std::string("p") + std::to_string(pages)}) {
            // After page 1 these are p24, already seen, and p1, still to come. A save makes its
            // note the newest, above the place the cursor has reached, so paging by current times
            // alone would pass p1 by; it must be visited all the same. The versions map keeps
            // these saves current, since one with an old version would be refused and move
            // nothing.
            auto saved = put(tokens.access, id, id, "edited", versions[id]);
            if (saved.status == 200) versions[id] = saved.json()["version"];
        }
        put(tokens.access, "created-" + std::to_string(pages), "c", "new");
        if (!page["hasMore"].get<bool>()) break;
        cursor = page["nextCursor"];
        // 25 notes at 4 a page need 7 pages. The cap ends the test if the cursor makes no headway,
        // where the loop would otherwise run forever.
        ASSERT_LT(pages, 20);
    }
    for (int i = 0; i < 25; ++i) EXPECT_TRUE(seen.count("p" + std::to_string(i))) << i;
}

TEST_F(Storage, SearchMatchesEveryWordInAnyFormInTitleOrText) {
    Tokens tokens = client().storage_user(fresh_email());
    put(tokens.access, "ru", "Дневник", envelope({"Сегодня писал заметки о проекте"}));
    put(tokens.access, "en", "Running notes", envelope({"I was running late to the meeting"}));
    put(tokens.access, "both", "Заметка", envelope({"run"}));
    // Here the word заметка stands only in the entity's name, not in the title or the text.
    put(tokens.access, "json", "Другое",
        envelope({"ничего"}, json::array({{{"id", "e"}, {"name", "заметка"}, {"type", "other"}}})));
    // Words match across their forms and letter case, and each must be found somewhere in the
    // note: "заметка ничего" takes one word from the entity's name and one from the text. A stray
    // quotation mark or extra spaces change nothing in the result.
    struct Case {
        const char* search;
        std::set<std::string> ids;
    };
    // An entity's name is searched with the text; the rest of the envelope
    // (member names, the entity's type) is not.
    for (const Case& c : {Case{"заметка", {"ru", "both", "json"}}, Case{"ЗАМЕТКИ проект", {"ru"}},
                          Case{"run", {"en", "both"}}, Case{"meetings", {"en"}}, Case{"дневник сегодня", {"ru"}},
                          Case{"заметка ничего", {"json"}}, Case{"format", {}}, Case{"other", {}}, Case{"type", {}},
                          Case{"\"run", {"en", "both"}}, Case{"  run  ", {"en", "both"}}}) {
        // form_body() serves for its percent-encoding; substr(1) drops the = in front, leaving the
        // encoded search text.
        auto result = client().call("GET", "/api/notes?search=" + form_body({{"", c.search}}).substr(1), tokens.access);
        ASSERT_EQ(result.status, 200) << c.search;
        std::set<std::string> ids;
        json found = result.json();
        for (const json& note : found["notes"]) ids.insert(note["id"].get<std::string>());
        EXPECT_EQ(ids, c.ids) << c.search << " → " << result.body;
    }
}

TEST_F(Storage, CatalogsAreWrittenWholeAndStartWithDefaults) {
    Tokens tokens = client().storage_user(fresh_email());
    EXPECT_EQ(client().call("GET", "/api/entities", tokens.access).json(), json::parse(R"({"entities":[]})"));
    json categories = client().call("GET", "/api/entity-categories", tokens.access).json()["categories"];
    std::set<std::string> types;
    for (const json& category : categories) {
        EXPECT_EQ(category["isDefault"], true);
        types.insert(category["type"].get<std::string>());
    }
    EXPECT_EQ(types, (std::set<std::string>{"book", "project", "person", "other"}));
    EXPECT_TRUE(std::any_of(categories.begin(), categories.end(),
                            [](const json& c) { return c["id"] == "projects" && c["type"] == "project"; }));

    // The member extra must come back too: entities are returned as they were sent, not reduced to
    // known members.
    json entities = {{{"id", "entity-1"}, {"name", "Кафка"}, {"type", "person"}, {"extra", 1}}};
    EXPECT_EQ(client().call("PUT", "/api/entities", tokens.access, {{"entities", entities}}).json()["entities"],
              entities);
    EXPECT_EQ(client().call("GET", "/api/entities", tokens.access).json()["entities"], entities);
    // A save replaces the catalog whole, so the defaults are gone afterwards and not merged with
    // the user's own categories.
    json mine = {{{"id", "category-1"}, {"name", "Фильмы"}, {"type", "other"}, {"isDefault", false}}};
    client().call("PUT", "/api/entity-categories", tokens.access, {{"categories", mine}});
    EXPECT_EQ(client().call("GET", "/api/entity-categories", tokens.access).json()["categories"], mine);
}

TEST_F(Storage, MoodActivitiesCountTheirUseInNotes) {
    Tokens tokens = client().storage_user(fresh_email());
    auto posted =
        client().call("POST", "/api/mood-activities", tokens.access, {{"label", "  Вязание "}, {"kind", "current"}});
    ASSERT_EQ(posted.status, 201);
    EXPECT_EQ(posted.json()["activity"],
              json::parse(R"({"label":"Вязание","source":"custom","kind":"current","usageCount":0})"));
    // The label differs only in case from the one just added, so the activity already there is
    // returned in its first spelling.
    EXPECT_EQ(client()
                  .call("POST", "/api/mood-activities", tokens.access, {{"label", "вязание"}, {"kind", "current"}})
                  .json()["activity"]["label"],
              "Вязание");
    auto choice = [](const char* label, const char* source) { return json{{"label", label}, {"source", source}}; };
    // Работа is chosen both as current and as planned, and the planned one calls itself custom.
    // Uses are counted per kind, so two live notes give the current one 2 and not 4.
    json mood = {{"value", 60},
                 {"label", "ok"},
                 {"currentActivities", {choice("Работа", "preset"), choice("Вязание", "custom")}},
                 {"plannedActivities", {choice("Работа", "custom")}},
                 {"recordedAt", "2024-01-01T00:00:00.000Z"}};
    put(tokens.access, "m1", "t", envelope({"x"}, nullptr, mood));
    put(tokens.access, "m2", "t", envelope({"y"}, nullptr, mood));
    put(tokens.access, "m3", "t", envelope({"z"}, nullptr, mood));
    // Deleting the third note must take its uses back: the counts below are 2, not 3.
    client().call("DELETE", "/api/notes/m3", tokens.access);
    json activities = client().call("GET", "/api/mood-activities", tokens.access).json()["activities"];
    auto find = [&](const char* label, const char* kind) {
        for (const json& a : activities)
            if (a["label"] == label && a["kind"] == kind) return a;
        // Null stands for not found. Indexing it gives null again, so the comparison fails and
        // prints both values instead of throwing.
        return json(nullptr);
    };
    EXPECT_EQ(find("Работа", "current")["usageCount"], 2);
    EXPECT_EQ(find("Работа", "current")["source"], "preset");
    EXPECT_EQ(find("Вязание", "current")["usageCount"], 2);
    EXPECT_EQ(find("Спорт", "planned")["usageCount"], 0);
    EXPECT_EQ(find("Свидание", "planned")["source"], "preset");
    EXPECT_EQ(find("Ничего", "current")["source"], "preset");
    // The exact total, with presets and the user's own activity together, also catches one listed
    // twice, such as Вязание in its lower-case spelling.
    EXPECT_EQ(activities.size(), 25u);
}

}  // namespace

TEST_F(Storage, DeeplyNestedNotesAndSettingsAreRefusedAndNothingIsStored) {
    auto user = fresh_user("deep");
    // JSON text of nested objects, `levels` deep in all.
    auto nested = [](int levels) {
        // nested(1) is {} and nested(3) is {"a":{"a":{}}}: levels - 1 wrappers around the
        // innermost object.
        std::string text;
        for (int i = 1; i < levels; ++i) text += "{\"a\":";
        return text + "{}" + std::string(static_cast<std::size_t>(levels - 1), '}');
    };
    struct Case {
        int levels;
        int status;
    };
    // 64 is the last depth accepted and 65 the first refused. Depth is counted inside the content
    // string, as the request around it is only one level deep. 100'000 levels would cost a
    // recursive parser a stack frame each, and the last call of the test shows that the server
    // still answers.
    for (const auto& c : {Case{64, 200}, Case{65, 400}, Case{100'000, 400}}) {
        std::string id = "deep" + std::to_string(c.levels);
        auto saved =
            client().call("PUT", "/api/notes/" + id, user.access, {{"title", "t"}, {"content", nested(c.levels)}});
        EXPECT_EQ(saved.status, c.status) << c.levels;
        if (c.status == 400) {
            EXPECT_EQ(saved.json()["error"], "json_too_deep");
            EXPECT_EQ(client().call("GET", "/api/notes/" + id, user.access).status, 404);
        }
        // The same depth as a settings patch: {"settings": {"x": ...}}.
        auto patched =
            send_request(port(), {"PATCH",
                                  "/auth/me/settings",
                                  {{"Authorization", "Bearer " + user.access}, {"Content-Type", "application/json"}},
                                  "{\"settings\":{\"x\":" + nested(c.levels - 2) + "}}"});
        // The outer object and settings add two levels around nested(levels - 2), so 62 + 2 gives
        // 64 again: the settings patch has the same limit as a note's content.
        EXPECT_EQ(patched.status, c.status) << c.levels;
    }
    // Plain text may hold any brackets.
    EXPECT_EQ(client()
                  .call("PUT", "/api/notes/brackets", user.access,
                        {{"title", "t"}, {"content", std::string(100, '[') + " текст"}})
                  .status,
              200);
    EXPECT_EQ(client().call("GET", "/auth/me", user.access).status, 200);
}
