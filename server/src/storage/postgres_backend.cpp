/*
 * Creates the PostgreSQL tables for notes and supplies the statements that need its text search.
 * Saved text and search input both pass through `text::words` before PostgreSQL sees them, and
 * both are stemmed by the `kov_search` configuration; a change to either side alone would make
 * stored notes unfindable until their `search` column is rebuilt. The page and save statements are
 * returned with most parameters unbound, so their `?N` numbers are a contract with the code that
 * binds and runs them.
 */
#include "storage/postgres_backend.hpp"

#include <vector>

#include "db/database.hpp"
#include "storage/search_fields.hpp"
#include "text/words.hpp"

namespace kov::storage {
namespace {

// The search column's source: the words of the title, the text and the
// entity names as our tokenizer splits and lower-cases them, one space apart
// (the dictionaries stem them).
std::string search_words(const std::string& title, const std::string& plain_text, const std::string& entity_names) {
    // The space is added before each word but the first, across parts too, so the last word of the
    // title cannot fuse with the first of the text: "Red Fox", "runs", "Ann" become "red fox runs
    // ann".
    std::string words;
    for (const std::string* part : {&title, &plain_text, &entity_names}) {
        for (const std::string& word : text::words(*part)) {
            if (!words.empty()) words.push_back(' ');
            words += word;
        }
    }
    return words;
}

}  // namespace

// The later modules alter or read the `notes` table that "storage" creates, so they depend on it
// having run. Ids that take part in ordering are COLLATE "C": they compare by bytes whatever the
// database's locale, which keeps the (time, id) page positions the same on every node.
void PostgresBackend::register_migrations(db::Migrations& migrations) {
    // Search: Russian and English Snowball stemming without stop words (every
    // word of a search counts), Latin words English, other letters Russian.
    migrations.add(db::Engine::postgres, "storage", 1, R"(
        CREATE TEXT SEARCH DICTIONARY kov_russian (TEMPLATE = snowball, Language = russian);
        CREATE TEXT SEARCH DICTIONARY kov_english (TEMPLATE = snowball, Language = english);
        CREATE TEXT SEARCH CONFIGURATION kov_search (COPY = simple);
        ALTER TEXT SEARCH CONFIGURATION kov_search
            ALTER MAPPING FOR asciiword, asciihword, hword_asciipart, numword, numhword, hword_numpart
            WITH kov_english;
        ALTER TEXT SEARCH CONFIGURATION kov_search ALTER MAPPING FOR word, hword, hword_part WITH kov_russian;
        CREATE TABLE notes (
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
            search TSVECTOR NOT NULL,
            PRIMARY KEY (user_id, id)
        );
        CREATE INDEX notes_by_recency ON notes (user_id, updated_at DESC, id DESC);
        -- Written at once on every save: a pending list would make each search read it whole.
        CREATE INDEX notes_search ON notes USING gin (search) WITH (fastupdate = off);
        CREATE TABLE note_saves (
            user_id TEXT NOT NULL,
            note_id TEXT COLLATE "C" NOT NULL,
            updated_at BIGINT NOT NULL,
            PRIMARY KEY (user_id, note_id, updated_at)
        );
        CREATE TABLE note_mood_activities (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            label_key TEXT NOT NULL,
            PRIMARY KEY (user_id, note_id, kind, label_key)
        );
        CREATE TABLE mood_activities (
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            label_key TEXT COLLATE "C" NOT NULL,
            label TEXT NOT NULL,
            created_at BIGINT NOT NULL,
            PRIMARY KEY (user_id, kind, label_key)
        );
        CREATE TABLE catalogs (
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            body TEXT NOT NULL,
            PRIMARY KEY (user_id, kind)
        );
        CREATE TABLE storage_clock (
            user_id TEXT PRIMARY KEY,
            last_ms BIGINT NOT NULL
        );
    )");
    // Each note's entry date (its creation time until set), and the dates it
    // had as of each change, for listings by entry date begun earlier.
    migrations.add(db::Engine::postgres, "entry-dates", 1, R"(
        ALTER TABLE notes ADD COLUMN entry_at BIGINT NOT NULL DEFAULT 0;
        UPDATE notes SET entry_at = created_at;
        CREATE INDEX notes_by_entry ON notes (user_id, entry_at DESC, id DESC);
        CREATE TABLE note_entry_dates (
            user_id TEXT NOT NULL,
            note_id TEXT COLLATE "C" NOT NULL,
            changed_at BIGINT NOT NULL,
            entry_at BIGINT NOT NULL,
            PRIMARY KEY (user_id, note_id, changed_at)
        );
        INSERT INTO note_entry_dates (user_id, note_id, changed_at, entry_at)
            SELECT user_id, id, created_at, entry_at FROM notes;
    )");
    // With `user_id` alone as the key, a user has one row, holding all templates in one body under
    // one version.
    migrations.add(db::Engine::postgres, "templates", 1, R"(
        CREATE TABLE note_templates (
            user_id TEXT PRIMARY KEY,
            body TEXT NOT NULL,
            version BIGINT NOT NULL
        );
    )");
    // Entity names searched with the text, and titles found by their beginning.
    migrations.add(db::Engine::postgres, "quick-find", 1, [](db::Connection& connection) {
        // The default is what lets a NOT NULL column be added to a table with rows; the loop below
        // then puts the real keys in. Byte order lets an index range answer a search by the
        // title's beginning.
        connection.execute_script("ALTER TABLE notes ADD COLUMN title_key TEXT COLLATE \"C\" NOT NULL DEFAULT ''");
        struct Row {
            std::string user, id, title, plain_text;
            std::optional<std::string> entities;
        };
        // All notes are held in memory so that the SELECT is finished before the first UPDATE of
        // the same table.
        std::vector<Row> rows;
        {
            auto read = connection.prepare("SELECT user_id, id, title, plain_text, entities FROM notes");
            while (read.step())
                rows.push_back({read.text(0), read.text(1), read.text(2), read.text(3), read.optional_text(4)});
        }
        for (const Row& row : rows) {
            // Parsing without exceptions gives a discarded value for malformed text instead of
            // throwing; a NULL column becomes JSON null.
            nlohmann::json entities =
                row.entities ? nlohmann::json::parse(*row.entities, nullptr, false) : nlohmann::json();
            connection
                .prepare(
                    "UPDATE notes SET title_key = ?3, search = to_tsvector('kov_search', ?4)"
                    " WHERE user_id = ?1 AND id = ?2")
                .bind(1, row.user)
                .bind(2, row.id)
                .bind(3, title_key(row.title))
                .bind(4, search_words(row.title, row.plain_text, entity_names(entities)))
                .run();
        }
        // Built after the loop, so the index is made once from the final keys and not maintained
        // through each UPDATE.
        connection.execute_script("CREATE INDEX notes_by_title ON notes (user_id, title_key)");
    });
}

// The text search's words joined by "&" (words hold only letters and
// digits), the last one as a prefix.
std::string PostgresBackend::match_expression(const std::string& search) const {
    // "Red fo" becomes "red & fo:*", which finds a note with "red" and "fox". The prefix is
    // stemmed as well, so a final "running" looks for words beginning with "run". Input without
    // any word gives an empty expression.
    std::string expression;
    for (const std::string& word : text::words(search)) {
        if (!expression.empty()) expression += " & ";
        expression += word;
    }
    if (!expression.empty()) expression += ":*";
    return expression;
}

// Keeps a listing steady while notes change: `?2` is the moment it began. With `moved` false the
// statement covers notes not updated since then, with `moved` true those updated later, placed
// where they stood at that moment; no note falls in both sets. Only positions are taken from the
// past, while the words are matched against the current text. Must run inside a transaction, since
// SET LOCAL has no effect outside one and ends with it.
db::Statement PostgresBackend::prepare_search_page(db::Connection& connection, ListOrder order, bool moved) const {
    // A plan made for the words searched: the search index is read for rare
    // words and the listing's order for common ones, where one plan for every
    // search would test each of the user's notes.
    connection.prepare("SET LOCAL plan_cache_mode = force_custom_plan").run();
    if (order == ListOrder::entry) {
        if (!moved) {
            return connection.prepare(
                "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
                " WHERE user_id = ?1 AND updated_at <= ?2 AND (entry_at, id) < (?3, ?4)"
                " AND search @@ to_tsquery('kov_search', ?6)"
                " ORDER BY entry_at DESC, id DESC LIMIT ?5");
        }
        // `position` is the entry date in force at `?2`. A note created at 100 with entry date 50
        // and redated to 500 at 300 has position 50 for a listing begun at 200. No row that early
        // means the note did not exist yet, and the NULL test drops it. The outer SELECT is needed
        // because WHERE cannot use an alias of its own select list.
        return connection.prepare(
            "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at, n.entry_at,"
            " (SELECT h.entry_at FROM note_entry_dates h WHERE h.user_id = n.user_id AND h.note_id = n.id"
            " AND h.changed_at <= ?2 ORDER BY h.changed_at DESC LIMIT 1) AS position FROM notes n"
            " WHERE n.user_id = ?1 AND n.updated_at > ?2 AND n.search @@ to_tsquery('kov_search', ?6)) AS moved"
            " WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
            " ORDER BY position DESC, id DESC LIMIT ?5");
    }
    // The strict pair comparison resumes right after the last row shown, with the id settling
    // equal times: after (700, "b") come (700, "a") and (650, "z"), but not (700, "c").
    if (!moved) {
        return connection.prepare(
            "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
            " WHERE user_id = ?1 AND updated_at <= ?2 AND (updated_at, id) < (?3, ?4)"
            " AND search @@ to_tsquery('kov_search', ?6)"
            " ORDER BY updated_at DESC, id DESC LIMIT ?5");
    }
    // Here the position is the last save up to `?2`: with saves at 100, 180 and 260, a listing
    // begun at 200 keeps the note at 180.
    return connection.prepare(
        "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at, n.entry_at,"
        " (SELECT MAX(s.updated_at) FROM note_saves s WHERE s.user_id = n.user_id AND s.note_id = n.id"
        " AND s.updated_at <= ?2) AS position FROM notes n WHERE n.user_id = ?1 AND n.updated_at > ?2"
        " AND n.search @@ to_tsquery('kov_search', ?6)) AS moved"
        " WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
        " ORDER BY position DESC, id DESC LIMIT ?5");
}

db::Statement PostgresBackend::prepare_save(db::Connection& connection, const std::string& title,
                                            const std::string& plain_text, const std::string& entity_names) const {
    // `?10` fills both times of a new note; on conflict `created_at` is absent from the SET list,
    // so the first creation time survives. `entry_at` is overwritten, so an unchanged entry date
    // must be bound again at `?11`.
    auto statement = connection.prepare(
        "INSERT INTO notes (user_id, id, title, content, plain_text, preview, entities, mood, version,"
        " created_at, updated_at, entry_at, title_key, search) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10,"
        " ?10, ?11, ?12, to_tsvector('kov_search', ?13))"
        " ON CONFLICT (user_id, id) DO UPDATE SET title = excluded.title, content = excluded.content,"
        " plain_text = excluded.plain_text, preview = excluded.preview, entities = excluded.entities,"
        " mood = excluded.mood, version = excluded.version, updated_at = excluded.updated_at,"
        " entry_at = excluded.entry_at, title_key = excluded.title_key, search = excluded.search");
    // The arguments serve only this parameter. The caller still binds `?1` to `?12`, title and
    // plain text among them, before running the statement.
    statement.bind(13, search_words(title, plain_text, entity_names));
    return statement;
}

}  // namespace kov::storage
