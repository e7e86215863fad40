// Where a user's notes, catalogs and activities are kept. The routes speak
// only to this interface; LocalBackend and PostgresBackend keep everything in this server's
// database. Another backend (a WebDAV disk) implements the same calls.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "storage/cursor.hpp"

namespace kov::storage {

// One stored note. `entities` and `mood` are null when the content has none.
struct StoredNote {
    std::string id;
    std::string title;
    std::string content;  // empty in list pages
    std::string preview;
    nlohmann::json entities;
    nlohmann::json mood;
    std::int64_t version = 0;
    std::int64_t updated_at_ms = 0;
};

struct NoteInput {
    std::string title;
    std::string content;
    std::optional<std::int64_t> version;  // absent: create
};

struct ListRequest {
    int limit = 20;
    std::optional<ListCursor> cursor;
    std::string search;  // words to find; blank: every note
};

struct NotesPage {
    std::vector<StoredNote> notes;
    std::optional<ListCursor> next;
};

struct PutResult {
    enum class Outcome { saved, conflict, not_found } outcome;
    StoredNote note;  // saved: the new note; conflict: the stored one (version, updatedAt)
};

enum class Catalog { entities, categories };

struct MoodActivity {
    std::string label;
    std::string source;  // "preset" or "custom"
    std::string kind;    // "current" or "planned"
    std::int64_t usage_count = 0;
};

class StorageBackend {
public:
    virtual ~StorageBackend() = default;
    virtual NotesPage list_notes(const std::string& user, const ListRequest& request) = 0;
    virtual std::optional<StoredNote> get_note(const std::string& user, const std::string& id) = 0;
    virtual PutResult put_note(const std::string& user, const std::string& id, const NoteInput& input) = 0;
    // False when there was no such note.
    virtual bool delete_note(const std::string& user, const std::string& id) = 0;

    // The whole catalog as a JSON list (defaults for a new account).
    virtual nlohmann::json get_catalog(const std::string& user, Catalog catalog) = 0;
    virtual void put_catalog(const std::string& user, Catalog catalog, const nlohmann::json& list) = 0;

    virtual std::vector<MoodActivity> mood_activities(const std::string& user) = 0;
    // Adds a custom activity, or finds the one already there; `created` tells which.
    virtual MoodActivity add_mood_activity(const std::string& user, const std::string& label, const std::string& kind,
                                           bool& created) = 0;
};

}  // namespace kov::storage
