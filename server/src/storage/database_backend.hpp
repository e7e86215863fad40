// The storage backend that keeps notes in this server's database, on either
// engine: optimistic versions, an `updatedAt` that only grows per user, keyset
// cursors over a remembered order, catalogs and mood activities. The engine's
// search index is its subclass's: LocalBackend (SQLite, FTS5) or
// PostgresBackend (PostgreSQL text search), both matching Russian and English
// word forms.
#pragma once

#include <memory>
#include <string>

#include "storage/backend.hpp"

namespace kov::db {
class Connection;
class Database;
class Migrations;
class Statement;
}  // namespace kov::db

namespace kov::storage {

class NoteEvents;

class DatabaseBackend : public StorageBackend {
public:
    DatabaseBackend(db::Database& database, const NoteEvents& events) : database_(database), events_(events) {}

    NotesPage list_notes(const std::string& user, const ListRequest& request) override;
    std::vector<std::vector<StoredNote>> notes_entered_in(const std::string& user,
                                                          const std::vector<TimeSpan>& spans) override;
    std::optional<std::int64_t> earliest_entry(const std::string& user) override;
    std::vector<StoredNote> notes_titled(const std::string& user, std::string_view prefix, int limit) override;
    std::optional<StoredNote> get_note(const std::string& user, const std::string& id) override;
    PutResult put_note(const std::string& user, const std::string& id, const NoteInput& input) override;
    bool delete_note(const std::string& user, const std::string& id) override;
    std::optional<RevisionsPage> list_revisions(const std::string& user, const std::string& id, int limit,
                                                const std::optional<RevisionCursor>& cursor) override;
    std::optional<Revision> get_revision(const std::string& user, const std::string& id,
                                         std::int64_t revision) override;
    RestoreResult restore_revision(const std::string& user, const std::string& id, std::int64_t revision,
                                   std::int64_t version) override;
    std::optional<Revision> keep_revision(const std::string& user, const std::string& id, const std::string& title,
                                          const std::string& content, std::string_view kind) override;
    bool replace_history(const std::string& user, const std::string& id,
                         const std::vector<Revision>& revisions) override;
    TrashSummaries list_trash(const std::string& user, const TrashRequest& request) override;
    std::optional<StoredNote> restore_from_trash(const std::string& user, const std::string& id) override;
    bool delete_from_trash(const std::string& user, const std::string& id) override;
    void empty_trash(const std::string& user) override;
    void purge_trash(const std::string& user) override;
    void each_note(const std::string& user, const std::function<void(const StoredNote&)>& visit) override;
    nlohmann::json get_catalog(const std::string& user, Catalog catalog) override;
    void put_catalog(const std::string& user, Catalog catalog, const nlohmann::json& list) override;
    TemplateList get_templates(const std::string& user) override;
    TemplatesPut put_templates(const std::string& user, const nlohmann::json& templates,
                               std::int64_t expected_version) override;
    std::vector<MoodActivity> mood_activities(const std::string& user) override;
    MoodActivity add_mood_activity(const std::string& user, const std::string& label, const std::string& kind,
                                   bool& created) override;

protected:
    // "Every word of `search`, the last one perhaps unfinished" in the search
    // index's query language: the last word matches the beginning of a word
    // form. Empty when the search holds no word; nothing in it acts as query
    // syntax.
    virtual std::string match_expression(const std::string& search) const = 0;
    // A listing page of the notes that match ?6, in the columns, bindings and
    // order of the plain listing in `order` (`moved`: of the notes saved since
    // the snapshot, with their position), inside the listing's read transaction.
    virtual db::Statement prepare_search_page(db::Connection& connection, ListOrder order, bool moved) const = 0;
    // The upsert of a note, ?1 to ?12: user, id, title, content, plain text,
    // preview, entities, mood, version, time, entry date, title key; what the
    // search index reads of the note (its title, text and entity names) is
    // bound here.
    virtual db::Statement prepare_save(db::Connection& connection, const std::string& title,
                                       const std::string& plain_text, const std::string& entity_names) const = 0;

private:
    struct CurrentNote;
    std::optional<CurrentNote> read_current(db::Connection& connection, const std::string& user,
                                            const std::string& id) const;
    // Writes the note's row (and what follows it: the list positions, mood
    // activities) as the given version at the given time.
    void store_row(db::Connection& connection, const std::string& user, const StoredNote& note,
                   const std::string& plain_text) const;
    // Saves a new version of the note (or its first) with its revision and
    // the note events; the entry date given, or the one it had (on creation:
    // the save's time).
    StoredNote save_version(db::Connection& connection, const std::string& user, const std::string& id,
                            const std::optional<CurrentNote>& current, const std::string& title,
                            const std::string& content, std::optional<std::int64_t> entry_at_ms) const;
    // Deletes a note of the trash and its history for good.
    void purge(db::Connection& connection, const std::string& user, const std::string& id) const;

    db::Database& database_;
    const NoteEvents& events_;
};

// The backend for the database's engine.
std::unique_ptr<DatabaseBackend> make_database_backend(db::Database& database, const NoteEvents& events);

}  // namespace kov::storage
