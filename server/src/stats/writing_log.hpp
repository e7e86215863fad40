#pragma once
// The writing log and mood records that the statistics read: each note save
// adds the words the note gained to the note's entry for that quarter of an
// hour (kept in one record per user and UTC day, so that a year's report
// reads a few hundred rows), and records the note's mood; a deletion forgets
// the note's mood and its words.
// The first save of a day (in the user's report time zone) that completes a
// 3, 7, 14 or 30 day streak notifies the user once the save is committed.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/services.hpp"
#include "common/time_zone.hpp"
#include "stats/statistics_report.hpp"
#include "storage/note_events.hpp"

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::stats {

void add_stats_migrations(db::Migrations& migrations);

class WritingLog : public storage::NoteObserver {
public:
    // Streak milestones are told through `notifier`.
    explicit WritingLog(app::Notifier& notifier) : notifier_(notifier) {}

    void on_note_saved(db::Connection& connection, const storage::NoteChange& change) override;
    void on_note_deleted(db::Connection& connection, const storage::NoteChange& change) override;

private:
    // The words the save added, and a streak milestone when its day was quiet until then.
    void log_writing(db::Connection& connection, const storage::NoteChange& change);
    // The note's mood as the statistics count it (none when the content has none).
    static void record_mood(db::Connection& connection, const storage::NoteChange& change);

    app::Notifier& notifier_;
};

// The log entries and moods of the user that may fall into `period` in any
// time zone (the period widened by two days on each side), in time order;
// notes are numbered per user; entries of notes in the trash are left out.
std::vector<WritingLogRow> read_writing_log(db::Connection& connection, const std::string& user_id,
                                            const Period& period);
// The entry dates of the user's notes that may fall into `period` in any
// time zone, in time order.
std::vector<std::int64_t> read_entry_dates(db::Connection& connection, const std::string& user_id,
                                           const Period& period);
// The earliest entry date of the user's notes; nothing without notes.
std::optional<std::int64_t> first_entry_date(db::Connection& connection, const std::string& user_id);
std::vector<MoodRow> read_moods(db::Connection& connection, const std::string& user_id, const Period& period);

// The run of days with writing, in `zone`, that ends on the day of `at_ms`
// (entries after `at_ms` are not looked at).
int streak_ending_at(db::Connection& connection, const std::string& user_id, const common::TimeZone& zone,
                     std::int64_t at_ms);

}  // namespace kov::stats
