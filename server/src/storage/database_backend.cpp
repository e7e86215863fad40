/*
 * Keeps notes, their history and trash, catalogs, templates and mood activities in SQL tables. A
 * save runs in one write transaction: read_current finds the stored state, save_version derives
 * the new one from the content, store_row writes it with its side tables, and the events are told
 * before the commit. The save times come from a per-user clock that only grows; with it,
 * note_saves and note_entry_dates let list_notes place a note where it stood when the listing
 * began. Deleting moves a note to the trash, and purge later ends it together with its history.
 */
#include "storage/database_backend.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "common/clock.hpp"
#include "common/word_count.hpp"
#include "db/database.hpp"
#include "storage/local_backend.hpp"
#include "storage/note_content.hpp"
#include "storage/note_events.hpp"
#include "storage/postgres_backend.hpp"
#include "storage/presets.hpp"
#include "storage/revisions.hpp"
#include "storage/search_fields.hpp"
#include "storage/search_preview.hpp"
#include "storage/trash.hpp"
#include "storage/wire.hpp"
#include "text/words.hpp"

namespace kov::storage {

using nlohmann::json;

namespace {

// How long the order of a listing is remembered for its cursors.
constexpr std::int64_t snapshot_memory_ms = 24LL * 3600 * 1000;

// Columns: id, title, preview, entities, mood, version, updated_at, entry_at, [position].
StoredNote summary_from(const db::Statement& row) {
    StoredNote note;
    note.id = row.text(0);
    note.title = row.text(1);
    note.preview = row.text(2);
    // Entities and mood may be NULL in the row, hence the optional reads. Content is not among
    // these columns, so callers that need it select it as an extra column and set it themselves.
    note.entities = parse_json_column(row.optional_text(3));
    note.mood = parse_json_column(row.optional_text(4));
    note.version = row.integer(5);
    note.updated_at_ms = row.integer(6);
    note.entry_at_ms = row.integer(7);
    return note;
}

// A note with the time that places it in the listing. For a note saved since the snapshot this is
// an earlier time than its present one, so it can't be read back from the note itself.
struct Positioned {
    StoredNote note;
    std::int64_t position;
};

// The next save time for the user: now, but always later than the last one.
std::int64_t next_save_time(db::Connection& connection, const std::string& user) {
    // With the clock at 1000 and a last save at 1005, the result is 1006. Two saves of a user thus
    // never share a time, even if the clock steps back. The read and the write below belong
    // together, so callers hold the user's write transaction.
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

// Gives 0 for a user with no row in the clock table, which makes a first listing look for notes
// saved at or before 0.
std::int64_t latest_save(db::Connection& connection, const std::string& user) {
    auto last = connection.prepare("SELECT last_ms FROM storage_clock WHERE user_id = ?1");
    return last.bind(1, user).step() ? last.integer(0) : 0;
}

// Records the note's entry date as of a save, for listings by entry date that
// began before it, and keeps of the older records only what a listing of the
// last day may still ask for.
void remember_entry_date(db::Connection& connection, const std::string& user, const std::string& id,
                         std::int64_t saved_at_ms, std::int64_t entry_at_ms) {
    // The record is stamped with the save's time, not with the entry date: list_notes looks for
    // the latest record at or before its snapshot and takes the entry date from it.
    connection.prepare("INSERT INTO note_entry_dates (user_id, note_id, changed_at, entry_at) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, user)
        .bind(2, id)
        .bind(3, saved_at_ms)
        .bind(4, entry_at_ms)
        .run();
    // The newest record at or before the limit must stay, as it still answers for a snapshot taken
    // right after the limit. With records at hours 10, 20 and 50 and a save at hour 50, the limit
    // is hour 26: the record of hour 20 stays and that of hour 10 goes. With no record that old,
    // MAX is NULL and nothing is deleted.
    connection
        .prepare(
            "DELETE FROM note_entry_dates WHERE user_id = ?1 AND note_id = ?2 AND changed_at <"
            " (SELECT MAX(changed_at) FROM note_entry_dates WHERE user_id = ?1 AND note_id = ?2"
            " AND changed_at <= ?3)")
        .bind(1, user)
        .bind(2, id)
        .bind(3, saved_at_ms - snapshot_memory_ms)
        .run();
}

void replace_mood_activities(db::Connection& connection, const std::string& user, const std::string& id,
                             const json& mood) {
    // The note's rows are cleared first and then written anew from the mood, so labels dropped
    // from the note stop counting. A mood that is not an object, such as the null passed by
    // delete_note, just clears them.
    connection.prepare("DELETE FROM note_mood_activities WHERE user_id = ?1 AND note_id = ?2")
        .bind(1, user)
        .bind(2, id)
        .run();
    if (!mood.is_object()) return;
    for (auto [member, kind] : {std::pair{"currentActivities", "current"}, std::pair{"plannedActivities", "planned"}}) {
        auto list = mood.find(member);
        if (list == mood.end() || !list->is_array()) continue;
        for (const json& activity : *list) {
            // Entries without a text label are passed over, so an odd mood in the content doesn't
            // stop the note from being saved.
            if (!activity.is_object() || !activity.contains("label") || !activity["label"].is_string()) continue;
            // Rows hold the key, not the label as typed. The usage counts look activities up by
            // the same function, so both sides must keep using it.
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

// These words are stored in the `kind` column of catalogs; changing one would leave the rows
// already written unfound.
const char* catalog_name(Catalog catalog) { return catalog == Catalog::entities ? "entities" : "categories"; }

// Each found note's preview taken around the first found word of its text,
// with the found words marked.
void mark_previews(db::Connection& connection, const std::string& user, const std::string& search,
                   std::vector<StoredNote>& notes) {
    // The summaries carry no plain text, so it is read here note by note. A search without terms
    // leaves the previews as stored and `preview_marks` unset.
    const SearchTerms terms(search);
    if (terms.empty()) return;
    for (StoredNote& note : notes) {
        auto text = connection.prepare("SELECT plain_text FROM notes WHERE user_id = ?1 AND id = ?2");
        const std::string plain_text = text.bind(1, user).bind(2, note.id).step() ? text.text(0) : std::string();
        MarkedPreview marked = marked_preview(plain_text, note.preview, terms);
        note.preview = std::move(marked.text);
        note.preview_marks = std::move(marked.marks);
    }
}

}  // namespace

NotesPage DatabaseBackend::list_notes(const std::string& user, const ListRequest& request) {
    auto connection = database_.acquire();
    // The clock, both note queries and the texts for the previews are read in one snapshot.
    // Otherwise a save between them could show a note twice or leave it out.
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    // An empty expression means there is nothing to search for, and the plain listing queries are
    // used.
    std::string match = match_expression(request.search);
    const bool by_entry = request.order == ListOrder::entry;
    std::int64_t snapshot_ms, after_position;
    std::string after_id;
    if (request.cursor) {
        // Later pages keep the snapshot of the first one; taking a new one here would let notes
        // move between pages.
        snapshot_ms = request.cursor->snapshot_ms;
        after_position = request.cursor->position_ms;
        after_id = request.cursor->note_id;
    } else {
        // The last save this read sees: every save it does not see comes
        // later (saves of a user are serialised and their times only grow),
        // even one made in the same millisecond as this listing.
        snapshot_ms = latest_save(*connection, user);
        // With the largest position and an empty id, the "less than" condition below lets the
        // first page start at the newest note.
        after_position = std::numeric_limits<std::int64_t>::max();
    }
    // One note more than asked for tells whether another page exists: for a limit of 20, a 21st
    // row means yes, and it is not given out.
    const std::int64_t wanted = request.limit + 1;
    std::vector<Positioned> found;

    // Notes unchanged since the snapshot stand where their updatedAt (or entry
    // date) puts them.
    {
        // The pair comparison goes on strictly after the last note, also among equal times: after
        // (500, "m") comes (500, "k"), but not (500, "m") again. The statements number their first
        // five parameters alike, so one chain of binds serves them; a search adds the sixth.
        auto statement = !match.empty() ? prepare_search_page(*connection, request.order, false)
                         : by_entry
                             ? connection->prepare(
                                   "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
                                   " WHERE user_id = ?1 AND updated_at <= ?2 AND (entry_at, id) < (?3, ?4)"
                                   " ORDER BY entry_at DESC, id DESC LIMIT ?5")
                             : connection->prepare(
                                   "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
                                   " WHERE user_id = ?1 AND updated_at <= ?2 AND (updated_at, id) < (?3, ?4)"
                                   " ORDER BY updated_at DESC, id DESC LIMIT ?5");
        statement.bind(1, user).bind(2, snapshot_ms).bind(3, after_position).bind(4, after_id).bind(5, wanted);
        if (!match.empty()) statement.bind(6, match);
        while (statement.step()) {
            StoredNote note = summary_from(statement);
            std::int64_t position = by_entry ? note.entry_at_ms : note.updated_at_ms;
            found.push_back({std::move(note), position});
        }
    }
    // Notes saved since the snapshot stand where their last earlier save put
    // them (notes created since then were not in the listing).
    if (request.cursor) {
        // Suppose a note was saved at 100 and 300, and the listing began at 200. The query above
        // skips it because 300 is past the snapshot; this one finds it at position 100. A note
        // first saved at 250 has no record up to 200, so its position is NULL and it stays out. A
        // first page needs none of this, as its snapshot is the latest save it can see.
        auto statement =
            !match.empty() ? prepare_search_page(*connection, request.order, true)
            : by_entry
                ? connection->prepare(
                      "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at,"
                      " n.entry_at, (SELECT h.entry_at FROM note_entry_dates h WHERE h.user_id = n.user_id"
                      " AND h.note_id = n.id AND h.changed_at <= ?2 ORDER BY h.changed_at DESC LIMIT 1) AS position"
                      " FROM notes n WHERE n.user_id = ?1 AND n.updated_at > ?2) AS moved"
                      " WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
                      " ORDER BY position DESC, id DESC LIMIT ?5")
                : connection->prepare(
                      "SELECT * FROM (SELECT n.id, n.title, n.preview, n.entities, n.mood, n.version, n.updated_at,"
                      " n.entry_at, (SELECT MAX(s.updated_at) FROM note_saves s WHERE s.user_id = n.user_id"
                      " AND s.note_id = n.id AND s.updated_at <= ?2) AS position FROM notes n"
                      " WHERE n.user_id = ?1 AND n.updated_at > ?2) AS moved"
                      " WHERE position IS NOT NULL AND (position, id) < (?3, ?4)"
                      " ORDER BY position DESC, id DESC LIMIT ?5");
        statement.bind(1, user).bind(2, snapshot_ms).bind(3, after_position).bind(4, after_id).bind(5, wanted);
        if (!match.empty()) statement.bind(6, match);
        while (statement.step()) {
            StoredNote note = summary_from(statement);
            // Column 8 is the earlier position worked out by the query. The columns before it are
            // the present summary, so the listing shows the new title and preview at the old
            // place.
            std::int64_t position = statement.integer(8);
            found.push_back({std::move(note), position});
        }
        // Both queries give up to limit + 1 rows, so the first limit + 1 of the merged list are
        // the right ones. Ties go by id, descending, as in the queries; the cursor relies on that
        // order.
        std::sort(found.begin(), found.end(), [](const Positioned& a, const Positioned& b) {
            return a.position != b.position ? a.position > b.position : a.note.id > b.note.id;
        });
    }

    NotesPage page;
    bool has_more = found.size() > static_cast<std::size_t>(request.limit);
    if (has_more) found.resize(static_cast<std::size_t>(request.limit));
    // The cursor is taken after the cut and before the notes are moved out, so it names the last
    // note given out. It uses the listing position, not the note's present time. The check for an
    // empty list covers a limit of 0, where the cut leaves no last note.
    if (has_more && !found.empty())
        page.next = ListCursor{snapshot_ms, found.back().position, found.back().note.id, request.order};
    for (auto& entry : found) page.notes.push_back(std::move(entry.note));
    // Runs after the cut, so the text of the extra note isn't read.
    if (!match.empty()) mark_previews(*connection, user, request.search, page.notes);
    return page;
}

std::vector<std::vector<StoredNote>> DatabaseBackend::notes_entered_in(const std::string& user,
                                                                       const std::vector<TimeSpan>& spans) {
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    std::vector<std::vector<StoredNote>> found;
    // Each span gets its own list, in the order of `spans`, and an empty one when no note falls in
    // it. The end is exclusive: a note dated exactly at the boundary of two adjoining spans
    // appears in the later one only.
    for (const TimeSpan& span : spans) {
        auto statement = connection->prepare(
            "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
            " WHERE user_id = ?1 AND entry_at >= ?2 AND entry_at < ?3 ORDER BY entry_at DESC, id DESC");
        statement.bind(1, user).bind(2, span.from_ms).bind(3, span.until_ms);
        auto& notes = found.emplace_back();
        while (statement.step()) notes.push_back(summary_from(statement));
    }
    snapshot.commit();
    return found;
}

std::optional<std::int64_t> DatabaseBackend::earliest_entry(const std::string& user) {
    auto connection = database_.acquire();
    // Reading the first row in order lets a user without notes give no row at all; MIN would give
    // a row holding NULL instead.
    auto statement = connection->prepare("SELECT entry_at FROM notes WHERE user_id = ?1 ORDER BY entry_at, id LIMIT 1");
    if (!statement.bind(1, user).step()) return std::nullopt;
    return statement.integer(0);
}

std::vector<StoredNote> DatabaseBackend::notes_titled(const std::string& user, std::string_view prefix, int limit) {
    auto connection = database_.acquire();
    // The prefix goes through the same title_key that store_row applies to the title, so both
    // sides compare in one form. The condition is a range from the key up to its bound, which an
    // index on title_key can serve, rather than a pattern match.
    const std::string key = title_key(prefix);
    auto statement = connection->prepare(
        "SELECT id, title, preview, entities, mood, version, updated_at, entry_at FROM notes"
        " WHERE user_id = ?1 AND title_key >= ?2 AND title_key < ?3 ORDER BY updated_at DESC, id DESC LIMIT ?4");
    statement.bind(1, user).bind(2, key).bind(3, title_key_bound(key)).bind(4, limit);
    std::vector<StoredNote> notes;
    while (statement.step()) notes.push_back(summary_from(statement));
    return notes;
}

std::optional<StoredNote> DatabaseBackend::get_note(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    auto statement = connection->prepare(
        "SELECT id, title, preview, entities, mood, version, updated_at, entry_at, content FROM notes"
        " WHERE user_id = ?1 AND id = ?2");
    // The user is part of the condition, so the id of another user's note gives nothing, just like
    // an unknown id.
    if (!statement.bind(1, user).bind(2, id).step()) return std::nullopt;
    StoredNote note = summary_from(statement);
    note.content = statement.text(8);
    return note;
}

// The stored state a change starts from. Beside the note it holds what a summary lacks: the plain
// text, needed for the events, word counts and the trash, and the creation time, which
// `note.created_at_ms` doesn't carry here.
struct DatabaseBackend::CurrentNote {
    StoredNote note;  // with its content
    std::string plain_text;
    std::int64_t created_at_ms = 0;
};

// Callers that go on to write call this inside their write transaction, so the version they
// compare is still the stored one when they save.
std::optional<DatabaseBackend::CurrentNote> DatabaseBackend::read_current(db::Connection& connection,
                                                                          const std::string& user,
                                                                          const std::string& id) const {
    auto statement = connection.prepare(
        "SELECT id, title, preview, entities, mood, version, updated_at, entry_at, content, plain_text, created_at"
        " FROM notes WHERE user_id = ?1 AND id = ?2");
    if (!statement.bind(1, user).bind(2, id).step()) return std::nullopt;
    // Columns 9 and 10 fill the members after the note. The content is set separately, since
    // summary_from leaves it empty.
    CurrentNote current{summary_from(statement), statement.text(9), statement.integer(10)};
    current.note.content = statement.text(8);
    return current;
}

void DatabaseBackend::store_row(db::Connection& connection, const std::string& user, const StoredNote& note,
                                const std::string& plain_text) const {
    // Parameters 1 to 12 are bound in this order. The creation time is not among them, so put_note
    // and restore_from_trash set it with an UPDATE after this row exists.
    auto save = prepare_save(connection, note.title, plain_text, entity_names(note.entities));
    save.bind(1, user)
        .bind(2, note.id)
        .bind(3, note.title)
        .bind(4, note.content)
        .bind(5, plain_text)
        .bind(6, note.preview)
        .bind(7, json_column_or_null(note.entities))
        .bind(8, json_column_or_null(note.mood))
        .bind(9, note.version)
        .bind(10, note.updated_at_ms)
        .bind(11, note.entry_at_ms)
        .bind(12, title_key(note.title))
        .run();
    // Each save leaves its time here. When the note is saved again, list_notes finds in this table
    // where it stood for a listing that began earlier.
    connection.prepare("INSERT INTO note_saves (user_id, note_id, updated_at) VALUES (?1, ?2, ?3)")
        .bind(1, user)
        .bind(2, note.id)
        .bind(3, note.updated_at_ms)
        .run();
    // Keep of the older saves only what a listing of the last day may still ask for.
    connection
        .prepare(
            "DELETE FROM note_saves WHERE user_id = ?1 AND note_id = ?2 AND updated_at <"
            " (SELECT MAX(updated_at) FROM note_saves WHERE user_id = ?1 AND note_id = ?2 AND updated_at <= ?3)")
        .bind(1, user)
        .bind(2, note.id)
        .bind(3, note.updated_at_ms - snapshot_memory_ms)
        .run();
    // The activity rows mirror the mood just stored, and the usage counts read those rows, not the
    // JSON.
    replace_mood_activities(connection, user, note.id, note.mood);
}

// Makes the next version of a note, or version 1 when `current` is empty. It doesn't compare
// versions itself: put_note and restore_revision do so first, in the same write transaction.
StoredNote DatabaseBackend::save_version(db::Connection& connection, const std::string& user, const std::string& id,
                                         const std::optional<CurrentNote>& current, const std::string& title,
                                         const std::string& content, std::optional<std::int64_t> entry_at_ms) const {
    // Preview, entities, mood and plain text are derived from the content at every such save, so
    // they can't drift away from it.
    NoteContent read = read_note_content(content);
    StoredNote saved;
    saved.id = id;
    saved.title = title;
    saved.content = content;
    saved.preview = read.preview;
    saved.entities = read.entities;
    saved.mood = read.mood;
    saved.version = current ? current->note.version + 1 : 1;
    saved.updated_at_ms = next_save_time(connection, user);
    // A given entry date wins, then the note's present one; a new note without either takes its
    // save time.
    saved.entry_at_ms = entry_at_ms ? *entry_at_ms : current ? current->note.entry_at_ms : saved.updated_at_ms;
    store_row(connection, user, saved, read.plain_text);
    // A record is needed only when the date changes, because lookups take the latest one up to the
    // snapshot. A note created at 100 and saved at 200 with the same date is still answered for a
    // snapshot at 150 by the record of 100.
    if (!current || current->note.entry_at_ms != saved.entry_at_ms)
        remember_entry_date(connection, user, id, saved.updated_at_ms, saved.entry_at_ms);

    // A save that changes just the entry date raises the version but adds no state to the history.
    if (!current || current->note.title != title || current->note.content != content) {
        NoteState state{saved.version, title, content, static_cast<std::int64_t>(common::count_words(read.plain_text))};
        keep_saved_state(connection, user, id, state, saved.updated_at_ms);
    }
    NoteChange change{user, id, saved.title, saved.content, read.plain_text, std::nullopt, saved.updated_at_ms};
    // The previous text stays unset for a new note, which lets the receiver tell a creation from a
    // change. The event gets this connection before the commit, so what it writes there belongs to
    // the same transaction.
    if (current) change.previous_text = current->plain_text;
    events_.saved(connection, change);
    return saved;
}

// Ends a trashed note for good: its trash row, its history, then the notice. It opens no
// transaction and checks nothing, so the caller must have found the id in the trash.
void DatabaseBackend::purge(db::Connection& connection, const std::string& user, const std::string& id) const {
    remove_from_trash(connection, user, id);
    delete_revisions(connection, user, id);
    // No previous text goes along here; delete_note passes it when the note enters the trash.
    events_.deleted(connection, NoteChange{user, id, {}, {}, {}, std::nullopt, common::now_ms(), NoteCause::purged});
}

PutResult DatabaseBackend::put_note(const std::string& user, const std::string& id, const NoteInput& input) {
    auto connection = database_.acquire();
    // The transaction starts before the note is read, so that the version check and the save act
    // as one step. Otherwise two saves sent with version 4 could both pass the check, and one
    // would overwrite the other.
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);

    auto current = read_current(*connection, user, id);
    // Expired notes are purged before the lookup so that they no longer hold their ids. The trash
    // is checked before the version, so a trashed note gives `in_trash` whether or not the input
    // names a version.
    if (!current) {
        // A note of the trash keeps its id until it is restored or gone for good.
        for (const auto& [owner, expired] : expired_in_trash(*connection, user, common::now_ms()))
            purge(*connection, owner, expired);
        if (find_in_trash(*connection, user, id, common::now_ms())) return {PutResult::Outcome::in_trash, {}};
    }
    // Without a version the caller means to create, so an existing note is a conflict. With one,
    // the note must exist and match: version 6 sent against a stored 7 is a conflict, and the
    // stored note goes back for comparison.
    if (!input.version && current) return {PutResult::Outcome::conflict, current->note};
    if (input.version && !current) return {PutResult::Outcome::not_found, {}};
    if (input.version && *input.version != current->note.version) return {PutResult::Outcome::conflict, current->note};

    StoredNote saved = save_version(*connection, user, id, current, input.title, input.content, input.entry_at_ms);
    // The creation time of the input counts only when the note is created; for an existing note it
    // is ignored.
    if (!current && input.created_at_ms) {
        connection->prepare("UPDATE notes SET created_at = ?3 WHERE user_id = ?1 AND id = ?2")
            .bind(1, user)
            .bind(2, id)
            .bind(3, *input.created_at_ms)
            .run();
    }
    transaction.commit();
    return {PutResult::Outcome::saved, std::move(saved)};
}

void DatabaseBackend::each_note(const std::string& user, const std::function<void(const StoredNote&)>& visit) {
    // Pages of a few hundred notes, so that neither engine holds every note's
    // content at once (PostgreSQL hands over a statement's rows whole).
    constexpr int page_size = 200;
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    // Paging goes upward by creation time and id from the smallest possible pair, so notes with a
    // time before 1970 are included. The id separates notes created in the same millisecond at a
    // page boundary.
    std::int64_t after_created = std::numeric_limits<std::int64_t>::min();
    std::string after_id;
    for (;;) {
        std::vector<StoredNote> page;
        {
            auto statement = connection->prepare(
                "SELECT id, title, preview, entities, mood, version, updated_at, entry_at, content, created_at"
                " FROM notes WHERE user_id = ?1 AND (created_at, id) > (?2, ?3) ORDER BY created_at, id LIMIT ?4");
            statement.bind(1, user).bind(2, after_created).bind(3, after_id).bind(4, page_size);
            while (statement.step()) {
                StoredNote note = summary_from(statement);
                note.content = statement.text(8);
                note.created_at_ms = statement.integer(9);
                page.push_back(std::move(note));
            }
        }
        for (StoredNote& note : page) {
            // The history is read just before the visit, one note at a time, while the page
            // already holds the contents of up to 200 notes. The visitor runs inside the read
            // transaction, which stays open until the last note.
            note.revisions = all_revisions(*connection, user, note.id);
            visit(note);
            // Swapping with an empty vector releases the memory, which clear() need not do.
            // Without it, the histories of a whole page would pile up.
            std::vector<Revision>().swap(note.revisions);
        }
        // A page that isn't full is the last. With exactly 400 notes a third query returns no rows
        // and ends here, so the lines below always have a last note to read.
        if (page.size() < static_cast<std::size_t>(page_size)) return;
        after_created = page.back().created_at_ms;
        after_id = page.back().id;
    }
}

bool DatabaseBackend::delete_note(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    std::int64_t now = common::now_ms();
    for (const auto& [owner, expired] : expired_in_trash(*connection, user, now)) purge(*connection, owner, expired);
    auto current = read_current(*connection, user, id);
    if (!current) return false;
    // The trash gets the plain text and creation time too, so restore_from_trash can rebuild the
    // row without deriving them again. The revisions are left where they are: they wait for a
    // restore, or for purge.
    put_in_trash(*connection, user, {current->note, current->plain_text, current->created_at_ms, now});
    connection->prepare("DELETE FROM notes WHERE user_id = ?1 AND id = ?2").bind(1, user).bind(2, id).run();
    connection->prepare("DELETE FROM note_saves WHERE user_id = ?1 AND note_id = ?2").bind(1, user).bind(2, id).run();
    connection->prepare("DELETE FROM note_entry_dates WHERE user_id = ?1 AND note_id = ?2")
        .bind(1, user)
        .bind(2, id)
        .run();
    // A null mood clears the note's activity rows, so a note in the trash no longer adds to the
    // usage counts.
    replace_mood_activities(*connection, user, id, nullptr);
    // The text that goes away is passed as the previous one, with an empty new text; the cause
    // tells this move from a final purge.
    events_.deleted(*connection, NoteChange{user, id, {}, {}, {}, current->plain_text, now, NoteCause::trashed});
    transaction.commit();
    return true;
}

std::optional<RevisionsPage> DatabaseBackend::list_revisions(const std::string& user, const std::string& id, int limit,
                                                             const std::optional<RevisionCursor>& cursor) {
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    // Tells a missing note, which gives nothing, from one with an empty history. It also hides the
    // revisions of a trashed note, which are still stored under its id.
    auto exists = connection->prepare("SELECT 1 FROM notes WHERE user_id = ?1 AND id = ?2");
    if (!exists.bind(1, user).bind(2, id).step()) return std::nullopt;
    // The qualifier is needed: inside the class, the plain name would mean this method and not the
    // free function.
    return storage::list_revisions(*connection, user, id, limit, cursor);
}

std::optional<Revision> DatabaseBackend::get_revision(const std::string& user, const std::string& id,
                                                      std::int64_t revision) {
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    // Without this check a note in the trash would still give out its revisions, since they stay
    // stored until the purge.
    auto exists = connection->prepare("SELECT 1 FROM notes WHERE user_id = ?1 AND id = ?2");
    if (!exists.bind(1, user).bind(2, id).step()) return std::nullopt;
    return find_revision(*connection, user, id, revision);
}

RestoreResult DatabaseBackend::restore_revision(const std::string& user, const std::string& id, std::int64_t revision,
                                                std::int64_t version) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    // The note is checked first, then the revision, then the version, so a missing revision is
    // reported as such even when the caller's version is out of date.
    auto current = read_current(*connection, user, id);
    if (!current) return {RestoreResult::Outcome::note_not_found, {}};
    auto chosen = find_revision(*connection, user, id, revision);
    if (!chosen) return {RestoreResult::Outcome::revision_not_found, {}};
    if (version != current->note.version) return {RestoreResult::Outcome::conflict, current->note};

    // The present state is kept before it is replaced, because save_version records just the new
    // one. Restoring the text of version 2 over version 5 keeps the state of 5 and saves version 6
    // with the old text; 6, not 2, is then current.
    NoteState replaced{current->note.version, current->note.title, current->note.content,
                       static_cast<std::int64_t>(common::count_words(current->plain_text))};
    std::int64_t kept = keep_replaced_state(*connection, user, id, replaced, common::now_ms());
    // No entry date is passed, so the note keeps its present one; the restore brings back title
    // and content.
    StoredNote saved = save_version(*connection, user, id, current, chosen->title, chosen->content, std::nullopt);
    transaction.commit();
    return {RestoreResult::Outcome::restored, std::move(saved), kept};
}

std::optional<Revision> DatabaseBackend::keep_revision(const std::string& user, const std::string& id,
                                                       const std::string& title, const std::string& content,
                                                       std::string_view kind) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    auto current = read_current(*connection, user, id);
    if (!current) return std::nullopt;
    // The kept text carries the note's current version number, although it may differ from that
    // version's text. Its words are counted from the given content, not from the note.
    NoteState state{current->note.version, title, content,
                    static_cast<std::int64_t>(common::count_words(read_note_content(content).plain_text))};
    // The plain clock is enough here: the note isn't saved, so its save time and place in the
    // lists must not move.
    std::int64_t at = common::now_ms();
    std::int64_t kept = add_revision(*connection, user, id, state, kind, at);
    transaction.commit();
    return Revision{kept, state.version, title, at, std::string(kind), state.words, {}};
}

bool DatabaseBackend::replace_history(const std::string& user, const std::string& id,
                                      const std::vector<Revision>& revisions) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    if (!read_current(*connection, user, id)) return false;
    // The whole old history goes, including what was kept for the current version. The commit
    // comes after the last insertion, so readers don't see a partly replaced history.
    delete_revisions(*connection, user, id);
    for (const Revision& revision : revisions) {
        NoteState state{revision.version, revision.title, revision.content,
                        static_cast<std::int64_t>(common::count_words(read_note_content(revision.content).plain_text))};
        // Kind and time come from the given revision, while the word count was made anew from its
        // content.
        add_revision(*connection, user, id, state, revision.kind, revision.saved_at_ms);
    }
    transaction.commit();
    return true;
}

TrashSummaries DatabaseBackend::list_trash(const std::string& user, const TrashRequest& request) {
    auto connection = database_.acquire();
    db::Transaction snapshot(*connection, db::Transaction::Kind::read);
    // Reads only; expired notes are not purged on this path.
    return storage::list_trash(*connection, user, request, common::now_ms());
}

std::optional<StoredNote> DatabaseBackend::restore_from_trash(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    auto trashed = find_in_trash(*connection, user, id, common::now_ms());
    if (!trashed) return std::nullopt;
    // The trash row is removed in the same transaction that writes the note back, so the id isn't
    // seen in both places or in neither.
    remove_from_trash(*connection, user, id);
    StoredNote note = std::move(trashed->note);
    // Back at the top of the lists: its version is the one it had.
    note.updated_at_ms = next_save_time(*connection, user);
    // Calls store_row directly because save_version would raise the version and could add a
    // revision.
    store_row(*connection, user, note, trashed->plain_text);
    // save_version normally records the entry date, and delete_note removed the earlier records,
    // so a new one must be written here for later listings.
    remember_entry_date(*connection, user, id, note.updated_at_ms, note.entry_at_ms);
    // store_row doesn't write the creation time, so the original one is put back separately.
    connection->prepare("UPDATE notes SET created_at = ?3 WHERE user_id = ?1 AND id = ?2")
        .bind(1, user)
        .bind(2, id)
        .bind(3, trashed->created_at_ms)
        .run();
    // As for a new note, no previous text is passed: delete_note already reported the old text as
    // gone. The cause marks the difference.
    events_.saved(*connection, NoteChange{user, id, note.title, note.content, trashed->plain_text, std::nullopt,
                                          note.updated_at_ms, NoteCause::restored});
    transaction.commit();
    return note;
}

bool DatabaseBackend::delete_from_trash(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    // The check matters beyond the result: purge deletes revisions by id alone, so calling it for
    // a note outside the trash would erase the history of a live note.
    if (!find_in_trash(*connection, user, id, common::now_ms())) return false;
    purge(*connection, user, id);
    transaction.commit();
    return true;
}

void DatabaseBackend::empty_trash(const std::string& user) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    // Notes go one by one through purge instead of by a single DELETE, so that their histories are
    // removed and the events hear of each.
    for (const std::string& id : ids_in_trash(*connection, user)) purge(*connection, user, id);
    transaction.commit();
}

void DatabaseBackend::purge_trash(const std::string& user) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    // The owner comes from each entry, not from `user`, which may be empty to mean everyone.
    for (const auto& [owner, id] : expired_in_trash(*connection, user, common::now_ms())) purge(*connection, owner, id);
    transaction.commit();
}

json DatabaseBackend::get_catalog(const std::string& user, Catalog catalog) {
    auto connection = database_.acquire();
    auto statement = connection->prepare("SELECT body FROM catalogs WHERE user_id = ?1 AND kind = ?2");
    if (statement.bind(1, user).bind(2, catalog_name(catalog)).step()) {
        // Parsing without exceptions gives a discarded value for a broken body. That is not a
        // list, so the caller gets the defaults, as with a missing row.
        json list = json::parse(statement.text(0), nullptr, false);
        if (list.is_array()) return list;
    }
    return catalog == Catalog::categories ? default_categories() : json::array();
}

void DatabaseBackend::put_catalog(const std::string& user, Catalog catalog, const json& list) {
    auto connection = database_.acquire();
    // The last write wins: unlike the templates, a catalog has no version to compare.
    connection
        ->prepare(
            "INSERT INTO catalogs (user_id, kind, body) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id, kind) DO UPDATE SET body = excluded.body")
        .bind(1, user)
        .bind(2, catalog_name(catalog))
        .bind(3, list.dump())
        .run();
}

TemplateList DatabaseBackend::get_templates(const std::string& user) {
    auto connection = database_.acquire();
    auto statement = connection->prepare("SELECT body, version FROM note_templates WHERE user_id = ?1");
    TemplateList list;
    if (statement.bind(1, user).step()) {
        json body = json::parse(statement.text(0), nullptr, false);
        // If the stored body is not a list, the templates stay empty but the version is still
        // taken, so put_templates called with that version can replace the row.
        if (body.is_array()) list.templates = std::move(body);
        list.version = statement.integer(1);
    }
    return list;
}

TemplatesPut DatabaseBackend::put_templates(const std::string& user, const json& templates,
                                            std::int64_t expected_version) {
    auto connection = database_.acquire();
    // Reading the version and writing the next one happen in one write transaction, so two writers
    // can't both succeed from the same version.
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    TemplatesPut result;
    {
        auto statement = connection->prepare("SELECT body, version FROM note_templates WHERE user_id = ?1");
        if (statement.bind(1, user).step()) {
            json body = json::parse(statement.text(0), nullptr, false);
            if (body.is_array()) result.current.templates = std::move(body);
            result.current.version = statement.integer(1);
        }
    }
    // A user without a row counts as version 0: the first write must expect 0 and stores 1. On a
    // mismatch the stored list and its version go back with `saved` false, and nothing is written.
    if (result.current.version != expected_version) return result;
    result.current = {templates, expected_version + 1};
    connection
        ->prepare(
            "INSERT INTO note_templates (user_id, body, version) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id) DO UPDATE SET body = excluded.body, version = excluded.version")
        .bind(1, user)
        .bind(2, templates.dump())
        .bind(3, result.current.version)
        .run();
    transaction.commit();
    result.saved = true;
    return result;
}

// Counts the notes' activities in one grouped query, by kind and key. Activities that no note
// names have no entry, so callers must read a missing one as 0.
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
    // The label is reduced to its key before the lookup, since the counts are stored by key.
    auto count = [&usage](const std::string& kind, const std::string& label) {
        auto it = usage.find({kind, activity_key(label)});
        return it == usage.end() ? std::int64_t{0} : it->second;
    };
    std::vector<MoodActivity> activities;
    for (const PresetActivity& preset : preset_activities()) {
        std::string label(preset.label), kind(preset.kind);
        activities.push_back({label, "preset", kind, count(kind, label)});
    }
    // Custom activities follow the presets, oldest first; the key settles the order of those
    // created at the same time.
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
    db::Transaction transaction(*connection, db::Transaction::Kind::write, user);
    // Sameness is judged by kind and key. When a label leads to an existing key, the label stored
    // first is returned and the new spelling is dropped.
    std::string key = activity_key(label);
    std::string stored_label = label;
    {
        auto existing = connection->prepare(
            "SELECT label FROM mood_activities WHERE user_id = ?1 AND kind = ?2 AND label_key = ?3");
        created = !existing.bind(1, user).bind(2, kind).bind(3, key).step();
        // The label is read inside the block, while the statement still stands on its row.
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
    // A new activity may already have uses: replace_mood_activities records the labels found in
    // notes without asking whether such an activity was added.
    std::int64_t usage = 0;
    {
        auto statement = connection->prepare(
            "SELECT COUNT(*) FROM note_mood_activities WHERE user_id = ?1 AND kind = ?2 AND label_key = ?3");
        if (statement.bind(1, user).bind(2, kind).bind(3, key).step()) usage = statement.integer(0);
    }
    transaction.commit();
    return {stored_label, "custom", kind, usage};
}

// The engine of the database decides the class; one other than PostgreSQL gets LocalBackend.
// Callers hold the common base and need not know which.
std::unique_ptr<DatabaseBackend> make_database_backend(db::Database& database, const NoteEvents& events) {
    if (database.engine() == db::Engine::postgres) return std::make_unique<PostgresBackend>(database, events);
    return std::make_unique<LocalBackend>(database, events);
}

}  // namespace kov::storage
