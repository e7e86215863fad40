#include "stats/writing_log.hpp"

#include <nlohmann/json.hpp>

#include "db/database.hpp"
#include "stats/mood_record.hpp"
#include "stats/streak_milestones.hpp"

namespace kov::stats {
namespace {

std::int64_t day_number(common::Day day) { return day.time_since_epoch().count(); }
common::Day day_from_number(std::int64_t number) { return common::Day{std::chrono::days{number}}; }

std::vector<std::string> labels_from_json(const std::string& text) {
    auto parsed = nlohmann::json::parse(text, nullptr, false);
    std::vector<std::string> labels;
    if (!parsed.is_array()) return labels;
    for (const auto& item : parsed) {
        if (item.is_string()) labels.push_back(item.get<std::string>());
    }
    return labels;
}

}  // namespace

void add_stats_migrations(db::Migrations& migrations) {
    migrations.add("stats", 1, R"sql(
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
}

void WritingLog::on_note_saved(db::Connection& connection, const storage::NoteChange& change) {
    auto moment = common::utc_moment(change.at_ms);
    auto day = day_number(moment.day);
    bool day_was_quiet = [&] {
        auto statement = connection.prepare("SELECT 1 FROM writing_log WHERE user_id = ?1 AND day = ?2 LIMIT 1");
        statement.bind(1, change.user_id).bind(2, day);
        return !statement.step();
    }();

    connection
        .prepare(
            "INSERT INTO writing_log (user_id, day, hour, note_id, words) VALUES (?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT (user_id, day, hour, note_id) DO UPDATE SET words = words + excluded.words")
        .bind(1, change.user_id)
        .bind(2, day)
        .bind(3, moment.hour)
        .bind(4, change.note_id)
        .bind(5, words_added(change.previous_text.value_or(""), change.text))
        .run();

    if (auto mood = mood_from_content(change.content, change.at_ms)) {
        connection
            .prepare(
                "INSERT INTO mood_records (user_id, note_id, day, value, label, current_activities, "
                "planned_activities) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7) "
                "ON CONFLICT (user_id, note_id) DO UPDATE SET day = excluded.day, value = excluded.value, "
                "label = excluded.label, current_activities = excluded.current_activities, "
                "planned_activities = excluded.planned_activities")
            .bind(1, change.user_id)
            .bind(2, change.note_id)
            .bind(3, day_number(mood->day))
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

    if (day_was_quiet) {
        if (auto milestone = streak_milestone(streak_ending_on(connection, change.user_id, moment.day))) {
            notifier_.notify(connection, change.user_id, "streak", milestone->title, milestone->body);
        }
    }
}

void WritingLog::on_note_deleted(db::Connection& connection, const storage::NoteChange& change) {
    connection.prepare("DELETE FROM mood_records WHERE user_id = ?1 AND note_id = ?2")
        .bind(1, change.user_id)
        .bind(2, change.note_id)
        .run();
}

std::vector<WritingLogRow> read_writing_log(db::Connection& connection, const std::string& user_id,
                                            const Period& period) {
    auto statement = connection.prepare(
        "SELECT day, hour, note_id, words FROM writing_log WHERE user_id = ?1 AND day BETWEEN ?2 AND ?3");
    statement.bind(1, user_id).bind(2, day_number(period.from)).bind(3, day_number(period.to));
    std::vector<WritingLogRow> rows;
    while (statement.step()) {
        rows.push_back({day_from_number(statement.integer(0)), static_cast<int>(statement.integer(1)),
                        statement.text(2), statement.integer(3)});
    }
    return rows;
}

std::vector<MoodRow> read_moods(db::Connection& connection, const std::string& user_id, const Period& period) {
    auto statement = connection.prepare(
        "SELECT day, value, label, current_activities, planned_activities FROM mood_records "
        "WHERE user_id = ?1 AND day BETWEEN ?2 AND ?3");
    statement.bind(1, user_id).bind(2, day_number(period.from)).bind(3, day_number(period.to));
    std::vector<MoodRow> rows;
    while (statement.step()) {
        rows.push_back({day_from_number(statement.integer(0)), static_cast<int>(statement.integer(1)),
                        statement.text(2), labels_from_json(statement.text(3)), labels_from_json(statement.text(4))});
    }
    return rows;
}

int streak_ending_on(db::Connection& connection, const std::string& user_id, common::Day day) {
    auto statement = connection.prepare(
        "SELECT DISTINCT day FROM writing_log WHERE user_id = ?1 AND day <= ?2 AND day > ?2 - 400 ORDER BY day DESC");
    statement.bind(1, user_id).bind(2, day_number(day));
    int streak = 0;
    auto expected = day_number(day);
    while (statement.step() && statement.integer(0) == expected) {
        ++streak;
        --expected;
    }
    return streak;
}

}  // namespace kov::stats
