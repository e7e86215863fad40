/*
 * Finds the note-link marks in a note's JSON content and keeps them as rows of `note_links`, one
 * per pair of linking and linked note. Saves and the first fill both go through `write_links`,
 * which replaces the rows of one source note, so the table follows from the stored content alone.
 * `notes_linking_to` reads the same rows from the target's side without opening any content.
 */
#include "storage/note_links.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "db/database.hpp"

namespace kov::storage {
namespace {

using nlohmann::json;

// The document of stored content: the envelope's `document`, or a bare document.
const json* document_of(const json& value) {
    // The pointer leads into `value`, so the parsed JSON must outlive it. A `document` that is not
    // an object falls through to the `blocks` test.
    if (!value.is_object()) return nullptr;
    auto document = value.find("document");
    if (document != value.end() && document->is_object()) return &*document;
    return value.contains("blocks") ? &value : nullptr;
}

// Walks depth first, a block's own runs before its children, which gives the order of first
// appearance.
void collect_links(const json& blocks, std::string_view own_id, std::vector<std::string>& ids) {
    if (!blocks.is_array()) return;
    for (const json& block : blocks) {
        if (!block.is_object()) continue;
        if (auto content = block.find("content"); content != block.end() && content->is_array()) {
            for (const json& run : *content) {
                auto marks = run.is_object() ? run.find("marks") : run.end();
                if (!run.is_object() || marks == run.end() || !marks->is_array()) continue;
                for (const json& mark : *marks) {
                    if (!mark.is_object() || mark.value("type", "") != "noteLink") continue;
                    auto attrs = mark.find("attrs");
                    if (attrs == mark.end() || !attrs->is_object()) continue;
                    auto id = attrs->find("noteId");
                    if (id == attrs->end() || !id->is_string()) continue;
                    const std::string& target = id->get_ref<const std::string&>();
                    if (target.empty() || target == own_id) continue;
                    // Marks to A, B, A leave A, B. The insert in `write_links` relies on this: a
                    // repeated target would break the primary key and fail the save.
                    if (std::find(ids.begin(), ids.end(), target) == ids.end()) ids.push_back(target);
                }
            }
        }
        if (auto children = block.find("children"); children != block.end()) collect_links(*children, own_id, ids);
    }
}

void write_links(db::Connection& connection, const std::string& user_id, const std::string& note_id,
                 std::string_view content) {
    connection.prepare("DELETE FROM note_links WHERE user_id = ?1 AND source_id = ?2")
        .bind(1, user_id)
        .bind(2, note_id)
        .run();
    for (const std::string& target : linked_note_ids(content, note_id))
        connection.prepare("INSERT INTO note_links (user_id, source_id, target_id) VALUES (?1, ?2, ?3)")
            .bind(1, user_id)
            .bind(2, note_id)
            .bind(3, target)
            .run();
}

// Fills the new table from the notes stored before it existed.
void index_stored_notes(db::Connection& connection) {
    struct Stored {
        std::string user_id, id, content;
    };
    // Read to the end first, so that the SELECT is closed before `write_links` changes rows on the
    // same connection.
    std::vector<Stored> notes;
    {
        auto statement = connection.prepare("SELECT user_id, id, content FROM notes");
        while (statement.step())
            notes.push_back(
                {std::string(statement.text(0)), std::string(statement.text(1)), std::string(statement.text(2))});
    }
    for (const Stored& note : notes) write_links(connection, note.user_id, note.id, note.content);
}

}  // namespace

void register_link_migrations(db::Migrations& migrations) {
    for (auto [engine, collate] :
         {std::pair{db::Engine::sqlite, ""}, std::pair{db::Engine::postgres, " COLLATE \"C\""}}) {
        // The primary key leads with the target and so serves `notes_linking_to`; the second index
        // serves the deletes by source.
        std::string table = std::string("CREATE TABLE note_links (user_id TEXT NOT NULL, source_id TEXT") + collate +
                            " NOT NULL, target_id TEXT" + collate +
                            " NOT NULL, PRIMARY KEY (user_id, target_id, source_id));"
                            " CREATE INDEX note_links_by_source ON note_links (user_id, source_id);";
        // `table` is captured by value because the string ends with this loop pass, while the step
        // may run later.
        migrations.add(engine, "links", 1, db::Migrations::Step([table](db::Connection& connection) {
                           connection.execute_script(table.c_str());
                           index_stored_notes(connection);
                       }));
    }
}

std::vector<std::string> linked_note_ids(std::string_view content, std::string_view own_id) {
    std::vector<std::string> ids;
    // Plain text is no error: parsing without exceptions gives a discarded value, hence no links.
    // Text such as `42` does parse, but `document_of` turns it away for not being an object.
    json parsed = json::parse(content, nullptr, false);
    if (parsed.is_discarded()) return ids;
    if (const json* document = document_of(parsed)) {
        auto blocks = document->find("blocks");
        if (blocks != document->end()) collect_links(*blocks, own_id, ids);
    }
    return ids;
}

std::vector<std::string> notes_linking_to(db::Connection& connection, const std::string& user_id,
                                          const std::string& note_id) {
    std::vector<std::string> ids;
    auto statement = connection.prepare("SELECT source_id FROM note_links WHERE user_id = ?1 AND target_id = ?2");
    statement.bind(1, user_id).bind(2, note_id);
    while (statement.step()) ids.emplace_back(statement.text(0));
    return ids;
}

void LinkIndex::on_note_saved(db::Connection& connection, const NoteChange& change) {
    write_links(connection, change.user_id, change.note_id, change.content);
}

// Incoming links stay: they belong to other notes whose content still holds the marks, and they
// count again if this note comes back.
void LinkIndex::on_note_deleted(db::Connection& connection, const NoteChange& change) {
    connection.prepare("DELETE FROM note_links WHERE user_id = ?1 AND source_id = ?2")
        .bind(1, change.user_id)
        .bind(2, change.note_id)
        .run();
}

}  // namespace kov::storage
