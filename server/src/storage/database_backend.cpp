/*
 * Keeps notes, catalogs and mood activities in SQL tables and pages through the note list in a
 * fixed order. A save checks the version, takes a time from the per-user clock, writes the note,
 * logs that time in note_saves, renews the note's activity rows and tells the observers, all in
 * one transaction. Listing relies on that log: a note saved after the listing began is placed by
 * its last logged save before then. The search and save statements come from prepare_search_page
 * and prepare_save, and the factory at the end picks the class by engine.
 */
#include "storage/database_backend.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "common/clock.hpp"
#include "db/database.hpp"
#include "storage/local_backend.hpp"
#include "storage/note_content.hpp"
#include "storage/note_events.hpp"
#include "storage/postgres_backend.hpp"
#include "storage/presets.hpp"
#include "text/words.hpp"

namespace kov::storage {

using nlohmann::json;

namespace {

// How long the order of a listing is remembered for its cursors.
constexpr std::int64_t snapshot_memory_ms = 24LL * 3600 * 1000;

// SQL NULL and text that does not parse both become JSON null, so one unreadable column does not
// make a whole page fail.
json parse_column(const std::optional<std::string>& text) {
    if (!text) return nullptr;
    json value = json::parse(*text, nullptr, false);
    return value.is_discarded() ? json(nullptr) : value;
}

// JSON null is stored as SQL NULL, not as the text "null".
std::optional<std::string> dump_or_null(const json& value) {
    if (value.is_null()) return std::nullopt;
    return value.dump();
}

// Columns: id, title, preview, entities, mood, version, updated_at, [position].
StoredNote summary_from(const db::Statement& row) {
    // Columns are read by index, so each SELECT passed here must keep this order. Column 7 is left
    // to the caller, which reads a position, the content or the plain text there.
    StoredNote note;
    note.id = row.text(0);
    note.title = row.text(1);
    note.preview = row.text(2);
    note.entities = parse_column(row.optional_text(3));
    note.mood = parse_column(row.optional_text(4));
    note.version = row.integer(5);
    note.updated_at_ms = row.integer(6);
    return note;
}

// The position is the save time that counts for the listing; it is older than the note's
// updated_at when the note was saved again after the snapshot.
struct Positioned {
    StoredNote note;
    std::int64_t position;
};

// The next save time for the user: now, but always later than the last one.
std::int64_t next_save_time(db::Connection& connection, const std::string& user) {
    // Save times of one user rise even when the system clock stands still or steps back: with 1000
    // stored and a clock at 990, the result is 1001. The new value is written on the caller's
    // connection, so it is committed together with the note.
    std::int64_t at = common::now_ms();
    {
        auto last = connection.prepare("SELECT last_ms FROM storage_clock WHERE user_id = ?1");
        if (last.bind(1, user).step()) at = std::max(at, last.integer(0) + 1);
    }
    connection
        .prepare(
            "INSERT INTO storage_clock (user_id, last_ms) VALUES (?1, ?2)"
            " ON CONFLICT (user_id) DO UPDATE SET last_ms = excluded.last_ms")
        .bind(1, user)
        .bind(2, at)
        .run();
    return at;
}

// A user without saves gives 0, which leaves the current time as the larger value in list_notes.
std::int64_t latest_save(db::Connection& connection, const std::string& user) {
    auto last = connection.prepare("SELECT last_ms FROM storage_clock WHERE user_id = ?1");
    return last.bind(1, user).step() ? last.integer(0) : 0;
}

// Rebuilds the note's rows from scratch, so activities dropped from the mood disappear; a null
// mood just clears them, which is how delete_note uses it. Call it inside the transaction that
// changes the note.
void replace_mood_activities(db::Connection& connection, const std::string& user, const std::string& id,
                             const json& mood) {
    connection.prepare("DELETE FROM note_mood_activities WHERE user_id = ?1 AND note_id = ?2")
        .bind(1, user)
        .bind(2, id)
        .run();
    if (!mood.is_object()) return;
    for (auto [member, kind] : {std::pair{"currentActivities", "current"}, std::pair{"plannedActivities", "planned"}}) {
        auto list = mood.find(member);
        if (list == mood.end() || !list->is_array()) continue;
        for (const json& activity : *list) {
            // The order of the tests matters: indexing a const JSON object by a missing key is
            // undefined, so contains comes before the lookup.
            if (!activity.is_object() || !activity.contains("label") || !activity["label"].is_string()) continue;
            // Usage counts and custom activities are matched through the same activity_key, so a
            // change to that function would part the stored rows from their labels.
            std::string key = activity_key(activity["label"].get_ref<const std::string&>());
            if (key.empty()) continue;
            connection
                .prepare(
                    "INSERT INTO note_mood_activities (user_id, note_id, kind, label_key)"
                    " VALUES (?1, ?2, ?3, ?4) ON CONFLICT DO NOTHING")
                .bind(1, user)
                .bind(2, id)
                .bind(3, kind)
                .bind(4, key)
                .run();
        }
    }
}

// These names are stored in the kind column; renaming one would hide the catalogs already saved
// under it.
const char* catalog_name(Catalog catalog) { return catalog == Catalog::entities ? "entities" : "categories"; }

}  // namespace

// A first page needs one query, a later page two: one for notes untouched since the snapshot and
// one for notes saved after it. Their rows are merged by position, cut to the limit, and the last
// one kept becomes the next cursor.
NotesPage DatabaseBackend::list_notes(const std::string& user, const ListRequest& request) {
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    std::string match = match_expression(request.search);
    std::int64_t snapshot_ms, after_position;
    std::string after_id;
    if (request.cursor) {
        snapshot_ms = request.cursor->snapshot_ms;
        after_position = request.cursor->position_ms;
        after_id = request.cursor->note_id;
    } else {
        // The save clock can run ahead of the system clock. If the last save got 1001 while the
        // system says 995, a snapshot of 995 would leave that note out of the listing.
        snapshot_ms = std::max(common::now_ms(), latest_save(*connection, user));
        // The largest possible time lets every note pass the position test, since the time alone
        // already decides the comparison.
        after_position = std::numeric_limits<std::int64_t>::max();
    }
    // One row beyond the limit shows whether another page follows, without a count query.
    const std::int64_t wanted = request.limit + 1;
    std::vector<Positioned> found;

    // Notes unchanged since the snapshot stand where their updatedAt puts them.
    {
        // Both forms share parameters 1 to 5, and the search form takes the match expression as
        // the sixth. The search statement must also return the columns in the order that
        // summary_from reads.
        auto statement = match.empty() ? connection->prepare(
                                             "SELECT id, title, preview, entities, mood, version, updated_at FROM notes"
                                             " WHERE user_id = ?1 AND updated_at <= ?2 AND (updated_at, id) < (?3, ?4)"
                                             " ORDER BY updated_at DESC, id DESC LIMIT ?5")
                                       : prepare_search_page(*connection, false);
        statement.bind(1, user).bind(2, snapshot_ms).bind(3, after_position).bind(4, after_id).bind(5, wanted);
        if (!match.empty()) statement.bind(6, match);
        while (statement.step()) {
            StoredNote note = summary_from(statement);
            std::int64_t position = note.updated_at_ms;
            found.push_back({std::move(note), position});
        }
    }
    // Notes saved since the snapshot stand where their last earlier save put them
    // (notes created since then were not in the listing).
    if (request.cursor) {
        // With a snapshot of 1000, a note saved at 400, 700 and 1200 gets position 700, and
        // appears on this page if the cursor stands after that point in the descending order. A
        // note first saved at 1200 has no earlier save, so its position is NULL and it is left
        // out.
        auto statement =
            match.empty()
                ? connection->prepare(
                      "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at,"
                      " (SELECT MAX(s.updated_at) FROM note_saves s WHERE s.user_id = n.user_id AND s.note_id = n.id"
                      " AND s.updated_at <= ?2) AS position FROM notes n WHERE n.user_id = ?1 AND n.updated_at > ?2)"
                      " AS moved WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
                      " ORDER BY position DESC, id DESC LIMIT ?5")
                : prepare_search_page(*connection, true);
        statement.bind(1, user).bind(2, snapshot_ms).bind(3, after_position).bind(4, after_id).bind(5, wanted);
        if (!match.empty()) statement.bind(6, match);
        while (statement.step()) {
            StoredNote note = summary_from(statement);
            std::int64_t position = statement.integer(7);
            found.push_back({std::move(note), position});
        }
        // Each query is sorted by itself, but their positions interleave. With a limit of 20 each
        // gives up to 21 rows, and the first 21 of the merged order are surely among those 42. The
        // order here must be that of the queries, because the cursor continues from it.
        std::sort(found.begin(), found.end(), [](const Positioned& a, const Positioned& b) {
            return a.position != b.position ? a.position > b.position : a.note.id > b.note.id;
        });
    }

    NotesPage page;
    bool has_more = found.size() > static_cast<std::size_t>(request.limit);
    if (has_more) found.resize(static_cast<std::size_t>(request.limit));
    // The cursor keeps the first page's snapshot and takes the position, not updated_at: for the
    // note moved from 700 to 1200 it must say 700, or the next page would go back to 1200 and
    // repeat notes. With a limit of 0 nothing is left after the cut, hence the empty check before
    // back(). This has to precede the loop that moves the notes out.
    if (has_more && !found.empty()) page.next = ListCursor{snapshot_ms, found.back().position, found.back().note.id};
    for (auto& entry : found) page.notes.push_back(std::move(entry.note));
    return page;
}

std::optional<StoredNote> DatabaseBackend::get_note(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    auto statement = connection->prepare(
        "SELECT id, title, preview, entities, mood, version, updated_at, content FROM notes"
        " WHERE user_id = ?1 AND id = ?2");
    if (!statement.bind(1, user).bind(2, id).step()) return std::nullopt;
    StoredNote note = summary_from(statement);
    note.content = statement.text(7);
    return note;
}

PutResult DatabaseBackend::put_note(const std::string& user, const std::string& id, const NoteInput& input) {
    // Parsing the content comes first, so no connection or transaction is held meanwhile.
    NoteContent content = read_note_content(input.content);
    auto connection = database_.acquire();
    db::Transaction transaction(*connection);

    std::optional<StoredNote> existing;
    std::string previous_text;
    {
        auto statement = connection->prepare(
            "SELECT id, title, preview, entities, mood, version, updated_at, plain_text FROM notes"
            " WHERE user_id = ?1 AND id = ?2");
        if (statement.bind(1, user).bind(2, id).step()) {
            existing = summary_from(statement);
            previous_text = statement.text(7);
        }
    }
    // No version means create, so an existing note is a conflict; a version without a note is
    // not_found. With version 4 stored, input 3 is a conflict and input 4 is saved as 5. The third
    // test may read `existing` because the first two have returned whenever it and the version do
    // not go together. A conflict returns the stored note without its content.
    if (!input.version && existing) return {PutResult::Outcome::conflict, *existing};
    if (input.version && !existing) return {PutResult::Outcome::not_found, {}};
    if (input.version && *input.version != existing->version) return {PutResult::Outcome::conflict, *existing};

    StoredNote saved;
    saved.id = id;
    saved.title = input.title;
    saved.content = input.content;
    saved.preview = content.preview;
    saved.entities = content.entities;
    saved.mood = content.mood;
    saved.version = existing ? existing->version + 1 : 1;
    // The time is taken after the version checks, so a refused save does not advance the user's
    // clock.
    saved.updated_at_ms = next_save_time(*connection, user);

    // The ten values are bound by number and must match the placeholders of the statement that
    // prepare_save returns.
    auto save = prepare_save(*connection, saved.title, content.plain_text);
    save.bind(1, user)
        .bind(2, id)
        .bind(3, saved.title)
        .bind(4, saved.content)
        .bind(5, content.plain_text)
        .bind(6, saved.preview)
        .bind(7, dump_or_null(saved.entities))
        .bind(8, dump_or_null(saved.mood))
        .bind(9, saved.version)
        .bind(10, saved.updated_at_ms)
        .run();
    // The current save is logged too, since it becomes the earlier position once the note is saved
    // again. The pruning that follows keeps the newest save at or before the 24-hour mark: with
    // saves at hours 1, 5 and 20 and a new one at hour 30, the mark is hour 6, so hour 1 goes but
    // hour 5 stays for a listing begun at hour 7. If no save is that old, MAX is NULL and nothing
    // is deleted.
    connection->prepare("INSERT INTO note_saves (user_id, note_id, updated_at) VALUES (?1, ?2, ?3)")
        .bind(1, user)
        .bind(2, id)
        .bind(3, saved.updated_at_ms)
        .run();
    // Keep of the older saves only what a listing of the last day may still ask for.
    connection
        ->prepare(
            "DELETE FROM note_saves WHERE user_id = ?1 AND note_id = ?2 AND updated_at <"
            " (SELECT MAX(updated_at) FROM note_saves WHERE user_id = ?1 AND note_id = ?2 AND updated_at <= ?3)")
        .bind(1, user)
        .bind(2, id)
        .bind(3, saved.updated_at_ms - snapshot_memory_ms)
        .run();
    replace_mood_activities(*connection, user, id, saved.mood);

    NoteChange change{user, id, saved.title, saved.content, content.plain_text, std::nullopt, saved.updated_at_ms};
    // The previous text stays absent for a new note, so an observer can tell a creation from an
    // edit of a note whose text was empty.
    if (existing) change.previous_text = previous_text;
    // Observers get the same connection before the commit, so what they write there is committed
    // with the note, and an exception from one of them keeps the commit from being reached.
    events_.saved(*connection, change);
    transaction.commit();
    return {PutResult::Outcome::saved, std::move(saved)};
}

bool DatabaseBackend::delete_note(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection);
    std::string previous_text;
    {
        auto statement = connection->prepare("SELECT plain_text FROM notes WHERE user_id = ?1 AND id = ?2");
        // The text is read before the row goes, because the observers need it; without a row the
        // method leaves with nothing changed.
        if (!statement.bind(1, user).bind(2, id).step()) return false;
        previous_text = statement.text(0);
    }
    connection->prepare("DELETE FROM notes WHERE user_id = ?1 AND id = ?2").bind(1, user).bind(2, id).run();
    // With its log gone, a note created again under this id counts as new and stays out of
    // listings begun before that.
    connection->prepare("DELETE FROM note_saves WHERE user_id = ?1 AND note_id = ?2").bind(1, user).bind(2, id).run();
    replace_mood_activities(*connection, user, id, nullptr);
    events_.deleted(*connection, NoteChange{user, id, {}, {}, {}, previous_text, common::now_ms()});
    transaction.commit();
    return true;
}

json DatabaseBackend::get_catalog(const std::string& user, Catalog catalog) {
    auto connection = database_.acquire();
    auto statement = connection->prepare("SELECT body FROM catalogs WHERE user_id = ?1 AND kind = ?2");
    if (statement.bind(1, user).bind(2, catalog_name(catalog)).step()) {
        json list = json::parse(statement.text(0), nullptr, false);
        // A stored empty list is returned as it is, so a user who removed every category does not
        // get the defaults back; those are for a missing row or a body that is not an array.
        if (list.is_array()) return list;
    }
    return catalog == Catalog::categories ? default_categories() : json::array();
}

void DatabaseBackend::put_catalog(const std::string& user, Catalog catalog, const json& list) {
    auto connection = database_.acquire();
    connection
        ->prepare(
            "INSERT INTO catalogs (user_id, kind, body) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id, kind) DO UPDATE SET body = excluded.body")
        .bind(1, user)
        .bind(2, catalog_name(catalog))
        .bind(3, list.dump())
        .run();
}

// Counts rows per kind and key in one query instead of one per activity. Pairs that no note uses
// are absent from the map, and the caller reads them as 0.
static std::map<std::pair<std::string, std::string>, std::int64_t> activity_usage(db::Connection& connection,
                                                                                  const std::string& user) {
    std::map<std::pair<std::string, std::string>, std::int64_t> usage;
    auto statement = connection.prepare(
        "SELECT kind, label_key, COUNT(*) FROM note_mood_activities WHERE user_id = ?1 GROUP BY kind, label_key");
    statement.bind(1, user);
    while (statement.step()) usage[{statement.text(0), statement.text(1)}] = statement.integer(2);
    return usage;
}

std::vector<MoodActivity> DatabaseBackend::mood_activities(const std::string& user) {
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    auto usage = activity_usage(*connection, user);
    auto count = [&usage](const std::string& kind, const std::string& label) {
        auto it = usage.find({kind, activity_key(label)});
        return it == usage.end() ? std::int64_t{0} : it->second;
    };
    std::vector<MoodActivity> activities;
    // Presets come first in their own order, then the user's activities by creation time, with the
    // key settling ties.
    for (const PresetActivity& preset : preset_activities()) {
        std::string label(preset.label), kind(preset.kind);
        activities.push_back({label, "preset", kind, count(kind, label)});
    }
    auto statement = connection->prepare(
        "SELECT label, kind FROM mood_activities WHERE user_id = ?1 ORDER BY created_at, label_key");
    statement.bind(1, user);
    while (statement.step()) {
        std::string label = statement.text(0), kind = statement.text(1);
        activities.push_back({label, "custom", kind, count(kind, label)});
    }
    return activities;
}

MoodActivity DatabaseBackend::add_mood_activity(const std::string& user, const std::string& label,
                                                const std::string& kind, bool& created) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection);
    std::string key = activity_key(label);
    std::string stored_label = label;
    {
        auto existing = connection->prepare(
            "SELECT label FROM mood_activities WHERE user_id = ?1 AND kind = ?2 AND label_key = ?3");
        // The search is by key, not by spelling: when a row is found, the label stored first is
        // returned instead of the one passed in, and text(0) is read only in that case.
        created = !existing.bind(1, user).bind(2, kind).bind(3, key).step();
        if (!created) stored_label = existing.text(0);
    }
    if (created) {
        connection
            ->prepare(
                "INSERT INTO mood_activities (user_id, kind, label_key, label, created_at)"
                " VALUES (?1, ?2, ?3, ?4, ?5)")
            .bind(1, user)
            .bind(2, kind)
            .bind(3, key)
            .bind(4, label)
            .bind(5, common::now_ms())
            .run();
    }
    // Even a newly created activity can have a count above 0, because notes record the activities
    // in their mood whether or not they are in this table.
    std::int64_t usage = 0;
    {
        auto statement = connection->prepare(
            "SELECT COUNT(*) FROM note_mood_activities WHERE user_id = ?1 AND kind = ?2 AND label_key = ?3");
        if (statement.bind(1, user).bind(2, kind).bind(3, key).step()) usage = statement.integer(0);
    }
    transaction.commit();
    return {stored_label, "custom", kind, usage};
}

// PostgreSQL gets its own class; another engine falls through to LocalBackend, so a new engine
// needs a branch here if its SQL differs.
std::unique_ptr<DatabaseBackend> make_database_backend(db::Database& database, const NoteEvents& events) {
    if (database.engine() == db::Engine::postgres) return std::make_unique<PostgresBackend>(database, events);
    return std::make_unique<LocalBackend>(database, events);
}

}  // namespace kov::storage
