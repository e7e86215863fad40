/*
 * Deleted notes live in their own table, one row per user and note id, from put_in_trash until
 * remove_from_trash. Age is judged when rows are read, by comparing the deletion time with the
 * caller's `now_ms`: find_in_trash and list_trash pass over rows kept too long, and
 * expired_in_trash returns exactly those. Nothing here deletes an expired row by itself; the
 * caller has to pass the returned ids on to a removal. Passing the same `now_ms` to several calls
 * makes them agree on what has expired.
 */
#include "storage/trash.hpp"

#include <limits>

#include "db/database.hpp"
#include "storage/wire.hpp"

namespace kov::storage {

using nlohmann::json;

namespace {

// Columns: id, title, preview, entities, mood, version, updated_at, deleted_at, entry_at.
TrashedNote summary_from(const db::Statement& row) {
    // Both queries that use this select these nine columns first and in this order, so a change to
    // one list must be made in the other and here. The content, plain text and creation time stay
    // unset; find_in_trash fills them in itself.
    TrashedNote trashed;
    trashed.note.id = row.text(0);
    trashed.note.title = row.text(1);
    trashed.note.preview = row.text(2);
    trashed.note.entities = parse_json_column(row.optional_text(3));
    trashed.note.mood = parse_json_column(row.optional_text(4));
    trashed.note.version = row.integer(5);
    trashed.note.updated_at_ms = row.integer(6);
    trashed.deleted_at_ms = row.integer(7);
    trashed.note.entry_at_ms = row.integer(8);
    return trashed;
}

}  // namespace

void register_trash_migrations(db::Migrations& migrations) {
    // The index by time has the same order as list_trash, so a page can be read from it without
    // sorting. The one by age serves the search for expired rows across users, which has no user
    // id to start from.
    migrations.add(db::Engine::sqlite, "trash", 1, R"(
        CREATE TABLE trashed_notes (
            user_id TEXT NOT NULL,
            id TEXT NOT NULL,
            title TEXT NOT NULL,
            content TEXT NOT NULL,
            plain_text TEXT NOT NULL,
            preview TEXT NOT NULL,
            entities TEXT,
            mood TEXT,
            version INTEGER NOT NULL,
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL,
            deleted_at INTEGER NOT NULL,
            PRIMARY KEY (user_id, id)
        ) WITHOUT ROWID;
        CREATE INDEX trashed_notes_by_time ON trashed_notes (user_id, deleted_at DESC, id DESC);
        CREATE INDEX trashed_notes_by_age ON trashed_notes (deleted_at);
    )");
    // PostgreSQL's INTEGER has 32 bits, too few for times in milliseconds, hence BIGINT. The "C"
    // collation compares ids byte by byte, as SQLite does by default, so paging by id goes in the
    // same order on both engines.
    migrations.add(db::Engine::postgres, "trash", 1, R"(
        CREATE TABLE trashed_notes (
            user_id TEXT NOT NULL,
            id TEXT COLLATE "C" NOT NULL,
            title TEXT NOT NULL,
            content TEXT NOT NULL,
            plain_text TEXT NOT NULL,
            preview TEXT NOT NULL,
            entities TEXT,
            mood TEXT,
            version BIGINT NOT NULL,
            created_at BIGINT NOT NULL,
            updated_at BIGINT NOT NULL,
            deleted_at BIGINT NOT NULL,
            PRIMARY KEY (user_id, id)
        );
        CREATE INDEX trashed_notes_by_time ON trashed_notes (user_id, deleted_at DESC, id DESC);
        CREATE INDEX trashed_notes_by_age ON trashed_notes (deleted_at);
    )");
    // A note in the trash keeps its entry date.
    for (auto engine : {db::Engine::sqlite, db::Engine::postgres}) {
        // A NOT NULL column added to a table with rows needs a default. The UPDATE then replaces
        // that 0, which would read as 1970, with the creation time for notes already in the trash.
        migrations.add(engine, "entry-dates", 2, R"(
            ALTER TABLE trashed_notes ADD COLUMN entry_at BIGINT NOT NULL DEFAULT 0;
            UPDATE trashed_notes SET entry_at = created_at;
        )");
    }
}

// A plain INSERT: a second row for the same user and id breaks the primary key and fails instead
// of overwriting the first. The caller must set `deleted_at_ms`, because its default of 0 lies far
// outside the keeping time and the note would count as expired at once.
void put_in_trash(db::Connection& connection, const std::string& user, const TrashedNote& trashed) {
    const StoredNote& note = trashed.note;
    connection
        .prepare(
            "INSERT INTO trashed_notes (user_id, id, title, content, plain_text, preview, entities, mood, version,"
            " created_at, updated_at, deleted_at, entry_at)"
            " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)")
        .bind(1, user)
        .bind(2, note.id)
        .bind(3, note.title)
        .bind(4, note.content)
        .bind(5, trashed.plain_text)
        .bind(6, note.preview)
        .bind(7, json_column_or_null(note.entities))
        .bind(8, json_column_or_null(note.mood))
        .bind(9, note.version)
        .bind(10, trashed.created_at_ms)
        .bind(11, note.updated_at_ms)
        .bind(12, trashed.deleted_at_ms)
        .bind(13, note.entry_at_ms)
        .run();
}

std::optional<TrashedNote> find_in_trash(db::Connection& connection, const std::string& user, const std::string& id,
                                         std::int64_t now_ms) {
    auto statement = connection.prepare(
        "SELECT id, title, preview, entities, mood, version, updated_at, deleted_at, entry_at, content, plain_text,"
        " created_at FROM trashed_notes WHERE user_id = ?1 AND id = ?2 AND deleted_at >= ?3");
    // A note kept too long is reported as missing even while its row exists. Thirty days are
    // 2,592,000,000 ms: a note deleted exactly that long ago is still found, one deleted a
    // millisecond earlier is not. expired_in_trash uses the strict opposite of this test, so no
    // row falls under both or neither.
    if (!statement.bind(1, user).bind(2, id).bind(3, now_ms - trash_keep_ms).step()) return std::nullopt;
    TrashedNote trashed = summary_from(statement);
    // These three columns follow the nine that summary_from reads.
    trashed.note.content = statement.text(9);
    trashed.plain_text = statement.text(10);
    trashed.created_at_ms = statement.integer(11);
    return trashed;
}

// Age plays no part here, so this serves restored and expired notes alike. When there is no such
// row, nothing happens.
void remove_from_trash(db::Connection& connection, const std::string& user, const std::string& id) {
    connection.prepare("DELETE FROM trashed_notes WHERE user_id = ?1 AND id = ?2").bind(1, user).bind(2, id).run();
}

TrashSummaries list_trash(db::Connection& connection, const std::string& user, const TrashRequest& request,
                          std::int64_t now_ms) {
    // Pages continue from a position, not from a row count, so notes added or removed between two
    // requests do not shift the next page. The pair is compared as a whole: after the cursor (500,
    // "b") come (500, "a") and then (499, "z"). The id settles the order of notes deleted in the
    // same millisecond.
    auto statement = connection.prepare(
        "SELECT id, title, preview, entities, mood, version, updated_at, deleted_at, entry_at FROM trashed_notes"
        " WHERE user_id = ?1 AND deleted_at >= ?2 AND (deleted_at, id) < (?3, ?4)"
        " ORDER BY deleted_at DESC, id DESC LIMIT ?5");
    const auto& cursor = request.cursor;
    statement.bind(1, user)
        .bind(2, now_ms - trash_keep_ms)
        .bind(3, cursor ? cursor->position_ms : std::numeric_limits<std::int64_t>::max())
        .bind(4, cursor ? cursor->note_id : std::string())
        .bind(5, request.limit + 1);
    TrashSummaries page;
    while (statement.step()) {
        TrashedNote trashed = summary_from(statement);
        page.notes.push_back({std::move(trashed.note), trashed.deleted_at_ms});
    }
    // With a limit of 20, a 21st row means there is more: it is dropped and the cursor names the
    // 20th. Naming the dropped row would lose it, since the query takes rows strictly after the
    // cursor. The limit must be at least 1, or back() would have no row to read.
    if (page.notes.size() > static_cast<std::size_t>(request.limit)) {
        page.notes.resize(static_cast<std::size_t>(request.limit));
        page.next = ListCursor{0, page.notes.back().deleted_at_ms, page.notes.back().note.id};
    }
    return page;
}

// Returns pairs because with an empty `user` the rows may belong to different users. It only
// reads; the rows stay in the table.
std::vector<std::pair<std::string, std::string>> expired_in_trash(db::Connection& connection, const std::string& user,
                                                                  std::int64_t now_ms) {
    auto statement =
        user.empty()
            ? connection.prepare("SELECT user_id, id FROM trashed_notes WHERE deleted_at < ?1")
            : connection.prepare("SELECT user_id, id FROM trashed_notes WHERE deleted_at < ?1 AND user_id = ?2");
    statement.bind(1, now_ms - trash_keep_ms);
    // The statement for everyone has no second parameter, so it is bound just for a single user.
    if (!user.empty()) statement.bind(2, user);
    std::vector<std::pair<std::string, std::string>> expired;
    while (statement.step()) expired.emplace_back(statement.text(0), statement.text(1));
    return expired;
}

// Takes no account of age: notes past their thirty days are included as long as their rows exist.
std::vector<std::string> ids_in_trash(db::Connection& connection, const std::string& user) {
    auto statement = connection.prepare("SELECT id FROM trashed_notes WHERE user_id = ?1");
    statement.bind(1, user);
    std::vector<std::string> ids;
    while (statement.step()) ids.push_back(statement.text(0));
    return ids;
}

}  // namespace kov::storage
