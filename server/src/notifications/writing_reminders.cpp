/*
 * Reminds users who have written no note today, at the minute they chose in their own time zone. A
 * background thread sweeps every few seconds: it collects the users inside their reminder window,
 * then claims the local day for each in the database, looks for a note and notifies if there is
 * none. The claim is what keeps repeated sweeps, and several nodes, from reminding twice.
 */
#include "notifications/writing_reminders.hpp"

#include <chrono>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/services.hpp"
#include "common/clock.hpp"
#include "common/time_zone.hpp"
#include "common/utc_time.hpp"
#include "common/writing_reminder.hpp"
#include "db/database.hpp"

namespace kov::notifications {
namespace {

constexpr std::int64_t kDayMs = 86'400'000;
// A reminder missed by more than this (the server was down) waits for its next day.
constexpr int kLateMinutes = 60;
// Far shorter than the late window, so a sweep that fails is followed by many more chances.
constexpr std::chrono::seconds kTick{5};

struct Due {
    std::string user_id;
    std::int64_t local_day = 0;  // days since the epoch, in the reminder's zone
    // The local day as instants, start included and end excluded.
    std::int64_t day_start_ms = 0;
    std::int64_t day_end_ms = 0;
};

// The users whose reminder is due now, read from the profile settings.
std::vector<Due> due_reminders(db::Connection& connection, std::int64_t now_ms) {
    std::vector<Due> due;
    // The LIKE only narrows the rows cheaply; the parsed settings decide.
    auto statement = connection.prepare("SELECT id, settings FROM users WHERE settings LIKE ?1");
    statement.bind(1, std::string("%\"reminder\"%"));
    while (statement.step()) {
        // With exceptions off, malformed JSON gives a discarded value and does not throw here.
        auto settings = nlohmann::json::parse(statement.text(1), nullptr, false);
        auto read = common::read_writing_reminder(settings);
        auto* reminder = std::get_if<std::optional<common::WritingReminder>>(&read);
        if (!reminder || !*reminder) continue;
        auto zone = common::TimeZone::find((*reminder)->zone);
        if (!zone) continue;
        std::int64_t wall = zone->wall_ms(now_ms);
        auto moment = common::utc_moment(wall);
        // Minutes since local midnight: 20:30 is 73,800,000 ms into the day, so 1230.
        int minute = static_cast<int>((wall - moment.day.time_since_epoch().count() * kDayMs) / 60'000);
        if (!(*reminder)->on(common::iso_weekday(moment.day))) continue;
        // A reminder at 1230 is due from minute 1230 to 1289. The window does not cross midnight:
        // one at 23:30 is due only until the day ends.
        if (minute < (*reminder)->minute_of_day || minute >= (*reminder)->minute_of_day + kLateMinutes) continue;
        std::int64_t day = moment.day.time_since_epoch().count();
        // Both midnights are converted separately because a day on which the clocks change does
        // not last 24 hours.
        due.push_back(
            {statement.text(0), day, zone->instant_of_wall(day * kDayMs), zone->instant_of_wall((day + 1) * kDayMs)});
    }
    return due;
}

}  // namespace

void add_reminder_migrations(db::Migrations& migrations) {
    for (auto engine : {db::Engine::sqlite, db::Engine::postgres}) {
        // One row per user, holding the last day claimed.
        migrations.add(engine, "reminders", 1, R"sql(
            CREATE TABLE reminder_days (
                user_id TEXT PRIMARY KEY,
                day BIGINT NOT NULL
            );
        )sql");
    }
}

int send_due_reminders(db::Database& database, app::Notifier& notifier, std::int64_t now_ms) {
    auto connection = database.acquire();
    std::vector<Due> due;
    {
        // The list is complete before any write starts, so each user below gets a short
        // transaction of their own.
        db::Transaction snapshot(*connection, db::Transaction::Kind::read);
        due = due_reminders(*connection, now_ms);
        snapshot.commit();
    }
    int sent = 0;
    for (const Due& reminder : due) {
        db::Transaction transaction(*connection);
        // The day is claimed once, by one node.
        connection
            ->prepare(
                "INSERT INTO reminder_days (user_id, day) VALUES (?1, ?2)"
                " ON CONFLICT (user_id) DO UPDATE SET day = excluded.day WHERE reminder_days.day < excluded.day")
            .bind(1, reminder.user_id)
            .bind(2, reminder.local_day)
            .run();
        // A first row or a later day changes one row; a day already claimed changes none. With
        // 20000 stored, claiming 20000 again is skipped and 20001 goes through.
        if (connection->changes() != 1) continue;
        bool written = false;
        {
            auto note = connection->prepare(
                "SELECT 1 FROM notes WHERE user_id = ?1 AND entry_at >= ?2 AND entry_at < ?3 LIMIT 1");
            written = note.bind(1, reminder.user_id).bind(2, reminder.day_start_ms).bind(3, reminder.day_end_ms).step();
        }
        // A day that already has a note is still claimed by the commit below, so later sweeps do
        // not look at it again.
        if (!written) {
            notifier.notify(*connection, reminder.user_id, "reminder", "Пора записать день",
                            "Несколько строк о сегодняшнем дне — и день не потеряется.");
            ++sent;
        }
        transaction.commit();
    }
    return sent;
}

void ReminderClock::start() {
    std::lock_guard lock(mutex_);
    // A joinable thread is already running; after stop has joined it, the clock can be started
    // again.
    if (thread_.joinable()) return;
    stopping_ = false;
    thread_ = std::thread([this] { run(); });
}

void ReminderClock::stop() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that the change cannot fall between the thread's check and its
        // sleep, where the wake-up would be lost.
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined without the mutex, which run needs to take again before it can end.
    if (thread_.joinable()) thread_.join();
}

void ReminderClock::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        // Released during the sweep so that stop can set its flag meanwhile; its join still waits
        // for the sweep to finish.
        lock.unlock();
        try {
            send_due_reminders(database_, notifier_, common::now_ms());
        } catch (const std::exception& error) {
            // The next tick tries again; a database that is away comes back.
            std::cerr << "writing reminders: " << error.what() << std::endl;
        }
        lock.lock();
        // The predicate ends the wait at once when stopping, and a spurious wake-up does not cut
        // it short.
        wake_.wait_for(lock, kTick, [this] { return stopping_; });
    }
}

}  // namespace kov::notifications
