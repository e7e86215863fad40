// Export and import over HTTP: the archive's index and Markdown files, the
// refusals of bad input, and imports of each kind into a fresh account.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "crypto/encoding.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"
#include "support/zip_reading.hpp"
#include "transfer/markdown_reader.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

// Serialises a note's content in the stored format, with one paragraph block of a single unmarked
// run per text. Block ids count from zero, so two texts give b0 and b1.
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
    // A null argument leaves its key out altogether, so a note without entities or mood differs
    // from one that has them empty.
    if (!entities.is_null()) value["entities"] = entities;
    if (!mood.is_null()) value["mood"] = mood;
    return value.dump(2);
}

// The tests share one server, so they keep apart by working in accounts of their own; a test that
// counts notes relies on its account starting empty.
class Transfer : public ServerSuite {
protected:
    // This hides the base class's function of the same name, so the base must be called here;
    // otherwise no server is started and port() would dereference a null pointer.
    static void SetUpTestSuite() {
        kov::crypto::initialise();
        ServerSuite::SetUpTestSuite();
    }
    static void put(const std::string& token, const std::string& id, const std::string& title,
                    const std::string& content) {
        // No version is sent, as these calls create notes. A failed assertion leaves just this
        // helper, and the calling test goes on.
        auto result = client().call("PUT", "/api/notes/" + id, token, {{"title", title}, {"content", content}});
        ASSERT_EQ(result.status, 200) << result.body;
    }
    static HttpResult export_of(const std::string& token) { return client().call("GET", "/api/export", token); }
    static HttpResult upload(const std::string& token, const std::string& body, const std::string& type,
                             const std::string& target = "/api/import") {
        // The request is built by hand because the body has to go out as raw bytes under a chosen
        // content type, be it a zip, Markdown or deliberately broken input. An empty token still
        // sends the header, with nothing after "Bearer ".
        HttpCall call;
        call.method = "POST";
        call.target = target;
        call.headers = {{"Authorization", "Bearer " + token}, {"Content-Type", type}};
        call.body = body;
        return send_request(port(), call);
    }
    // Starts an import and waits for its job to end; the job's last answer.
    static json import_and_wait(const std::string& token, const std::string& body, const std::string& type) {
        HttpResult started = upload(token, body, type);
        EXPECT_EQ(started.status, 202) << started.body;
        // The failure is already recorded; the empty object lets the caller's checks on missing
        // keys fail instead of polling for a job that was never made.
        if (started.status != 202) return json::object();
        return wait_job(token, started.json()["importId"]);
    }
    // The job's answer once it is no longer running.
    static json wait_job(const std::string& token, const std::string& id) {
        // 3000 attempts with pauses of 10 ms allow about 30 s plus the time of the requests
        // themselves.
        for (int attempt = 0; attempt < 3000; ++attempt) {
            HttpResult state = client().call("GET", "/api/import/" + id, token);
            EXPECT_EQ(state.status, 200) << state.body;
            // An error status ends the wait too, so a lost job fails at once and does not use up
            // the whole time.
            if (state.status != 200 || state.json()["state"] != "running") return state.json();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ADD_FAILURE() << "the import did not end";
        return json::object();
    }
    static json notes_of(const std::string& token) {
        HttpResult result = export_of(token);
        EXPECT_EQ(result.status, 200);
        // Notes are read through a full export, which gives their metadata and history in one
        // answer; tests that use this for checking an import therefore depend on the export as
        // well.
        return json::parse(zip_entries(result.body).at("kov.json"))["notes"];
    }
    static json note(const std::string& token, const std::string& id) {
        HttpResult result = client().call("GET", "/api/notes/" + id, token);
        EXPECT_EQ(result.status, 200) << result.body;
        // The content is a string holding JSON inside the JSON answer, so it is parsed a second
        // time. A note stored as plain text would make this throw.
        return json::parse(result.json()["content"].get<std::string>());
    }
    // The text of each top-level block of a stored envelope.
    static std::vector<std::string> texts_of(const json& envelope) {
        std::vector<std::string> texts;
        for (const json& block : envelope["document"]["blocks"]) {
            std::string text;
            // Runs are joined, so text split by marks comes back whole: "обычный " and a bold
            // "жирный" give "обычный жирный". Nested children are not visited.
            for (const json& run : block["content"]) text += run["text"].get<std::string>();
            texts.push_back(text);
        }
        return texts;
    }
};

TEST_F(Transfer, ExportHoldsEveryNoteLosslesslyAndAsMarkdownNamedSafely) {
    Tokens user = fresh_user("export");
    // The entity and the mood are attached to n1 alone; their values are looked for again in the
    // front matter of its Markdown file.
    json entities = json::array({{{"id", "e1"}, {"name", "Война и мир"}, {"type", "book"}, {"categoryId", "books"}}});
    json mood = {{"value", 4},
                 {"label", "good"},
                 {"currentActivities", json::array({{{"label", "Прогулка"}, {"source", "preset"}}})},
                 {"plannedActivities", json::array()},
                 {"currentNote", "тихо"},
                 {"recordedAt", "2026-12-01T10:00:00.000Z"}};
    std::vector<std::pair<std::string, std::string>> notes = {
        {"n1", envelope({"Первый"}, entities, mood)},
        {"n2", envelope({"Второй"})},
        {"n3", envelope({"Третий"})},
        {"n4", "просто текст\n\nв два абзаца"},
    };
    // The titles are chosen for their file names: two equal ones, one with a leading dot and
    // characters that file systems reject, and one of nothing but spaces.
    put(user.access, "n1", "План", notes[0].second);
    put(user.access, "n2", "План", notes[1].second);
    put(user.access, "n3", ".скрыто: a/b*c?", notes[2].second);
    put(user.access, "n4", "   ", notes[3].second);

    HttpResult result = export_of(user.access);
    ASSERT_EQ(result.status, 200) << result.body;
    EXPECT_EQ(result.header("content-type"), "application/zip");
    // The date in the name depends on the day of the run, so just its shape is checked.
    EXPECT_TRUE(std::regex_match(result.header("content-disposition"),
                                 std::regex(R"(attachment; filename="kov-export-\d{4}-\d{2}-\d{2}\.zip")")))
        << result.header("content-disposition");
    auto entries = zip_entries(result.body);

    json index = json::parse(entries.at("kov.json"));
    EXPECT_EQ(index["format"], "kov.export");
    EXPECT_EQ(index["version"], 1);
    EXPECT_TRUE(index["attachments"].is_array());
    ASSERT_EQ(index["notes"].size(), 4u);
    // Keyed by id, so the checks do not depend on the order of notes in the index.
    std::map<std::string, json> by_id;
    for (const json& note : index["notes"]) by_id[note["id"]] = note;
    for (const auto& [id, content] : notes) {
        // Contents are compared as strings, so even a change of whitespace or key order inside an
        // envelope would fail; n4 shows that plain text is kept as it is too.
        EXPECT_EQ(by_id.at(id)["content"], content) << id;
        EXPECT_EQ(by_id.at(id)["version"], 1);
        EXPECT_TRUE(by_id.at(id)["createdAt"].is_string());
        // Never dated otherwise, an entry is dated by its creation.
        EXPECT_EQ(by_id.at(id)["entryDate"], by_id.at(id)["createdAt"]) << id;
    }

    std::set<std::string> names;
    for (const auto& [name, content] : entries)
        if (name != "kov.json") names.insert(name);
    // The second "План" gets " (2)". In ".скрыто: a/b*c?" the leading dot is dropped and the four
    // characters : / * ? turn into underscores. The blank title becomes "Без названия".
    EXPECT_EQ(names, (std::set<std::string>{"notes/План.md", "notes/План (2).md", "notes/скрыто_ a_b_c_.md",
                                            "notes/Без названия.md"}));

    // A missing file yields an empty text, so the expectations below fail with a message where
    // at() would throw. Finding "id: n1" also shows that the first of the two equal titles kept
    // the plain name.
    const std::string& first = entries.count("notes/План.md") ? entries.at("notes/План.md") : "";
    auto read = kov::transfer::read_markdown(first);
    EXPECT_NE(read.front_matter.find("id: n1"), std::string::npos) << read.front_matter;
    EXPECT_NE(read.front_matter.find("name: Война и мир"), std::string::npos) << read.front_matter;
    EXPECT_NE(read.front_matter.find("label: good"), std::string::npos) << read.front_matter;
    EXPECT_NE(read.front_matter.find("- Прогулка"), std::string::npos) << read.front_matter;
    ASSERT_EQ(read.blocks.size(), 1u);
    EXPECT_EQ(read.blocks[0]["content"][0]["text"], "Первый");

    auto plain = kov::transfer::read_markdown(entries.at("notes/Без названия.md"));
    // The blank line in n4's plain text separates paragraphs, so reading its Markdown back gives
    // two blocks.
    ASSERT_EQ(plain.blocks.size(), 2u);
    EXPECT_EQ(plain.blocks[1]["content"][0]["text"], "в два абзаца");
}

TEST_F(Transfer, ExportVisitsEveryNoteOnceWhenManyShareACreationTime) {
    Tokens user = fresh_user("export-pages");
    json notes = json::array();
    // Notes 0 to 299 share one creation time and the other 150 share the next day's. An export
    // that went on from the last creation time alone could drop or repeat notes within such a
    // group.
    for (int i = 0; i < 450; ++i)
        notes.push_back({{"id", "same-" + std::to_string(i)},
                         {"title", "Заметка " + std::to_string(i)},
                         {"content", "текст " + std::to_string(i)},
                         {"createdAt", i < 300 ? "2025-05-05T10:00:00.000Z" : "2025-05-06T10:00:00.000Z"}});
    // An index sent as bare JSON is accepted like one inside a zip, and it lets the test choose
    // creation times, which its plain saves do not set.
    json index = {{"format", "kov.export"}, {"version", 1}, {"notes", notes}};
    json job = import_and_wait(user.access, index.dump(), "application/json");
    ASSERT_EQ(job["imported"], 450) << job.dump();
    auto entries = zip_entries(export_of(user.access).body);
    json exported = json::parse(entries.at("kov.json"));
    std::set<std::string> ids;
    // insert reports false for an id seen before, so this catches repeats, while the count below
    // catches losses.
    for (const json& note : exported["notes"]) EXPECT_TRUE(ids.insert(note["id"]).second);
    EXPECT_EQ(ids.size(), 450u);
    // 450 Markdown files and kov.json make 451 entries. Equal names would have collapsed in the
    // map, so this also shows that the file names are distinct.
    EXPECT_EQ(entries.size(), 451u);
}

TEST_F(Transfer, ExportNeedsASignedInUserWithStorage) {
    EXPECT_EQ(export_of("").status, 401);
    // register_user, unlike storage_user behind fresh_user, leaves the account without connected
    // storage. The caller is known but may not export, hence 403 and not 401.
    Tokens unconnected = client().register_user("export-unconnected@example.com");
    EXPECT_EQ(export_of(unconnected.access).status, 403);
}

TEST_F(Transfer, ExportOfAnEmptyAccountIsAnArchiveWithAnEmptyIndex) {
    Tokens user = fresh_user("export-empty");
    HttpResult result = export_of(user.access);
    ASSERT_EQ(result.status, 200);
    auto entries = zip_entries(result.body);
    // The one entry is kov.json: the index is present even when it has no notes to list.
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(json::parse(entries.at("kov.json"))["notes"].empty());
}

// Gives the inner document without its envelope, with a heading level, a bold run, a checked item
// and a code language, so that the round trip has attributes and marks to lose.
json rich_document() {
    auto run = [](std::string text, json marks = json::array()) { return json{{"text", text}, {"marks", marks}}; };
    auto block = [](std::string id, std::string type, json attrs, json content) {
        return json{{"id", id},
                    {"type", type},
                    {"attrs", attrs},
                    {"content", content},
                    {"children", json::array()},
                    {"annotations", json::array()}};
    };
    return {{"id", "doc"},
            {"version", 1},
            {"blocks",
             {block("h", "heading", {{"level", 2}}, {run("Раздел")}),
              block("p", "paragraph", json::object(), {run("обычный "), run("жирный", {{{"type", "bold"}}})}),
              block("t", "todo-item", {{"checked", true}, {"indent", 0}}, {run("сделано")}),
              block("c", "code", {{"language", "js"}}, {run("let x = 1;")})}},
            {"crossBlockAnnotations", json::array()}};
}

TEST_F(Transfer, ArchiveImportedIntoAFreshAccountExportsTheSameNotesAndSkipsWhatIsThere) {
    Tokens first = fresh_user("round-a");
    json mood = {{"value", 2},
                 {"label", "bad"},
                 {"currentActivities", json::array()},
                 {"plannedActivities", json::array()},
                 {"recordedAt", "2026-12-01T10:00:00.000Z"}};
    json entities = json::array({{{"id", "e-book"}, {"name", "Дюна"}, {"type", "book"}}});
    put(first.access, "r1", "Первая",
        json({{"format", "kov.document"},
              {"version", 1},
              {"document", rich_document()},
              {"entities", entities},
              {"mood", mood}})
            .dump());
    put(first.access, "r2", "Вторая", envelope({"текст"}));
    // This note shares its title with r2 and has no envelope, so the round trip also covers equal
    // file names and plain text content.
    put(first.access, "r3", "Вторая", "старый текст без конверта");
    // The account's entity catalog and its own mood activities are stored apart from the notes, so
    // they are filled separately and checked separately after the import.
    client().call("PUT", "/api/entities", first.access, {{"entities", entities}});
    ASSERT_EQ(
        client().call("POST", "/api/mood-activities", first.access, {{"label", "Шахматы"}, {"kind", "current"}}).status,
        201);
    // The same bytes are imported four times below, each time against a different state of the
    // account.
    std::string archive = export_of(first.access).body;

    Tokens second = fresh_user("round-b");
    json job = import_and_wait(second.access, archive, "application/zip");
    EXPECT_EQ(job["state"], "done") << job.dump();
    EXPECT_EQ(job["imported"], 3);
    EXPECT_EQ(job["skipped"], 0);
    EXPECT_EQ(job["total"], 3);
    EXPECT_EQ(job["done"], 3);
    EXPECT_TRUE(job["errors"].empty());

    // Removes what may differ between two accounts and keeps the rest, such as title, content,
    // version and entry date. The id moves from the note into the map's key, so a note that
    // arrived under a new id still breaks the equality.
    auto comparable = [](json notes) {
        std::map<std::string, json> out;
        for (json& n : notes) {
            std::string key = n["id"];
            n.erase("id");
            n.erase("createdAt");
            n.erase("updatedAt");
            // Revision ids are the database's own; everything else of the history comes across.
            for (json& revision : n["revisions"]) revision.erase("id");
            out[key] = n;
        }
        return json(out);
    };
    json before = notes_of(first.access), after = notes_of(second.access);
    EXPECT_EQ(comparable(after), comparable(before));
    json catalog = client().call("GET", "/api/entities", second.access).json()["entities"];
    ASSERT_EQ(catalog.size(), 1u);
    EXPECT_EQ(catalog[0]["id"], "e-book");
    HttpResult activities = client().call("GET", "/api/mood-activities", second.access);
    // The list may hold other activities, so the test searches for the added label and does not
    // compare the whole answer.
    bool chess = false;
    for (const json& a : activities.json()["activities"]) chess = chess || a["label"] == "Шахматы";
    EXPECT_TRUE(chess) << activities.body;

    // Again, and into the account it came from: the same notes are there already.
    for (const Tokens* user : {&second, &first}) {
        json again = import_and_wait(user->access, archive, "application/zip");
        EXPECT_EQ(again["imported"], 0);
        EXPECT_EQ(again["skipped"], 3);
        EXPECT_EQ(notes_of(user->access).size(), 3u);
    }
    // A note changed since keeps its text; the archive's version joins under a new id.
    put(second.access, "r4", "Ещё", envelope({"новая"}));
    // The version names the state being edited: r2 came across at version 1, as the comparison
    // above established. The edit makes its text differ from the archive's.
    client().call("PUT", "/api/notes/r2", second.access,
                  {{"title", "Вторая"}, {"content", envelope({"правка"})}, {"version", 1}});
    json changed = import_and_wait(second.access, archive, "application/zip");
    // r1 and r3 are unchanged and skipped, which makes 2; r2 differs and is added as a copy, which
    // makes 1. r4 is not in the archive and plays no part.
    EXPECT_EQ(changed["imported"], 1);
    EXPECT_EQ(changed["skipped"], 2);
    EXPECT_EQ(texts_of(note(second.access, "r2")), std::vector<std::string>{"правка"});
    // The job's "notes" list gives the ids it created, the way to find the copy, as its id is not
    // known beforehand.
    EXPECT_EQ(texts_of(note(second.access, changed["notes"][0])), std::vector<std::string>{"текст"});
}

TEST_F(Transfer, ObsidianVaultBecomesNotesWithTitlesDatesTagsAndLinks) {
    Tokens user = fresh_user("vault");
    // A note that exists before the import, so that a link in the vault can point outside the
    // archive.
    put(user.access, "old", "Старая", envelope({"была раньше"}));
    std::string vault = make_zip(
        folder(),
        {
            {"Vault/Утро.md", "---\ntitle: Утро\ncreated: 2024-03-05 07:30\ntags: [сон, утро]\n---\nПроснулся рано.\n"},
            {"Vault/Вечер.md",
             "# Вечер\n\nСм. [[утро]], [[Старая|старую]] и [[Нет такой]]. #идея\n\n- [x] ужин\n  - [ ] чай\n"},
            {"Vault/sub/заметка без заголовка.md", "> [!warning] осторожно\n\n![](картинка.png)\n"},
            {".obsidian/app.json", "{}"},
            {".obsidian/snippets/x.md", "не заметка"},
        });
    json job = import_and_wait(user.access, vault, "application/zip");
    EXPECT_EQ(job["state"], "done") << job.dump();
    // Five entries give three notes: everything under .obsidian is left out, even the Markdown
    // file there.
    EXPECT_EQ(job["imported"], 3);
    std::map<std::string, json> by_title;
    for (const json& n : notes_of(user.access)) by_title[n["title"]] = n;
    // Three imported notes and the earlier "Старая" make four. The assertion below it stops the
    // test before operator[] could quietly insert null for a missing title.
    ASSERT_EQ(by_title.size(), 4u) << json(by_title).dump();
    ASSERT_TRUE(by_title.count("Утро") && by_title.count("Вечер") && by_title.count("заметка без заголовка"));
    // The front matter gives no time zone, and the time is taken as UTC: 07:30 stays 07:30.
    EXPECT_EQ(by_title["Утро"]["createdAt"], "2024-03-05T07:30:00.000Z");

    json morning = json::parse(by_title["Утро"]["content"].get<std::string>());
    std::set<std::string> tags;
    for (const json& e : morning["entities"]) {
        EXPECT_EQ(e["type"], "other");
        tags.insert(e["name"]);
    }
    EXPECT_EQ(tags, (std::set<std::string>{"сон", "утро"}));

    json evening = json::parse(by_title["Вечер"]["content"].get<std::string>());
    // Block 0 is the heading, which stays in the document besides giving the title; block 1 is the
    // paragraph with the links, and blocks 2 and 3 are the list items.
    const json& line = evening["document"]["blocks"][1]["content"];
    std::map<std::string, std::string> links;
    std::string text;
    for (const json& run : line) {
        text += run["text"].get<std::string>();
        for (const json& mark : run["marks"])
            if (mark["type"] == "noteLink") links[run["text"]] = mark["attrs"]["noteId"];
    }
    // Links lose their brackets whether or not they resolve, and an alias replaces the target's
    // name in the text. The tag stays in the sentence as well as becoming an entity.
    EXPECT_EQ(text, "См. утро, старую и Нет такой. #идея");
    // [[утро]] finds "Утро" despite the different case, and the alias "старую" leads to the
    // earlier note. "Нет такой" matches no note and so carries no link.
    EXPECT_EQ(links, (std::map<std::string, std::string>{{"утро", by_title["Утро"]["id"]}, {"старую", "old"}}));
    EXPECT_EQ(evening["entities"][0]["name"], "идея");
    // "чай" is nested under "ужин" in the Markdown; the nesting is kept as an indent of 1 on a
    // block of its own, not as a child.
    EXPECT_EQ(evening["document"]["blocks"][3]["attrs"]["indent"], 1);

    json other = json::parse(by_title["заметка без заголовка"]["content"].get<std::string>());
    EXPECT_EQ(other["document"]["blocks"][0]["type"], "callout");
    EXPECT_EQ(other["document"]["blocks"][0]["attrs"]["variant"], "warning");
    // The vault holds no such picture, so its path is kept as text and the reference is not lost.
    EXPECT_EQ(texts_of(other)[1], "картинка.png");
    // The entity catalog learned the tags.
    EXPECT_EQ(client().call("GET", "/api/entities", user.access).json()["entities"].size(), 3u);
}

TEST_F(Transfer, OneMarkdownFileIsOneNote) {
    Tokens user = fresh_user("single");
    json job = import_and_wait(user.access, "# Список\n\n1. раз\n2. два\n", "text/markdown");
    EXPECT_EQ(job["imported"], 1);
    json stored = note(user.access, job["notes"][0]);
    // The heading gives a block here too, and the list becomes one block per item, without the
    // numbers in the text.
    EXPECT_EQ(texts_of(stored), (std::vector<std::string>{"Список", "раз", "два"}));
    EXPECT_EQ(stored["document"]["blocks"][1]["attrs"]["listType"], "ordered");

    HttpResult notifications = client().call("GET", "/notifications/notifications", user.access);
    ASSERT_EQ(notifications.status, 200) << notifications.body;
    // Other notifications may be present, so the test looks for one with both the import kind and
    // the exact counts.
    bool told = false;
    for (const json& n : notifications.json()["notifications"])
        told = told || (n["kind"] == "import" && n["body"] == "Импортировано: 1, пропущено: 0");
    EXPECT_TRUE(told) << notifications.body;
}

TEST_F(Transfer, AnImportMayBeLargerThanOtherRequests) {
    Tokens user = fresh_user("large");
    // The loop below fills this past 6 * 1024 * 1024 = 6291456 bytes; size() counts bytes, not
    // letters.
    std::string body = "# Большой файл\n\n";
    while (body.size() < 6 * 1024 * 1024) body += "Строка длинного дневника, записанная много раз подряд.\n";
    json job = import_and_wait(user.access, body, "text/markdown");
    EXPECT_EQ(job["imported"], 1) << job.dump();
    // A note that large is still refused by the note route.
    HttpResult put = client().call("PUT", "/api/notes/too-large", user.access, {{"title", "x"}, {"content", body}});
    EXPECT_EQ(put.status, 413);
}

TEST_F(Transfer, DayOneExportBecomesOneNotePerEntry) {
    Tokens user = fresh_user("dayone");
    json journal = {{"metadata", {{"version", "1.0"}}},
                    {"entries",
                     {{{"uuid", "A1B2C3"},
                       {"creationDate", "2023-07-14T18:20:00Z"},
                       {"modifiedDate", "2023-07-15T09:00:00Z"},
                       {"text", "# Поход в горы\nДошли до перевала **к обеду**.\n\n![](dayone-moment://PHOTO1)"},
                       {"tags", {"походы", "лето"}},
                       {"starred", true},
                       {"photos", {{{"identifier", "PHOTO1"}, {"md5", "abc123"}, {"type", "jpeg"}}}}},
                      {{"uuid", "D4E5F6"}, {"creationDate", "2023-07-16T08:00:00Z"}, {"text", "Короткая запись"}}}}};
    // The text names the photo by identifier and the archive by checksum: PHOTO1 leads to md5
    // "abc123" and type "jpeg", hence photos/abc123.jpeg.
    std::string archive = make_zip(folder(), {{"Journal.json", journal.dump()}, {"photos/abc123.jpeg", "jpeg bytes"}});
    json job = import_and_wait(user.access, archive, "application/zip");
    EXPECT_EQ(job["state"], "done") << job.dump();
    EXPECT_EQ(job["imported"], 2);
    std::map<std::string, json> by_title;
    for (const json& n : notes_of(user.access)) by_title[n["title"]] = n;
    ASSERT_TRUE(by_title.count("Поход в горы") && by_title.count("Короткая запись")) << json(by_title).dump();
    EXPECT_EQ(by_title["Поход в горы"]["createdAt"], "2023-07-14T18:20:00.000Z");
    json hike = json::parse(by_title["Поход в горы"]["content"].get<std::string>());
    // Unlike in the Markdown imports above, the first line becomes the title and is not repeated
    // as a block. The photo leaves its path in the archive as text.
    EXPECT_EQ(texts_of(hike), (std::vector<std::string>{"Дошли до перевала к обеду.", "photos/abc123.jpeg"}));
    // The bold words split the sentence into three runs: run 0 is the text before them, run 1 is
    // "к обеду" and run 2 the full stop.
    EXPECT_EQ(hike["document"]["blocks"][0]["content"][1]["marks"][0]["type"], "bold");
    std::set<std::string> tags;
    for (const json& e : hike["entities"]) tags.insert(e["name"]);
    EXPECT_EQ(tags, (std::set<std::string>{"походы", "лето"}));
    // The plain JSON, without the zip, is read the same way.
    json again = import_and_wait(user.access, journal.dump(), "application/json");
    // Both entries are recognised from the zip import although this upload brings no photo file
    // with it.
    EXPECT_EQ(again["imported"], 0);
    EXPECT_EQ(again["skipped"], 2);
}

// A zip whose two entries each claim to expand to almost 4 GiB.
std::string zip_bomb(const std::filesystem::path& folder) {
    // The real contents are 1000 bytes each; the sizes are then overwritten in the finished
    // archive, so the test never has to produce gigabytes.
    std::string bytes = make_zip(folder, {{"a.md", std::string(1000, 'a')}, {"b.md", std::string(1000, 'b')}});
    // The little-endian value is 0xFFFFFFF0, 16 bytes short of 4 GiB; 0xFFFFFFFF itself would mean
    // that the size stands in a ZIP64 field. Four bytes replace four, so the archive's offsets
    // stay valid.
    auto patch = [&bytes](std::size_t at) { bytes.replace(at, 4, "\xF0\xFF\xFF\xFF"); };
    // The uncompressed size stands 22 bytes into a local file header and 24 bytes into a central
    // directory header. Both are patched so that the two records agree.
    for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos; at = bytes.find("PK\x03\x04", at + 4))
        patch(at + 22);
    for (std::size_t at = bytes.find("PK\x01\x02"); at != std::string::npos; at = bytes.find("PK\x01\x02", at + 4))
        patch(at + 24);
    return bytes;
}

TEST_F(Transfer, BadInputIsRefusedWithAClearErrorAndChangesNothing) {
    Tokens user = fresh_user("refused");
    // `name` labels a failure's output, and `message_part` is a fragment that the refusal's
    // message must contain, which tells the right reason from another 400.
    struct Bad {
        const char* name;
        std::string body;
        std::string type;
        std::string message_part;
    };
    std::vector<Bad> cases = {
        {"not a zip", "это просто текст", "application/zip", "не является zip"},
        {"a path that climbs out", make_zip(folder(), {{"../../evil.md", "x"}}), "application/zip", "за его пределы"},
        {"a zip bomb", zip_bomb(folder()), "application/zip", "zip-бомб"},
        {"a zip with nothing to import", make_zip(folder(), {{"photo.png", "x"}}), "application/zip", "нет ни"},
        {"a broken kov.json", make_zip(folder(), {{"kov.json", "{not json"}}), "application/zip", "повреждён"},
        {"JSON of something else", R"({"hello": "world"})", "application/json", "Day One"},
        {"JSON that is no JSON", "{", "application/json", "повреждён"},
        {"another media type", "<html></html>", "text/html", "Markdown"},
        {"Markdown that is not UTF-8", "\xFF\xFE\x00", "text/markdown", "UTF-8"},
    };
    for (const Bad& bad : cases) {
        HttpResult result = upload(user.access, bad.body, bad.type);
        EXPECT_EQ(result.status, 400) << bad.name << ": " << result.body;
        // Another status may come with a body of another shape, so the message checks are skipped
        // and the remaining cases still run.
        if (result.status != 400) continue;
        EXPECT_EQ(result.json()["error"], "import_refused") << bad.name;
        EXPECT_NE(result.json()["message"].get<std::string>().find(bad.message_part), std::string::npos)
            << bad.name << ": " << result.body;
    }
    // Checked once after all the cases, so a note left behind by one of them fails the test
    // without telling which.
    EXPECT_TRUE(notes_of(user.access).empty());
    EXPECT_EQ(upload("", "# x", "text/markdown").status, 401);
}

TEST_F(Transfer, AnImportIsSeenOnlyByItsUser) {
    Tokens owner = fresh_user("job-owner");
    Tokens other = fresh_user("job-other");
    HttpResult started = upload(owner.access, "# Моя", "text/markdown");
    ASSERT_EQ(started.status, 202);
    std::string id = started.json()["importId"];
    // Another user's job gets the same 404 as an unknown id, so the answer does not reveal that
    // the job exists.
    EXPECT_EQ(client().call("GET", "/api/import/" + id, other.access).status, 404);
    EXPECT_EQ(client().call("GET", "/api/import/import-unknown", owner.access).status, 404);
    // The owner can still follow the job to its end, which shows that the 404 above came from the
    // user and not from a missing job.
    EXPECT_EQ(wait_job(owner.access, id)["imported"], 1);
}

}  // namespace
