// Where a user's notes, catalogs and activities are kept. The routes speak
// only to this interface; LocalBackend and PostgresBackend keep everything in this server's
// database. Another backend (a WebDAV disk) implements the same calls.
#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "storage/cursor.hpp"
#include "storage/revisions.hpp"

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
    std::int64_t created_at_ms = 0;   // set by each_note only
    std::vector<Revision> revisions;  // set by each_note only: the note's history with contents, newest first
    std::int64_t entry_at_ms = 0;     // the day and time the note is about
    // In search results: the found words of `preview` (which is then taken
    // around the first of them), [begin, end) in UTF-16 code units.
    std::optional<std::vector<std::pair<std::size_t, std::size_t>>> preview_marks;
};

struct NoteInput {
    std::string title;
    std::string content;
    std::optional<std::int64_t> version;        // absent: create
    std::optional<std::int64_t> created_at_ms;  // a created note's own creation time (imports)
    std::optional<std::int64_t> entry_at_ms;    // absent: kept (on creation: the save's time)
};

struct ListRequest {
    int limit = 20;
    ListOrder order = ListOrder::updated;
    std::optional<ListCursor> cursor;  // of the same order
    std::string search;                // words to find; blank: every note
};

// A span of time, [from, until) in milliseconds since the epoch.
struct TimeSpan {
    std::int64_t from_ms = 0;
    std::int64_t until_ms = 0;
};

// The user's own note templates (a JSON list of {id, name, content}) and the
// version of that list, 0 before the first write.
struct TemplateList {
    nlohmann::json templates = nlohmann::json::array();
    std::int64_t version = 0;
};

struct TemplatesPut {
    bool saved = false;
    TemplateList current;  // saved: the new list; otherwise the stored one
};

struct NotesPage {
    std::vector<StoredNote> notes;
    std::optional<ListCursor> next;
};

struct PutResult {
    enum class Outcome { saved, conflict, not_found, in_trash } outcome;
    StoredNote note;  // saved: the new note; conflict: the stored one (version, updatedAt)
};

struct RestoreResult {
    enum class Outcome { restored, conflict, note_not_found, revision_not_found } outcome;
    StoredNote note;                     // restored: the new note; conflict: the stored one
    std::int64_t replaced_revision = 0;  // restored: the revision keeping the state it replaced
};

// A note in the trash, as its list shows it.
struct TrashedSummary {
    StoredNote note;
    std::int64_t deleted_at_ms = 0;
};

struct TrashRequest {
    int limit = 20;
    std::optional<ListCursor> cursor;  // the last note given out: its deletion time and id
};

struct TrashSummaries {
    std::vector<TrashedSummary> notes;
    std::optional<ListCursor> next;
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
    // For each span, the summaries of the notes whose entry date lies in it,
    // newest entry first, all read at one moment.
    virtual std::vector<std::vector<StoredNote>> notes_entered_in(const std::string& user,
                                                                  const std::vector<TimeSpan>& spans) = 0;
    // The earliest entry date among the user's notes; nothing without notes.
    virtual std::optional<std::int64_t> earliest_entry(const std::string& user) = 0;
    // At most `limit` summaries of the notes whose title begins with `prefix`
    // (case and ё/е aside), last saved first, read from an index of titles.
    virtual std::vector<StoredNote> notes_titled(const std::string& user, std::string_view prefix, int limit) = 0;
    virtual std::optional<StoredNote> get_note(const std::string& user, const std::string& id) = 0;
    virtual PutResult put_note(const std::string& user, const std::string& id, const NoteInput& input) = 0;
    // Visits every note of the user with its content, oldest first, from one
    // snapshot; only the note being visited is held in memory.
    virtual void each_note(const std::string& user, const std::function<void(const StoredNote&)>& visit) = 0;
    // Moves the note to the trash; false when there was no such note.
    virtual bool delete_note(const std::string& user, const std::string& id) = 0;

    // The note's revisions, newest first; nothing when there is no such note.
    virtual std::optional<RevisionsPage> list_revisions(const std::string& user, const std::string& id, int limit,
                                                        const std::optional<RevisionCursor>& cursor) = 0;
    // One revision with its content; nothing when the note or the revision is not there.
    virtual std::optional<Revision> get_revision(const std::string& user, const std::string& id,
                                                 std::int64_t revision) = 0;
    // Saves the revision's title and content as the note's next version when
    // `version` is its current one, keeping the state it replaces.
    virtual RestoreResult restore_revision(const std::string& user, const std::string& id, std::int64_t revision,
                                           std::int64_t version) = 0;
    // Keeps a text beside the note's history without changing the note;
    // nothing when there is no such note.
    virtual std::optional<Revision> keep_revision(const std::string& user, const std::string& id,
                                                  const std::string& title, const std::string& content,
                                                  std::string_view kind) = 0;

    // Replaces the note's history by these revisions (an archive's, each with
    // its kind and time; their words are counted afresh); false when there is
    // no such note.
    virtual bool replace_history(const std::string& user, const std::string& id,
                                 const std::vector<Revision>& revisions) = 0;

    virtual TrashSummaries list_trash(const std::string& user, const TrashRequest& request) = 0;
    // The note back among the others with its version and history; nothing
    // when it is not in the trash.
    virtual std::optional<StoredNote> restore_from_trash(const std::string& user, const std::string& id) = 0;
    // Deletes a note of the trash and its history for good; false when it is not there.
    virtual bool delete_from_trash(const std::string& user, const std::string& id) = 0;
    virtual void empty_trash(const std::string& user) = 0;
    // Deletes for good what has been in the trash too long: the user's, or everyone's when `user` is empty.
    virtual void purge_trash(const std::string& user) = 0;

    // The whole catalog as a JSON list (defaults for a new account).
    virtual nlohmann::json get_catalog(const std::string& user, Catalog catalog) = 0;
    virtual void put_catalog(const std::string& user, Catalog catalog, const nlohmann::json& list) = 0;

    virtual TemplateList get_templates(const std::string& user) = 0;
    // Replaces the list when `expected_version` is the stored version.
    virtual TemplatesPut put_templates(const std::string& user, const nlohmann::json& templates,
                                       std::int64_t expected_version) = 0;

    virtual std::vector<MoodActivity> mood_activities(const std::string& user) = 0;
    // Adds a custom activity, or finds the one already there; `created` tells which.
    virtual MoodActivity add_mood_activity(const std::string& user, const std::string& label, const std::string& kind,
                                           bool& created) = 0;
};

}  // namespace kov::storage
