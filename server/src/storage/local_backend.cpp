/*
 * Holds what note storage needs of SQLite: the schema steps and the statements that touch the FTS5
 * index. The index takes its columns from `notes` through `rid` and keeps no copy of the text, so
 * each write must reach it through the triggers with exact old and new values. A save goes through
 * `prepare_save` into the row and from there into the index; a search goes through
 * `match_expression`, whose result is what ?6 of `prepare_search_page` takes. The steps must have
 * run, and the `kov` tokenizer must be registered on the connection, before either statement is
 * used.
 */
#include "storage/local_backend.hpp"

#include <vector>

#include "db/database.hpp"
#include "storage/search_fields.hpp"
#include "text/words.hpp"

namespace kov::storage {

// The steps build on each other: "entry-dates" and "quick-find" both alter the `notes` table that
// "storage" creates, and "quick-find" replaces its index and triggers. A column added to the index
// has to appear in `notes`, in the virtual table and in all three triggers.
void LocalBackend::register_migrations(db::Migrations& migrations) {
    // `rid` is the rowid that ties a note to its index entry. The 'delete' commands must pass the
    // values that were indexed, since FTS5 uses them to find the terms to remove; other values
    // would leave the index inconsistent.
    migrations.add(db::Engine::sqlite, "storage", 1, R"(
        CREATE TABLE notes (
            rid INTEGER PRIMARY KEY,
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
            UNIQUE (user_id, id)
        );
        CREATE INDEX notes_by_recency ON notes (user_id, updated_at DESC, id DESC);
        CREATE VIRTUAL TABLE notes_fts USING fts5 (
            title, plain_text, content = 'notes', content_rowid = 'rid', tokenize = 'kov'
        );
        CREATE TRIGGER notes_fts_insert AFTER INSERT ON notes BEGIN
            INSERT INTO notes_fts (rowid, title, plain_text) VALUES (new.rid, new.title, new.plain_text);
        END;
        CREATE TRIGGER notes_fts_delete AFTER DELETE ON notes BEGIN
            INSERT INTO notes_fts (notes_fts, rowid, title, plain_text)
                VALUES ('delete', old.rid, old.title, old.plain_text);
        END;
        CREATE TRIGGER notes_fts_update AFTER UPDATE OF title, plain_text ON notes BEGIN
            INSERT INTO notes_fts (notes_fts, rowid, title, plain_text)
                VALUES ('delete', old.rid, old.title, old.plain_text);
            INSERT INTO notes_fts (rowid, title, plain_text) VALUES (new.rid, new.title, new.plain_text);
        END;
        CREATE TABLE note_saves (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            updated_at INTEGER NOT NULL,
            PRIMARY KEY (user_id, note_id, updated_at)
        ) WITHOUT ROWID;
        CREATE TABLE note_mood_activities (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            label_key TEXT NOT NULL,
            PRIMARY KEY (user_id, note_id, kind, label_key)
        ) WITHOUT ROWID;
        CREATE TABLE mood_activities (
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            label_key TEXT NOT NULL,
            label TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            PRIMARY KEY (user_id, kind, label_key)
        ) WITHOUT ROWID;
        CREATE TABLE catalogs (
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            body TEXT NOT NULL,
            PRIMARY KEY (user_id, kind)
        ) WITHOUT ROWID;
        CREATE TABLE storage_clock (
            user_id TEXT PRIMARY KEY,
            last_ms INTEGER NOT NULL
        );
    )");
    // Each note's entry date (its creation time until set), and the dates it
    // had as of each change, for listings by entry date begun earlier.
    migrations.add(db::Engine::sqlite, "entry-dates", 1, R"(
        ALTER TABLE notes ADD COLUMN entry_at INTEGER NOT NULL DEFAULT 0;
        UPDATE notes SET entry_at = created_at;
        CREATE INDEX notes_by_entry ON notes (user_id, entry_at DESC, id DESC);
        CREATE TABLE note_entry_dates (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            changed_at INTEGER NOT NULL,
            entry_at INTEGER NOT NULL,
            PRIMARY KEY (user_id, note_id, changed_at)
        ) WITHOUT ROWID;
        INSERT INTO note_entry_dates (user_id, note_id, changed_at, entry_at)
            SELECT user_id, id, created_at, entry_at FROM notes;
    )");
    // One row per user holds the whole list, so the version covers all the templates together, not
    // a single one.
    migrations.add(db::Engine::sqlite, "templates", 1, R"(
        CREATE TABLE note_templates (
            user_id TEXT PRIMARY KEY,
            body TEXT NOT NULL,
            version INTEGER NOT NULL
        );
    )");
    // Entity names searched with the text, and titles found by their beginning.
    migrations.add(db::Engine::sqlite, "quick-find", 1, [](db::Connection& connection) {
        // The triggers belong to `notes` and would outlive the dropped index, failing later writes
        // and clashing with the names created again below. The new columns are NOT NULL, so SQLite
        // demands a default for the rows already there.
        connection.execute_script(R"(
            DROP TRIGGER notes_fts_insert;
            DROP TRIGGER notes_fts_delete;
            DROP TRIGGER notes_fts_update;
            DROP TABLE notes_fts;
            ALTER TABLE notes ADD COLUMN entity_names TEXT NOT NULL DEFAULT '';
            ALTER TABLE notes ADD COLUMN title_key TEXT NOT NULL DEFAULT '';
        )");
        struct Row {
            std::int64_t rid;
            std::string title;
            std::optional<std::string> entities;
        };
        std::vector<Row> rows;
        {
            // All rows are read before the first update, and the block ends the statement's life,
            // so no SELECT is open on `notes` while its rows change.
            auto read = connection.prepare("SELECT rid, title, entities FROM notes");
            while (read.step()) rows.push_back({read.integer(0), read.text(1), read.optional_text(2)});
        }
        // Both values are computed by C++ functions, hence a loop and not one UPDATE. No index
        // triggers exist at this point; the rebuild below covers these rows.
        for (const Row& row : rows) {
            // With exceptions off, broken JSON gives a discarded value and `parse` does not throw;
            // a NULL column gives a JSON null.
            nlohmann::json entities =
                row.entities ? nlohmann::json::parse(*row.entities, nullptr, false) : nlohmann::json();
            // `version` and `updated_at` stay as they are, so the notes keep their place in
            // listings by recency.
            connection.prepare("UPDATE notes SET entity_names = ?2, title_key = ?3 WHERE rid = ?1")
                .bind(1, row.rid)
                .bind(2, entity_names(entities))
                .bind(3, title_key(row.title))
                .run();
        }
        // The triggers see only later changes, so the closing 'rebuild' indexes the existing rows,
        // and has to follow the loop that fills `entity_names`.
        connection.execute_script(R"(
            CREATE INDEX notes_by_title ON notes (user_id, title_key);
            CREATE VIRTUAL TABLE notes_fts USING fts5 (
                title, plain_text, entity_names, content = 'notes', content_rowid = 'rid', tokenize = 'kov'
            );
            CREATE TRIGGER notes_fts_insert AFTER INSERT ON notes BEGIN
                INSERT INTO notes_fts (rowid, title, plain_text, entity_names)
                    VALUES (new.rid, new.title, new.plain_text, new.entity_names);
            END;
            CREATE TRIGGER notes_fts_delete AFTER DELETE ON notes BEGIN
                INSERT INTO notes_fts (notes_fts, rowid, title, plain_text, entity_names)
                    VALUES ('delete', old.rid, old.title, old.plain_text, old.entity_names);
            END;
            CREATE TRIGGER notes_fts_update AFTER UPDATE OF title, plain_text, entity_names ON notes BEGIN
                INSERT INTO notes_fts (notes_fts, rowid, title, plain_text, entity_names)
                    VALUES ('delete', old.rid, old.title, old.plain_text, old.entity_names);
                INSERT INTO notes_fts (rowid, title, plain_text, entity_names)
                    VALUES (new.rid, new.title, new.plain_text, new.entity_names);
            END;
            INSERT INTO notes_fts (notes_fts) VALUES ('rebuild');
        )");
    });
}

// FTS5 takes each word quoted as a string (words hold only letters and
// digits), the last one as a prefix query.
std::string LocalBackend::match_expression(const std::string& search) const {
    std::string expression;
    // Quotes keep a word such as AND or NOT from acting as an operator, and the space between
    // strings means that all must match: `buy mil` becomes `"buy" "mil"*`.
    for (const std::string& word : text::words(search)) {
        if (!expression.empty()) expression.push_back(' ');
        expression += "\"" + word + "\"";
    }
    // The star stands outside the quotes, where FTS5 reads it as a prefix mark. Alone it would be
    // a syntax error, so an empty expression stays empty.
    if (!expression.empty()) expression.push_back('*');
    return expression;
}

// ?2 is the snapshot time, ?3 and ?4 the position and id to continue after, ?5 the page size. The
// two variants split the notes at `updated_at` = ?2, so none is in both. Moved notes are placed by
// their old position but matched by their current text.
db::Statement LocalBackend::prepare_search_page(db::Connection& connection, ListOrder order, bool moved) const {
    if (order == ListOrder::entry) {
        // A note not saved since the snapshot still has the entry date it had then, so the column
        // itself serves as the position.
        if (!moved) {
            return connection.prepare(
                "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
                " WHERE user_id = ?1 AND updated_at <= ?2 AND (entry_at, id) < (?3, ?4)"
                " AND rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?6)"
                " ORDER BY entry_at DESC, id DESC LIMIT ?5");
        }
        // The position is the last date set by the snapshot, not the largest, as a date can move
        // back. With date 70 set at time 10, 50 at time 20 and 90 at time 40, a snapshot at 30
        // gives 50. A note first saved after the snapshot has no such row, gets NULL and is left
        // out.
        return connection.prepare(
            "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at, n.entry_at,"
            " (SELECT h.entry_at FROM note_entry_dates h WHERE h.user_id = n.user_id AND h.note_id = n.id"
            " AND h.changed_at <= ?2 ORDER BY h.changed_at DESC LIMIT 1) AS position FROM notes n"
            " WHERE n.user_id = ?1 AND n.updated_at > ?2"
            " AND n.rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?6)) AS moved"
            " WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
            " ORDER BY position DESC, id DESC LIMIT ?5");
    }
    // The id breaks ties between equal times: after the cursor (80, b), a note (80, a) still
    // follows and (80, b) is not repeated.
    if (!moved) {
        return connection.prepare(
            "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
            " WHERE user_id = ?1 AND updated_at <= ?2 AND (updated_at, id) < (?3, ?4)"
            " AND rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?6)"
            " ORDER BY updated_at DESC, id DESC LIMIT ?5");
    }
    // Saves at 40, 80 and 120 with a snapshot at 100 give position 80, where the note stood when
    // the listing began. MAX over no rows is NULL, which drops notes created later.
    return connection.prepare(
        "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at, n.entry_at,"
        " (SELECT MAX(s.updated_at) FROM note_saves s WHERE s.user_id = n.user_id AND s.note_id = n.id"
        " AND s.updated_at <= ?2) AS position FROM notes n WHERE n.user_id = ?1 AND n.updated_at > ?2"
        " AND n.rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?6)) AS moved"
        " WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
        " ORDER BY position DESC, id DESC LIMIT ?5");
}

// The search index follows the table by its triggers.
db::Statement LocalBackend::prepare_save(db::Connection& connection, const std::string&, const std::string&,
                                         const std::string& entity_names) const {
    // ?10 fills both times on insert, but the update list omits `created_at`, so the first save's
    // time stays. Updating in place also keeps `rid`, and with it the link to the index entry.
    auto statement = connection.prepare(
        "INSERT INTO notes (user_id, id, title, content, plain_text, preview, entities, mood, version,"
        " created_at, updated_at, entry_at, title_key, entity_names)"
        " VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?10, ?11, ?12, ?13)"
        " ON CONFLICT (user_id, id) DO UPDATE SET title = excluded.title, content = excluded.content,"
        " plain_text = excluded.plain_text, preview = excluded.preview, entities = excluded.entities,"
        " mood = excluded.mood, version = excluded.version, updated_at = excluded.updated_at,"
        " entry_at = excluded.entry_at, title_key = excluded.title_key, entity_names = excluded.entity_names");
    // Only ?13 is bound here; ?1 to ?12 are left to the caller. The title and plain text go unused
    // because the triggers take them from the row.
    statement.bind(13, entity_names);
    return statement;
}

}  // namespace kov::storage
