// The links between notes: which notes a stored content links to, and the
// index filled from the notes stored before it existed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/modules.hpp"
#include "db/database.hpp"
#include "storage/local_backend.hpp"
#include "storage/note_links.hpp"
#include "support/server_process.hpp"
#include "text/search_tokenizer.hpp"

using namespace kov;
using nlohmann::json;

namespace {

// The outer braces round the mark make "marks" an array holding one object; with one level fewer
// the JSON library would read the type and attrs pairs as the object itself. The target serves as
// visible text and as noteId, so link_run("a") is a run reading "a" that links to note a.
json link_run(const std::string& target) {
    return {{"text", target}, {"marks", {{{"type", "noteLink"}, {"attrs", {{"noteId", target}}}}}}};
}

// Blocks built here share the id "b", so no expectation in these tests may depend on block ids.
json block_of(json runs, json children = json::array()) {
    return {{"id", "b"},
            {"type", "paragraph"},
            {"attrs", json::object()},
            {"content", std::move(runs)},
            {"children", children},
            {"annotations", json::array()}};
}

std::string envelope_of(json blocks) {
    return json{
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "d"}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", json::array()}}}}
        .dump();
}

TEST(NoteLinks, TheLinkedNotesOfAStoredContent) {
    // The link mark stands beside a bold one, to show that a run with further marks still counts
    // as a link.
    json bold_link = link_run("c");
    bold_link["marks"].push_back({{"type", "bold"}});
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> ids;
    };
    // In the first row the runs give a, b, a and the nested block gives c. The second a is dropped
    // and the child follows its parent, hence a, b, c. In the last row noteId is the number 5, not
    // a string, so it must be passed over without an error.
    const Case cases[] = {
        {"an envelope, in order, each once, nested blocks too",
         envelope_of({block_of({link_run("a"), link_run("b"), link_run("a")}, {block_of({bold_link})})}),
         {"a", "b", "c"}},
        {"a bare document", json{{"id", "d"}, {"blocks", {block_of({link_run("a")})}}}.dump(), {"a"}},
        {"its own id is left out", envelope_of({block_of({link_run("self"), link_run("a")})}), {"a"}},
        {"plain text has none", "[[a]] and text", {}},
        {"JSON that is no document", R"({"blocks": 3})", {}},
        {"marks without a note id, or not links",
         envelope_of({block_of(
             {{{"text", "x"}, {"marks", {{{"type", "noteLink"}, {"attrs", {{"noteId", 5}}}}, {{"type", "link"}}}}}})}),
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(storage::linked_note_ids(c.content, "self"), c.ids) << c.name;
}

TEST(NoteLinks, TheMigrationIndexesTheNotesStoredBefore) {
    test::TempDir dir;
    {
        // A database from before the link index: the notes table and two notes.
        db::Migrations first;
        storage::LocalBackend::register_migrations(first);
        db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, first);
        // Declared after the database, so the connection is given back first when the scope ends.
        // The scope itself closes the file before it is opened again below.
        auto connection = database.acquire();
        // Rows go in by plain SQL, so no save code gets a chance to record their links. Note "to"
        // holds text that is not JSON, which the migration has to get past. Boris links to "to"
        // without owning such a note.
        for (auto [user, id, content] : {std::tuple{"anna", "from", envelope_of({block_of({link_run("to")})})},
                                         std::tuple{"anna", "to", std::string("текст")},
                                         std::tuple{"boris", "other", envelope_of({block_of({link_run("to")})})}})
            connection
                ->prepare(
                    "INSERT INTO notes (user_id, id, title, content, plain_text, preview, version, created_at,"
                    " updated_at) VALUES (?1, ?2, ?2, ?3, '', '', 1, 0, 0)")
                .bind(1, user)
                .bind(2, id)
                .bind(3, content)
                .run();
    }
    db::Migrations migrations;
    app::register_migrations(migrations);
    db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
    auto connection = database.acquire();
    // Both users link to the same id, and each gets only their own note back.
    EXPECT_EQ(storage::notes_linking_to(*connection, "anna", "to"), (std::vector<std::string>{"from"}));
    EXPECT_EQ(storage::notes_linking_to(*connection, "boris", "to"), (std::vector<std::string>{"other"}));
    EXPECT_TRUE(storage::notes_linking_to(*connection, "anna", "from").empty());
}

}  // namespace
