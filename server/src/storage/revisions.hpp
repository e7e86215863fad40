// The history of each note: the states its saves left, kept compressed in the
// database. A writing session leaves one revision per five minutes (later
// saves replace the session's newest revision, so the newest always holds
// the note as it was last saved), and older saves are thinned as revisions
// are written: every one of the last day, the last of each hour of the last
// thirty days, the last of each day before that. Revisions of other kinds
// (the state a restore replaced, a text set aside in a conflict, an import)
// are kept as long as the note.
//
// Every function runs on the caller's connection, inside its transaction.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::storage {

// The kinds a revision may have, as they are written on the wire.
inline constexpr std::string_view revision_save = "save";
inline constexpr std::string_view revision_restore = "restore";
inline constexpr std::string_view revision_conflict = "conflict";
inline constexpr std::string_view revision_import = "import";

// A note's state to keep.
struct NoteState {
    std::int64_t version = 0;
    std::string title;
    std::string content;
    std::int64_t words = 0;
};

struct Revision {
    std::int64_t id = 0;
    std::int64_t version = 0;
    std::string title;
    std::int64_t saved_at_ms = 0;
    std::string kind;
    std::int64_t words = 0;
    std::string content;  // only when one revision is read
};

void register_revision_migrations(db::Migrations& migrations);

// Keeps the state a save left at `at_ms`: it replaces the newest revision when
// that is a save whose session began less than five minutes before, else it
// becomes a revision of its own and the note's older saves are thinned.
void keep_saved_state(db::Connection& connection, const std::string& user, const std::string& note,
                      const NoteState& state, std::int64_t at_ms);

// Adds a revision of a kind that is never thinned; returns its id.
std::int64_t add_revision(db::Connection& connection, const std::string& user, const std::string& note,
                          const NoteState& state, std::string_view kind, std::int64_t at_ms);

// Keeps the note's current state, about to be replaced by a restore, as a
// revision of kind `restore`: its newest revision becomes that when it holds
// the same title and content, else one is added. Returns the revision's id.
std::int64_t keep_replaced_state(db::Connection& connection, const std::string& user, const std::string& note,
                                 const NoteState& current, std::int64_t at_ms);

// Where a listing of revisions stopped: the last revision given out.
struct RevisionCursor {
    std::int64_t saved_at_ms = 0;
    std::int64_t id = 0;
};
std::string encode_revision_cursor(const RevisionCursor& cursor);
// Nothing when the text is not a cursor of this listing.
std::optional<RevisionCursor> decode_revision_cursor(std::string_view text);

struct RevisionsPage {
    std::vector<Revision> revisions;
    std::optional<RevisionCursor> next;
};

// The note's revisions, newest first, after `cursor` when given.
RevisionsPage list_revisions(db::Connection& connection, const std::string& user, const std::string& note, int limit,
                             const std::optional<RevisionCursor>& cursor);

// One revision with its content; nothing when the note has no such revision.
std::optional<Revision> find_revision(db::Connection& connection, const std::string& user, const std::string& note,
                                      std::int64_t id);

// Every revision of the note with its content, newest first.
std::vector<Revision> all_revisions(db::Connection& connection, const std::string& user, const std::string& note);

// Forgets every revision of the note.
void delete_revisions(db::Connection& connection, const std::string& user, const std::string& note);

}  // namespace kov::storage
