// The writing reminder: on the weekdays a user chose, once their local time
// reaches the chosen time (within the hour after it), a user who has no note
// dated that local day gets a notification of kind `reminder`. Each user is
// reminded at most once a day, whichever node of a shared database gets
// there first.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace kov::db {
class Database;
class Migrations;
}  // namespace kov::db
namespace kov::app {
class Notifier;
}

namespace kov::notifications {

void add_reminder_migrations(db::Migrations& migrations);

// Sends the reminders due at `now_ms` (each in its own transaction); returns
// how many it sent.
int send_due_reminders(db::Database& database, app::Notifier& notifier, std::int64_t now_ms);

// Looks for due reminders every few seconds on a thread of its own, from
// start() until stop() (or destruction).
class ReminderClock {
public:
    ReminderClock(db::Database& database, app::Notifier& notifier) : database_(database), notifier_(notifier) {}
    ~ReminderClock() { stop(); }
    ReminderClock(const ReminderClock&) = delete;
    ReminderClock& operator=(const ReminderClock&) = delete;

    void start();
    void stop();

private:
    void run();

    db::Database& database_;
    app::Notifier& notifier_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kov::notifications
