#pragma once
// The writing log and mood records that the statistics read: each note save
// adds the words it gained to the log (per UTC day, hour and note) and records
// the note's mood; a deletion forgets the mood (the log of past writing stays).
// The first save of a day that completes a 3, 7, 14 or 30 day streak notifies
// the user.
#include <string>
#include <vector>

#include "app/services.hpp"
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
    app::Notifier& notifier_;
};

std::vector<WritingLogRow> read_writing_log(db::Connection& connection, const std::string& user_id,
                                            const Period& period);
std::vector<MoodRow> read_moods(db::Connection& connection, const std::string& user_id, const Period& period);

// The run of days with writing that ends on `day`.
int streak_ending_on(db::Connection& connection, const std::string& user_id, common::Day day);

}  // namespace kov::stats
