/*
 * Keeps a history of each note as compressed copies of its content, of kind `save` or `restore`.
 * `keep_saved_state` folds a burst of saves into one row and thins older ones, while
 * `keep_replaced_state` makes sure the state about to be replaced has a row that neither folding
 * nor thinning touches. Reads go newest first by (saved_at, id), the order that the page cursor
 * and the lookup of the newest revision share. Functions that write several statements count on
 * the caller's transaction to keep them together.
 */
#include "storage/revisions.hpp"

#include <charconv>
#include <stdexcept>

#include "db/database.hpp"
#include "storage/compressed_text.hpp"
#include "storage/cursor.hpp"

namespace kov::storage {

namespace {

// The SQL in `thin_saves` spells out the hour and the day as 3600000 and 86400000, so these values
// and that text must agree.
constexpr std::int64_t minute_ms = 60'000;
constexpr std::int64_t hour_ms = 60 * minute_ms;
constexpr std::int64_t day_ms = 24 * hour_ms;
// Saves within this long of a session's first revision replace it.
constexpr std::int64_t session_ms = 5 * minute_ms;
// Saves of the last day are all kept; of the last thirty days, one per hour.
constexpr std::int64_t keep_all_ms = day_ms;
// Must stay larger than `keep_all_ms`, or no save would ever be thinned by the hour.
constexpr std::int64_t keep_hourly_ms = 30 * day_ms;

// Relies on column order: each query using it selects id, version, title, saved_at, kind and words
// first. The content stays empty, and callers that want it read the body from column 6.
Revision summary_from(const db::Statement& row) {
    return {row.integer(0), row.integer(1), row.text(2), row.integer(3), row.text(4), row.integer(5), {}};
}

// Drops the save revisions of the note that a later save of the same UTC hour
// (the last thirty days) or the same UTC day (before them) makes redundant.
void thin_saves(db::Connection& connection, const std::string& user, const std::string& note, std::int64_t now_ms) {
    // Integer division numbers the hours or days since the epoch, and the older row's age picks
    // the unit. With now at day 40, 12:00, saves on day 38 at 10:05 and 10:50 both fall in hour
    // 922, so 10:05 goes; saves on day 5 at 09:00 and 18:00 share day 5, so 09:00 goes. At equal
    // times the higher id stays, so one row of a group survives. Restore rows are neither deleted
    // nor counted as later saves.
    connection
        .prepare(
            "DELETE FROM note_revisions WHERE user_id = ?1 AND note_id = ?2 AND kind = 'save' AND saved_at < ?3"
            " AND EXISTS (SELECT 1 FROM note_revisions later WHERE later.user_id = ?1 AND later.note_id = ?2"
            " AND later.kind = 'save'"
            " AND later.saved_at / (CASE WHEN note_revisions.saved_at < ?4 THEN 86400000 ELSE 3600000 END)"
            " = note_revisions.saved_at / (CASE WHEN note_revisions.saved_at < ?4 THEN 86400000 ELSE 3600000 END)"
            " AND (later.saved_at > note_revisions.saved_at"
            " OR (later.saved_at = note_revisions.saved_at AND later.id > note_revisions.id)))")
        .bind(1, user)
        .bind(2, note)
        .bind(3, now_ms - keep_all_ms)
        .bind(4, now_ms - keep_hourly_ms)
        .run();
}

}  // namespace

// The two tables differ only in column types, id generation and collation. `started_at` stays at
// the session's first save while `saved_at` moves with each replacement. The index by time serves
// listings and the newest-row lookup, the one by kind serves thinning.
void register_revision_migrations(db::Migrations& migrations) {
    migrations.add(db::Engine::sqlite, "revisions", 1, R"(
        CREATE TABLE note_revisions (
            id INTEGER PRIMARY KEY,
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            version INTEGER NOT NULL,
            title TEXT NOT NULL,
            body BLOB NOT NULL,
            words INTEGER NOT NULL,
            kind TEXT NOT NULL,
            started_at INTEGER NOT NULL,
            saved_at INTEGER NOT NULL
        );
        CREATE INDEX note_revisions_by_time ON note_revisions (user_id, note_id, saved_at DESC, id DESC);
        CREATE INDEX note_revisions_by_kind ON note_revisions (user_id, note_id, kind, saved_at);
    )");
    migrations.add(db::Engine::postgres, "revisions", 1, R"(
        CREATE TABLE note_revisions (
            id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            user_id TEXT NOT NULL,
            note_id TEXT COLLATE "C" NOT NULL,
            version BIGINT NOT NULL,
            title TEXT NOT NULL,
            body BYTEA NOT NULL,
            words BIGINT NOT NULL,
            kind TEXT NOT NULL,
            started_at BIGINT NOT NULL,
            saved_at BIGINT NOT NULL
        );
        CREATE INDEX note_revisions_by_time ON note_revisions (user_id, note_id, saved_at DESC, id DESC);
        CREATE INDEX note_revisions_by_kind ON note_revisions (user_id, note_id, kind, saved_at);
    )");
}

// The session is measured from `started_at`, not from the last save, so steady typing cannot
// stretch it: after a first save at 12:00:00, one at 12:04:59 replaces the row and one at 12:05:00
// starts another. If the newest row is a restore revision, a new row is added, so that state is
// not overwritten.
void keep_saved_state(db::Connection& connection, const std::string& user, const std::string& note,
                      const NoteState& state, std::int64_t at_ms) {
    std::optional<std::int64_t> session;
    {
        auto newest = connection.prepare(
            "SELECT id, kind, started_at FROM note_revisions WHERE user_id = ?1 AND note_id = ?2"
            " ORDER BY saved_at DESC, id DESC LIMIT 1");
        if (newest.bind(1, user).bind(2, note).step() && newest.text(1) == revision_save &&
            at_ms - newest.integer(2) < session_ms)
            session = newest.integer(0);
    }
    // Thinning runs only when a row was added; replacing a session's row does not lengthen the
    // history.
    if (!session) {
        add_revision(connection, user, note, state, revision_save, at_ms);
        thin_saves(connection, user, note, at_ms);
        return;
    }
    connection
        .prepare(
            "UPDATE note_revisions SET version = ?2, title = ?3, body = ?4, words = ?5, saved_at = ?6"
            " WHERE id = ?1")
        .bind(1, *session)
        .bind(2, state.version)
        .bind(3, state.title)
        .bind_blob(4, compress_text(state.content))
        .bind(5, state.words)
        .bind(6, at_ms)
        .run();
}

// A new row begins its own session: `?8` fills both `started_at` and `saved_at`. Returns the id
// the database assigned.
std::int64_t add_revision(db::Connection& connection, const std::string& user, const std::string& note,
                          const NoteState& state, std::string_view kind, std::int64_t at_ms) {
    auto insert = connection.prepare(
        "INSERT INTO note_revisions (user_id, note_id, version, title, body, words, kind, started_at, saved_at)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?8) RETURNING id");
    insert.bind(1, user)
        .bind(2, note)
        .bind(3, state.version)
        .bind(4, state.title)
        .bind_blob(5, compress_text(state.content))
        .bind(6, state.words)
        .bind(7, kind)
        .bind(8, at_ms);
    if (!insert.step()) throw std::runtime_error("the revision was not written");
    std::int64_t id = insert.integer(0);
    insert.run();
    return id;
}

// When the newest row already holds this title and content, it is relabelled instead of copied,
// keeps its `saved_at`, and its id is returned. The new kind takes it out of reach of `thin_saves`
// and of the next save's session. The title is compared first to spare decompression, and a body
// that does not decompress counts as different, so a fresh row is written.
std::int64_t keep_replaced_state(db::Connection& connection, const std::string& user, const std::string& note,
                                 const NoteState& current, std::int64_t at_ms) {
    {
        auto newest = connection.prepare(
            "SELECT id, title, body FROM note_revisions WHERE user_id = ?1 AND note_id = ?2"
            " ORDER BY saved_at DESC, id DESC LIMIT 1");
        if (newest.bind(1, user).bind(2, note).step() && newest.text(1) == current.title &&
            decompress_text(newest.blob(2)) == current.content) {
            std::int64_t id = newest.integer(0);
            connection.prepare("UPDATE note_revisions SET kind = 'restore', version = ?2 WHERE id = ?1")
                .bind(1, id)
                .bind(2, current.version)
                .run();
            return id;
        }
    }
    return add_revision(connection, user, note, current, revision_restore, at_ms);
}

// Borrows the note listing's cursor format: the snapshot is fixed at 0 and the revision id travels
// as digits in the note id field.
std::string encode_revision_cursor(const RevisionCursor& cursor) {
    return encode_cursor(ListCursor{0, cursor.saved_at_ms, std::to_string(cursor.id)});
}

std::optional<RevisionCursor> decode_revision_cursor(std::string_view text) {
    auto cursor = decode_cursor(text);
    // A nonzero snapshot marks a cursor that `encode_revision_cursor` did not make, such as one
    // from a note listing.
    if (!cursor || cursor->snapshot_ms != 0) return std::nullopt;
    std::int64_t id = 0;
    const std::string& digits = cursor->note_id;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
    // The whole field must be a number: "12x" stops early and is refused, as are an empty field, a
    // value beyond 64 bits and a negative id.
    if (error != std::errc() || end != digits.data() + digits.size() || id < 0) return std::nullopt;
    return RevisionCursor{cursor->position_ms, id};
}

// Asks for one row more than `limit` only to learn whether another page follows: with a limit of 2
// and three rows found, two are returned and `next` points at the second. `limit` must be at least
// 1, because the cursor is taken from the last row kept. Without a cursor the largest possible
// pair lets the newest row in.
RevisionsPage list_revisions(db::Connection& connection, const std::string& user, const std::string& note, int limit,
                             const std::optional<RevisionCursor>& cursor) {
    auto statement = connection.prepare(
        "SELECT id, version, title, saved_at, kind, words FROM note_revisions"
        " WHERE user_id = ?1 AND note_id = ?2 AND (saved_at, id) < (?3, ?4)"
        " ORDER BY saved_at DESC, id DESC LIMIT ?5");
    statement.bind(1, user)
        .bind(2, note)
        .bind(3, cursor ? cursor->saved_at_ms : INT64_MAX)
        .bind(4, cursor ? cursor->id : INT64_MAX)
        .bind(5, limit + 1);
    RevisionsPage page;
    while (statement.step()) page.revisions.push_back(summary_from(statement));
    if (page.revisions.size() > static_cast<std::size_t>(limit)) {
        page.revisions.resize(static_cast<std::size_t>(limit));
        page.next = RevisionCursor{page.revisions.back().saved_at_ms, page.revisions.back().id};
    }
    return page;
}

// User and note are matched along with the id, so the id of another note's revision finds nothing.
// A missing row gives nullopt, but a damaged body throws.
std::optional<Revision> find_revision(db::Connection& connection, const std::string& user, const std::string& note,
                                      std::int64_t id) {
    auto statement = connection.prepare(
        "SELECT id, version, title, saved_at, kind, words, body FROM note_revisions"
        " WHERE user_id = ?1 AND note_id = ?2 AND id = ?3");
    if (!statement.bind(1, user).bind(2, note).bind(3, id).step()) return std::nullopt;
    Revision revision = summary_from(statement);
    auto content = decompress_text(statement.blob(6));
    if (!content) throw std::runtime_error("a stored revision does not decompress");
    revision.content = std::move(*content);
    return revision;
}

// Holds each body decompressed in memory at once, and a single damaged one fails the whole call.
std::vector<Revision> all_revisions(db::Connection& connection, const std::string& user, const std::string& note) {
    auto statement = connection.prepare(
        "SELECT id, version, title, saved_at, kind, words, body FROM note_revisions"
        " WHERE user_id = ?1 AND note_id = ?2 ORDER BY saved_at DESC, id DESC");
    statement.bind(1, user).bind(2, note);
    std::vector<Revision> revisions;
    while (statement.step()) {
        Revision revision = summary_from(statement);
        auto content = decompress_text(statement.blob(6));
        if (!content) throw std::runtime_error("a stored revision does not decompress");
        revision.content = std::move(*content);
        revisions.push_back(std::move(revision));
    }
    return revisions;
}

// Removes both kinds, so the restore revisions that thinning spares go too.
void delete_revisions(db::Connection& connection, const std::string& user, const std::string& note) {
    connection.prepare("DELETE FROM note_revisions WHERE user_id = ?1 AND note_id = ?2")
        .bind(1, user)
        .bind(2, note)
        .run();
}

}  // namespace kov::storage
