/*
 * Keeps the writing log and the mood records current as notes change, and reads them back for
 * reports and streaks. Log entries are packed into one record per user and UTC day, sorted by
 * time, and a save rewrites the whole record. Entries name notes by small per-user numbers from
 * writing_notes, and writing_note_days lists the days on which a number occurs, so that a purge
 * finds its entries. Instants become local days only when they are counted, so the report readers
 * fetch some extra UTC days on both sides and leave the exact cut to build_report.
 */
#include "stats/writing_log.hpp"

#include <algorithm>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <tuple>

#include "db/database.hpp"
#include "stats/mood_record.hpp"
#include "stats/report_zone.hpp"
#include "stats/streak_milestones.hpp"

namespace kov::stats {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// Fifteen minutes, the step to which log_writing rounds an entry's time down.
constexpr std::int64_t kQuarterMs = 900'000;
// An entry in a day's record: milliseconds into the UTC day, the note's
// number and the words, each four bytes, little-endian.
constexpr std::size_t kEntryBytes = 12;
// How many UTC days beyond a local day its entries may lie (no zone is
// further than 26 hours from UTC).
constexpr std::int64_t kZoneMarginDays = 2;
// How far back a streak is followed.
constexpr std::int64_t kLongestStreakDays = 400;

// Rounds down for instants before 1970 as well: -1 becomes (-1 - 86399999) / 86400000 = -1, where
// plain division would give day 0.
std::int64_t utc_day_of(std::int64_t at_ms) { return (at_ms >= 0 ? at_ms : at_ms - kDayMs + 1) / kDayMs; }
// Days since 1970-01-01, the same numbering as utc_day_of, so that period days can be compared
// with the `day` column.
std::int64_t day_number(common::Day day) { return day.time_since_epoch().count(); }

// Writes the lowest byte first whatever the machine's byte order: 258 becomes the bytes 2, 1, 0,
// 0. get_u32 must mirror this, since stored records depend on it.
void put_u32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
}

// Four bytes from `at` must lie within `bytes`; the callers check this by whole entries. The cast
// to unsigned char keeps bytes above 127 from being sign-extended and spilling ones into the
// higher bytes.
std::uint32_t get_u32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

// Appends the entries of one UTC day's record to `rows`, in their order.
void decode_day(std::int64_t day, std::string_view record, std::vector<WritingLogRow>& rows) {
    // The bound reads whole entries only, so leftover bytes at the end of a record are ignored.
    // Adding the day's start turns the stored offset back into a full instant.
    for (std::size_t at = 0; at + kEntryBytes <= record.size(); at += kEntryBytes)
        rows.push_back({day * kDayMs + get_u32(record, at), get_u32(record, at + 4), get_u32(record, at + 8)});
}

// Calls `visit(day, record)` for the user's day records from `first` to `last`
// (UTC day numbers), oldest first or newest first.
template <class Visit>
void for_each_day(db::Connection& connection, const std::string& user_id, std::int64_t first, std::int64_t last,
                  bool newest_first, Visit visit) {
    // Both ends are included, and days without a record get no visit. The visitors in these
    // functions decode or copy the bytes before they return, so none of them holds on to a view
    // while the statement steps on.
    auto statement = connection.prepare(
        newest_first ? "SELECT day, entries FROM writing_days WHERE user_id = ?1 AND day BETWEEN ?2 AND ?3"
                       " ORDER BY day DESC"
                     : "SELECT day, entries FROM writing_days WHERE user_id = ?1 AND day BETWEEN ?2 AND ?3"
                       " ORDER BY day");
    statement.bind(1, user_id).bind(2, first).bind(3, last);
    while (statement.step()) visit(statement.integer(0), statement.blob(1));
}

// Replaces the whole record of the day, so callers must pass the old entries along with the new
// one.
void write_day(db::Connection& connection, const std::string& user_id, std::int64_t day, std::string_view record) {
    connection
        .prepare(
            "INSERT INTO writing_days (user_id, day, entries) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id, day) DO UPDATE SET entries = excluded.entries")
        .bind(1, user_id)
        .bind(2, day)
        .bind_blob(3, record)
        .run();
}

// The note's number in the user's log, given on its first entry.
std::uint32_t note_number(db::Connection& connection, const std::string& user_id, const std::string& note_id) {
    {
        // The inner block ends this statement before the insert below runs on the same connection;
        // the count has its own block for the same reason.
        auto known = connection.prepare("SELECT number FROM writing_notes WHERE user_id = ?1 AND note_id = ?2");
        if (known.bind(1, user_id).bind(2, note_id).step()) return static_cast<std::uint32_t>(known.integer(0));
    }
    std::int64_t next = 0;
    {
        // The count of known notes is the next free number: 0 for the first note, 1 for the
        // second. This holds because rows stay in writing_notes even after a purge. If the first
        // of three were removed, the count would be 2, a number already taken, and two notes would
        // share entries.
        auto count = connection.prepare("SELECT COUNT(*) FROM writing_notes WHERE user_id = ?1");
        if (count.bind(1, user_id).step()) next = count.integer(0);
    }
    connection.prepare("INSERT INTO writing_notes (user_id, note_id, number) VALUES (?1, ?2, ?3)")
        .bind(1, user_id)
        .bind(2, note_id)
        .bind(3, next)
        .run();
    return static_cast<std::uint32_t>(next);
}

// Builds one entry in the layout decode_day reads. An offset into a day stays below 86,400,000 and
// so fits in four bytes; the words are clamped, as a negative or larger count would otherwise
// wrap.
std::string entry_bytes(std::int64_t ms_into_day, std::uint32_t note, std::int64_t words) {
    std::string bytes;
    put_u32(bytes, static_cast<std::uint32_t>(ms_into_day));
    put_u32(bytes, note);
    put_u32(bytes, static_cast<std::uint32_t>(std::clamp<std::int64_t>(words, 0, UINT32_MAX)));
    return bytes;
}

// The day's record with an entry added in its place by time, or its words
// added to the entry of the same note at the same time.
std::string with_entry(std::string_view record, std::int64_t ms_into_day, std::uint32_t note, std::int64_t words) {
    // Leaves out an incomplete entry at the end, so that new entries start on a multiple of
    // kEntryBytes.
    std::size_t end = record.size() - record.size() % kEntryBytes;
    // Walks back from the end over later entries, which is short for the usual save at the current
    // time. With entries at 0, 15 and 45 minutes and a new one for 30, `at` goes from 36 to 24,
    // and the entry goes in before the last one.
    std::size_t at = end;
    while (at >= kEntryBytes && get_u32(record, at - kEntryBytes) > ms_into_day) at -= kEntryBytes;
    // Entries with the same time are neighbours just before `at`, one per note, so the scan stops
    // at the first earlier time.
    for (std::size_t same = at; same >= kEntryBytes && get_u32(record, same - kEntryBytes) == ms_into_day;
         same -= kEntryBytes) {
        if (get_u32(record, same - kEntryBytes + 4) != note) continue;
        std::string updated(record.substr(0, end));
        // The sum is made in 64 bits so that two large counts don't wrap; entry_bytes then limits
        // it to four bytes. A negative gain adds nothing.
        std::int64_t total = std::int64_t{get_u32(record, same - kEntryBytes + 8)} + std::max<std::int64_t>(0, words);
        updated.replace(same - kEntryBytes, kEntryBytes, entry_bytes(ms_into_day, note, total));
        return updated;
    }
    // No entry of this note at this time exists, so the new one goes after the equal times and
    // before the later ones, which keeps the record sorted.
    std::string updated(record.substr(0, at));
    updated += entry_bytes(ms_into_day, note, words);
    updated += record.substr(at, end - at);
    return updated;
}

// The day's record without the entries of one note.
std::string without_note(std::string_view record, std::uint32_t note) {
    // The other entries keep their order. An empty result means that the note was the only writer
    // of that day, and on_note_deleted then removes the row.
    std::string kept;
    for (std::size_t at = 0; at + kEntryBytes <= record.size(); at += kEntryBytes)
        if (get_u32(record, at + 4) != note) kept += record.substr(at, kEntryBytes);
    return kept;
}

// Remembers that a note wrote on a UTC day, so that its deletion finds its entries.
void remember_note_day(db::Connection& connection, const std::string& user_id, std::uint32_t note, std::int64_t day) {
    // A note is saved many times a day, so a pair that is already there is left as it is.
    connection
        .prepare(
            "INSERT INTO writing_note_days (user_id, number, day) VALUES (?1, ?2, ?3)"
            " ON CONFLICT (user_id, number, day) DO NOTHING")
        .bind(1, user_id)
        .bind(2, static_cast<std::int64_t>(note))
        .bind(3, day)
        .run();
}

// The last condition skips the write when the flag already has this value. A note that has no
// number yet matches no row, and nothing is changed.
void set_gone(db::Connection& connection, const std::string& user_id, const std::string& note_id, bool gone) {
    connection.prepare("UPDATE writing_notes SET gone = ?3 WHERE user_id = ?1 AND note_id = ?2 AND gone <> ?3")
        .bind(1, user_id)
        .bind(2, note_id)
        .bind(3, gone ? 1 : 0)
        .run();
}

// Version 1 of the per-day aggregates: the days each note wrote on, from the
// day records kept so far.
void index_note_days(db::Connection& connection) {
    // The pairs are collected first and written once the reading statement is closed, so the scan
    // isn't mixed with inserts on the same connection. A note with several entries in a day
    // appears several times, which remember_note_day absorbs.
    std::vector<std::tuple<std::string, std::uint32_t, std::int64_t>> found;
    {
        auto days = connection.prepare("SELECT user_id, day, entries FROM writing_days");
        std::vector<WritingLogRow> rows;
        while (days.step()) {
            rows.clear();
            decode_day(days.integer(1), days.blob(2), rows);
            for (const auto& row : rows) found.emplace_back(days.text(0), row.note, days.integer(1));
        }
    }
    for (const auto& [user_id, note, day] : found) remember_note_day(connection, user_id, note, day);
}

std::vector<std::string> labels_from_json(const std::string& text) {
    // With exceptions turned off, text that doesn't parse gives a discarded value, which is not an
    // array, so the result is an empty list and the report is still built.
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string> labels;
    if (!parsed.is_array()) return labels;
    for (const auto& item : parsed) {
        if (item.is_string()) labels.push_back(item.get<std::string>());
    }
    return labels;
}

// Version 2: the log keeps each entry's instant (in one record per user and
// UTC day, read whole by a report) and moods keep theirs, so that any time
// zone can count them; the UTC hours logged before become entries at the
// middle of their hour.
void keep_instants(db::Connection& connection) {
    // The new tables must exist before the copy below, which writes through note_number and
    // write_day. Old moods knew only their day and are placed at its noon in UTC (43,200,000 ms).
    // The index goes before the column it uses, because SQLite won't drop an indexed column.
    connection.execute_script(R"sql(
        CREATE TABLE writing_days (
            user_id TEXT NOT NULL,
            day INTEGER NOT NULL,
            entries BLOB NOT NULL,
            PRIMARY KEY (user_id, day)
        );
        CREATE TABLE writing_notes (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            number INTEGER NOT NULL,
            PRIMARY KEY (user_id, note_id)
        ) WITHOUT ROWID;
        ALTER TABLE mood_records ADD COLUMN at_ms INTEGER NOT NULL DEFAULT 0;
        UPDATE mood_records SET at_ms = day * 86400000 + 43200000;
        DROP INDEX mood_records_by_day;
        ALTER TABLE mood_records DROP COLUMN day;
        CREATE INDEX mood_records_by_time ON mood_records (user_id, at_ms);
        CREATE TABLE stats_report_zones (
            user_id TEXT PRIMARY KEY,
            zone TEXT NOT NULL
        );
    )sql");
    // Collects each user's day in memory and writes it once, instead of rewriting the record for
    // each old row.
    std::map<std::pair<std::string, std::int64_t>, std::string> records;
    {
        // Sorting by hour within the day puts the appended entries in time order, which with_entry
        // relies on later.
        auto old = connection.prepare(
            "SELECT user_id, day, hour, note_id, words FROM writing_log ORDER BY user_id, day, hour, note_id");
        while (old.step()) {
            std::string user_id = old.text(0);
            auto number = note_number(connection, user_id, old.text(3));
            // Hour 13 becomes 13 * 3,600,000 + 1,800,000 = 48,600,000 ms, which is 13:30.
            records[{user_id, old.integer(1)}] +=
                entry_bytes(old.integer(2) * 3'600'000 + 1'800'000, number, old.integer(4));
        }
    }
    for (const auto& [key, record] : records) write_day(connection, key.first, key.second, record);
    // Only after all records are written is the old table dropped.
    connection.execute_script("DROP TABLE writing_log;");
}

}  // namespace

// SQLite gets the old hourly tables and then converts them, while Postgres starts directly with
// the converted layout. Both then add the `gone` flag and the note days, which alter and read the
// tables of the `stats` steps and therefore have to come after them.
void add_stats_migrations(db::Migrations& migrations) {
    migrations.add(db::Engine::sqlite, "stats", 1, R"sql(
        CREATE TABLE writing_log (
            user_id TEXT NOT NULL,
            day INTEGER NOT NULL,
            hour INTEGER NOT NULL CHECK (hour BETWEEN 0 AND 23),
            note_id TEXT NOT NULL,
            words INTEGER NOT NULL CHECK (words >= 0),
            PRIMARY KEY (user_id, day, hour, note_id)
        ) WITHOUT ROWID;
        CREATE TABLE mood_records (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            day INTEGER NOT NULL,
            value INTEGER NOT NULL,
            label TEXT NOT NULL,
            current_activities TEXT NOT NULL,
            planned_activities TEXT NOT NULL,
            PRIMARY KEY (user_id, note_id)
        );
        CREATE INDEX mood_records_by_day ON mood_records (user_id, day);
    )sql");
    migrations.add(db::Engine::sqlite, "stats", 2, db::Migrations::Step(keep_instants));
    migrations.add(db::Engine::postgres, "stats", 1, R"sql(
        CREATE TABLE writing_days (
            user_id TEXT NOT NULL,
            day BIGINT NOT NULL,
            entries BYTEA NOT NULL,
            PRIMARY KEY (user_id, day)
        );
        CREATE TABLE writing_notes (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            number BIGINT NOT NULL,
            PRIMARY KEY (user_id, note_id)
        );
        CREATE TABLE mood_records (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            at_ms BIGINT NOT NULL,
            value INTEGER NOT NULL,
            label TEXT NOT NULL,
            current_activities TEXT NOT NULL,
            planned_activities TEXT NOT NULL,
            PRIMARY KEY (user_id, note_id)
        );
        CREATE INDEX mood_records_by_time ON mood_records (user_id, at_ms);
        CREATE TABLE stats_report_zones (
            user_id TEXT PRIMARY KEY,
            zone TEXT NOT NULL
        );
    )sql");
    // The days each note wrote on, and which notes are gone (in the trash or
    // deleted for good), whose words no longer count.
    migrations.add(db::Engine::sqlite, "statistics-days", 1, R"sql(
        ALTER TABLE writing_notes ADD COLUMN gone INTEGER NOT NULL DEFAULT 0;
        CREATE TABLE writing_note_days (
            user_id TEXT NOT NULL,
            number INTEGER NOT NULL,
            day INTEGER NOT NULL,
            PRIMARY KEY (user_id, number, day)
        ) WITHOUT ROWID;
    )sql");
    // Fills the table made by the step before from the existing records, so that purging a note
    // finds entries logged earlier too.
    migrations.add(db::Engine::sqlite, "statistics-days", 2, db::Migrations::Step(index_note_days));
    migrations.add(db::Engine::postgres, "statistics-days", 1, R"sql(
        ALTER TABLE writing_notes ADD COLUMN gone INTEGER NOT NULL DEFAULT 0;
        CREATE TABLE writing_note_days (
            user_id TEXT NOT NULL,
            number BIGINT NOT NULL,
            day BIGINT NOT NULL,
            PRIMARY KEY (user_id, number, day)
        );
    )sql");
    migrations.add(db::Engine::postgres, "statistics-days", 2, db::Migrations::Step(index_note_days));
}

// Both an edit and a return from the trash clear the `gone` flag and refresh the mood, but only an
// edit adds to the log. Clearing the flag is enough to make the old words count again, since their
// entries were kept.
void WritingLog::on_note_saved(db::Connection& connection, const storage::NoteChange& change) {
    // A note back from the trash brings its mood back; nothing was written.
    if (change.cause == storage::NoteCause::edit) log_writing(connection, change);
    set_gone(connection, change.user_id, change.note_id, false);
    record_mood(connection, change);
}

// Adds the words of a save to the log and, on the first writing of a local day, checks whether the
// streak has reached a milestone. The records are read before the write, so the quiet-day test
// doesn't see this save's own entry.
void WritingLog::log_writing(db::Connection& connection, const storage::NoteChange& change) {
    // A save carries no zone of its own here, so the day is that of the user's last report
    // request, or UTC if there was none.
    auto zone = report_zone(connection, change.user_id);
    common::WallClock clock(*zone);
    auto local_day = [&clock](std::int64_t at_ms) { return common::utc_moment(clock.wall_ms(at_ms)).day; };
    auto day = local_day(change.at_ms);
    auto utc_day = utc_day_of(change.at_ms);

    // Earlier entries of the same local day lie within the UTC days just before.
    std::vector<WritingLogRow> recent;
    std::string record;
    for_each_day(connection, change.user_id, utc_day - kZoneMarginDays, utc_day, false,
                 [&](std::int64_t record_day, std::string_view bytes) {
                     // Copied because with_entry needs the bytes after the loop has ended. If the
                     // day has no record yet, `record` stays empty and the entry becomes its
                     // first.
                     if (record_day == utc_day) record = bytes;
                     decode_day(record_day, bytes, recent);
                 });
    // Compares local days, not UTC days: in Moscow an entry at 22:00 UTC and a save at 05:00 UTC
    // the next morning fall on the same local day, so the second one doesn't ask for the streak
    // again.
    bool day_was_quiet = std::none_of(recent.begin(), recent.end(), [&](const WritingLogRow& row) {
        return row.at_ms < change.at_ms && local_day(row.at_ms) == day;
    });
    // Saves within a quarter of an hour add up in one entry: every zone's
    // offset is a whole number of quarters, so the entry keeps its local day
    // and hour in any of them.
    auto ms_into_day = change.at_ms - utc_day * kDayMs;
    auto number = note_number(connection, change.user_id, change.note_id);
    // A save at 10:22 UTC is 37,320,000 ms into the day and is entered at 36,900,000, which is
    // 10:15. Without a previous text all words of the note count as gained. A save that gains none
    // still leaves an entry, which marks the day as written on for streaks.
    write_day(connection, change.user_id, utc_day,
              with_entry(record, ms_into_day - ms_into_day % kQuarterMs, number,
                         words_added(change.previous_text.value_or(""), change.text)));
    remember_note_day(connection, change.user_id, number, utc_day);

    // The streak is read after the write, so it includes today. Asking only on the day's first
    // writing keeps later saves of that day from repeating the notification, as the streak's
    // length would still be the same.
    if (day_was_quiet) {
        if (auto milestone = streak_milestone(streak_ending_at(connection, change.user_id, *zone, change.at_ms))) {
            notifier_.notify(connection, change.user_id, "streak", milestone->title, milestone->body);
        }
    }
}

// Keeps at most one mood per note, that of its latest save: a new one replaces all fields, and
// content without a usable mood removes the old row. The activities are stored as JSON arrays,
// which labels_from_json reads back.
void WritingLog::record_mood(db::Connection& connection, const storage::NoteChange& change) {
    if (auto mood = mood_from_content(change.content, change.at_ms)) {
        connection
            .prepare(
                "INSERT INTO mood_records (user_id, note_id, at_ms, value, label, current_activities, "
                "planned_activities) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                "ON CONFLICT (user_id, note_id) DO UPDATE SET at_ms = excluded.at_ms, value = excluded.value, "
                "label = excluded.label, current_activities = excluded.current_activities, "
                "planned_activities = excluded.planned_activities")
            .bind(1, change.user_id)
            .bind(2, change.note_id)
            .bind(3, mood->at_ms)
            .bind(4, mood->value)
            .bind(5, mood->label)
            .bind(6, nlohmann::json(mood->current_activities).dump())
            .bind(7, nlohmann::json(mood->planned_activities).dump())
            .run();
    } else {
        connection.prepare("DELETE FROM mood_records WHERE user_id = ?1 AND note_id = ?2")
            .bind(1, change.user_id)
            .bind(2, change.note_id)
            .run();
    }
}

// The mood goes in every case, since a return from the trash records it again from the content.
// The log entries are only hidden by the flag at first; a purge goes on to cut them out of each
// day's record.
void WritingLog::on_note_deleted(db::Connection& connection, const storage::NoteChange& change) {
    connection.prepare("DELETE FROM mood_records WHERE user_id = ?1 AND note_id = ?2")
        .bind(1, change.user_id)
        .bind(2, change.note_id)
        .run();
    // The words of a note in the trash stop counting until it is back.
    set_gone(connection, change.user_id, change.note_id, true);
    if (change.cause != storage::NoteCause::purged) return;
    std::optional<std::uint32_t> number;
    {
        auto known = connection.prepare("SELECT number FROM writing_notes WHERE user_id = ?1 AND note_id = ?2");
        if (known.bind(1, change.user_id).bind(2, change.note_id).step())
            number = static_cast<std::uint32_t>(known.integer(0));
    }
    // A note without a number has no log entries, so there is nothing to cut out.
    if (!number) return;
    // A note deleted for good takes its words along (should its id come back).
    std::vector<std::int64_t> days;
    {
        // The days are read into a list first because the loop below reads and rewrites other
        // tables on the same connection.
        auto statement = connection.prepare("SELECT day FROM writing_note_days WHERE user_id = ?1 AND number = ?2");
        statement.bind(1, change.user_id).bind(2, static_cast<std::int64_t>(*number));
        while (statement.step()) days.push_back(statement.integer(0));
    }
    for (std::int64_t day : days) {
        std::string record;
        // Equal bounds fetch just this day's record. If there is none, `record` stays empty and
        // the delete below finds no row.
        for_each_day(connection, change.user_id, day, day, false,
                     [&record](std::int64_t, std::string_view bytes) { record = bytes; });
        std::string kept = without_note(record, *number);
        if (kept.empty()) {
            connection.prepare("DELETE FROM writing_days WHERE user_id = ?1 AND day = ?2")
                .bind(1, change.user_id)
                .bind(2, day)
                .run();
        } else {
            write_day(connection, change.user_id, day, kept);
        }
    }
    // The row in writing_notes stays, which keeps the numbering by count correct. Should the id
    // come back, it gets its old number with no old entries, and on_note_saved clears the flag.
    connection.prepare("DELETE FROM writing_note_days WHERE user_id = ?1 AND number = ?2")
        .bind(1, change.user_id)
        .bind(2, static_cast<std::int64_t>(*number))
        .run();
}

// Returns one instant per note, from a wider span than the period; build_report drops those whose
// local day lies outside it.
std::vector<std::int64_t> read_entry_dates(db::Connection& connection, const std::string& user_id,
                                           const Period& period) {
    auto statement = connection.prepare(
        "SELECT entry_at FROM notes WHERE user_id = ?1 AND entry_at >= ?2 AND entry_at < ?3 ORDER BY entry_at");
    // The upper bound is exclusive, hence the extra day: for a period of day 100 alone the query
    // covers the whole UTC days 98 to 102.
    statement.bind(1, user_id)
        .bind(2, (day_number(period.from) - kZoneMarginDays) * kDayMs)
        .bind(3, (day_number(period.to) + kZoneMarginDays + 1) * kDayMs);
    std::vector<std::int64_t> dates;
    while (statement.step()) dates.push_back(statement.integer(0));
    return dates;
}

// Empty when the user has no notes; the statistics route then keeps its one-day period.
std::optional<std::int64_t> first_entry_date(db::Connection& connection, const std::string& user_id) {
    auto statement = connection.prepare("SELECT entry_at FROM notes WHERE user_id = ?1 ORDER BY entry_at LIMIT 1");
    if (!statement.bind(1, user_id).step()) return std::nullopt;
    return statement.integer(0);
}

// Reads the day records around the period and leaves out the entries of notes that are gone.
// Filtering on reading lets a note move to the trash and back without touching its records.
std::vector<WritingLogRow> read_writing_log(db::Connection& connection, const std::string& user_id,
                                            const Period& period) {
    std::vector<std::uint32_t> gone;
    {
        auto statement = connection.prepare("SELECT number FROM writing_notes WHERE user_id = ?1 AND gone = 1");
        statement.bind(1, user_id);
        while (statement.step()) gone.push_back(static_cast<std::uint32_t>(statement.integer(0)));
    }
    // binary_search below needs sorted numbers.
    std::sort(gone.begin(), gone.end());
    std::vector<WritingLogRow> rows;
    // Oldest day first, and sorted entries within each day, give rows in time order across the
    // whole result.
    for_each_day(connection, user_id, day_number(period.from) - kZoneMarginDays,
                 day_number(period.to) + kZoneMarginDays, false,
                 [&rows](std::int64_t day, std::string_view record) { decode_day(day, record, rows); });
    if (!gone.empty()) {
        std::erase_if(
            rows, [&gone](const WritingLogRow& row) { return std::binary_search(gone.begin(), gone.end(), row.note); });
    }
    return rows;
}

// Uses the same widened span as read_entry_dates, now on the instant of the mood, so a mood near
// midnight is found whichever side of it the user's zone puts it on.
std::vector<MoodRow> read_moods(db::Connection& connection, const std::string& user_id, const Period& period) {
    auto statement = connection.prepare(
        "SELECT at_ms, value, label, current_activities, planned_activities FROM mood_records "
        "WHERE user_id = ?1 AND at_ms >= ?2 AND at_ms < ?3 ORDER BY at_ms");
    statement.bind(1, user_id)
        .bind(2, (day_number(period.from) - kZoneMarginDays) * kDayMs)
        .bind(3, (day_number(period.to) + kZoneMarginDays + 1) * kDayMs);
    std::vector<MoodRow> rows;
    while (statement.step()) {
        rows.push_back({statement.integer(0), static_cast<int>(statement.integer(1)), statement.text(2),
                        labels_from_json(statement.text(3)), labels_from_json(statement.text(4))});
    }
    return rows;
}

// Marks the local days that have an entry up to `at_ms` and counts back from the last one. Unlike
// the current streak in build_report, a last day without writing gives 0 here; log_writing calls
// this after writing its entry, so that day is marked.
int streak_ending_at(db::Connection& connection, const std::string& user_id, const common::TimeZone& zone,
                     std::int64_t at_ms) {
    common::WallClock clock(zone);
    auto last_day = common::utc_moment(clock.wall_ms(at_ms)).day;
    // Which of the days up to the last one (0 = the last) had writing.
    std::vector<bool> active(static_cast<std::size_t>(kLongestStreakDays + kZoneMarginDays), false);
    std::vector<WritingLogRow> rows;
    auto utc_day = utc_day_of(at_ms);
    // Visiting order doesn't affect the result, because each entry only sets the flag of its day,
    // and several entries on one day set the same flag.
    for_each_day(connection, user_id, utc_day - kLongestStreakDays, utc_day, true,
                 [&](std::int64_t day, std::string_view record) {
                     rows.clear();
                     decode_day(day, record, rows);
                     for (const auto& row : rows) {
                         // Entries after the asked instant don't count, even those of the same
                         // day.
                         if (row.at_ms > at_ms) continue;
                         // The distance in local days is the index: 0 for the last day, 1 for the
                         // day before. The check below keeps it within the list.
                         auto back = (last_day - common::utc_moment(clock.wall_ms(row.at_ms)).day).count();
                         if (back >= 0 && back < static_cast<std::int64_t>(active.size()))
                             active[static_cast<std::size_t>(back)] = true;
                     }
                 });
    // Stops at the first gap: flags of yes, yes, yes, no, yes give 3. The size check ends the
    // count when every flag is set.
    int streak = 0;
    while (streak < static_cast<int>(active.size()) && active[static_cast<std::size_t>(streak)]) ++streak;
    return streak;
}

}  // namespace kov::stats
