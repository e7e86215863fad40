/*
 * Copies of a SQLite database and the attachments folder beside it are made, checked, restored and
 * thinned out here. A new copy is written under a temporary name, checked, and given its final
 * name last; older copies are thinned after that. The file name is the sole record of when a copy
 * was made: backup_name writes the time, list_backups reads it back, and both the daily check and
 * the thinning rely on it. One mutex covers making and thinning. Restoring checks the copy first,
 * fills an empty folder, then checks the result.
 */
#include "transfer/backups.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace kov::transfer {

namespace fs = std::filesystem;

namespace {

// sqlite3_close refuses to close a connection that still has unfinished statements or backups, so
// those must be released before the handle goes.
struct Closer {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
using Handle = std::unique_ptr<sqlite3, Closer>;

Handle open(const fs::path& file, int flags) {
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    // SQLite usually hands out a connection even when opening fails. Taking ownership before the
    // check closes it when the error is thrown, after its message has been read; the pointer is
    // null only when memory ran out.
    Handle handle(db);
    if (rc != SQLITE_OK) throw BackupError("cannot open " + file.string() + ": " + (db ? sqlite3_errmsg(db) : "?"));
    // Waits up to five seconds for another connection's lock before a call reports busy.
    sqlite3_busy_timeout(db, 5000);
    return handle;
}

// The first column of the statement's first row as text.
std::string single_text(sqlite3* db, const char* sql) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &raw, nullptr) != SQLITE_OK)
        throw BackupError(std::string("the copy cannot be read: ") + sqlite3_errmsg(db));
    // Owns the statement from here on, so it is finalized on the throw below as well, before the
    // caller's connection closes.
    std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, sqlite3_finalize);
    if (sqlite3_step(raw) != SQLITE_ROW)
        throw BackupError(std::string("the copy cannot be read: ") + sqlite3_errmsg(db));
    const unsigned char* text = sqlite3_column_text(raw, 0);
    // The text belongs to the statement, so it is copied into the result before the statement is
    // finalized. An SQL NULL becomes an empty string.
    return text ? reinterpret_cast<const char*>(text) : "";
}

// Replaces the contents of `to` with those of `from` through SQLite's backup interface, which
// gives a consistent copy while other connections write. Errors are recorded on the target
// connection, hence its message below.
void copy_database(sqlite3* from, sqlite3* to) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (backup == nullptr) throw BackupError(std::string("cannot start the copy: ") + sqlite3_errmsg(to));
    int rc;
    // Pages in steps, so that writers of the running server are held up only briefly.
    do {
        // Up to 256 pages a step; the lock on the source is let go between steps. A busy or locked
        // database is tried again after 20 ms, with no limit on the number of tries.
        rc = sqlite3_backup_step(backup, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    // Comes before the result is judged, so the backup object is released on failure too. `rc`
    // still holds the result of the last step.
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE) throw BackupError(std::string("the copy failed: ") + sqlite3_errstr(rc));
}

// A missing source folder is no error: there were no attachments, and `to` is left as it is.
// Otherwise `to` is emptied first, so files of an earlier copy do not mix with the new ones.
void copy_folder(const fs::path& from, const fs::path& to) {
    std::error_code ec;
    if (!fs::is_directory(from, ec)) return;
    fs::remove_all(to, ec);
    fs::copy(from, to, fs::copy_options::recursive, ec);
    if (ec) throw BackupError("cannot copy " + from.string() + ": " + ec.message());
}

std::optional<std::int64_t> time_of_name(const std::string& name) {
    // kov-YYYY-MM-DDTHH-MM-SSZ.db
    if (name.size() != 27 || name.rfind("kov-", 0) != 0 || name.compare(name.size() - 3, 3, ".db") != 0)
        return std::nullopt;
    // The 20 characters after "kov-" are the time; places 13 and 16 hold the dashes between hours,
    // minutes and seconds, so "T10-20-30Z" becomes "T10:20:30Z" and can be parsed.
    std::string iso = name.substr(4, 20);
    iso[13] = ':';
    iso[16] = ':';
    return common::parse_iso_instant(iso);
}

// Rounds down for times before 1970 as well: -1 ms gives day -1, where plain division would give 0
// and merge two days.
std::int64_t day_of(std::int64_t ms) { return ms >= 0 ? ms / 86'400'000 : (ms - 86'399'999) / 86'400'000; }

}  // namespace

// Throws unless the file opens, passes SQLite's own integrity check and has both tables. The
// counts let restore_backup compare a copy with what it became.
BackupCheck check_backup(const fs::path& file) {
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) throw BackupError("no such copy: " + file.string());
    Handle db = open(file, SQLITE_OPEN_READONLY);
    std::string integrity = single_text(db.get(), "PRAGMA integrity_check");
    if (integrity != "ok") throw BackupError("the copy is damaged: " + integrity);
    BackupCheck check;
    check.notes = std::stoll(single_text(db.get(), "SELECT COUNT(*) FROM notes"));
    check.accounts = std::stoll(single_text(db.get(), "SELECT COUNT(*) FROM users"));
    return check;
}

BackupCheck write_backup(const fs::path& database, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) throw BackupError("no database at " + database.string());
    if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
    // An interrupted copy keeps this name, which time_of_name does not accept, so it is never
    // listed as a backup. A leftover from an earlier run is removed first.
    fs::path partial = fs::path(target).concat(".partial");
    fs::remove(partial, ec);
    {
        // The inner block closes both connections before the copy is opened again for checking and
        // later renamed.
        Handle from = open(database, SQLITE_OPEN_READONLY);
        Handle to = open(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copy_database(from.get(), to.get());
    }
    BackupCheck check;
    try {
        check = check_backup(partial);
    } catch (...) {
        // A copy that fails the check is deleted, and the caller gets the original error.
        fs::remove(partial, ec);
        throw;
    }
    // Done before the rename, so once the database copy has its final name its attachments are
    // already in place.
    copy_folder(database.parent_path() / "attachments", fs::path(target).concat(".attachments"));
    fs::rename(partial, target, ec);
    if (ec) throw BackupError("cannot name the copy " + target.string() + ": " + ec.message());
    return check;
}

BackupCheck restore_backup(const fs::path& file, const fs::path& data_dir) {
    std::error_code ec;
    // A folder that does not exist yet is accepted; one with anything in it is refused, so
    // restoring never overwrites existing data.
    if (fs::exists(data_dir, ec) && !fs::is_empty(data_dir, ec))
        throw BackupError("the data folder " + data_dir.string() + " is not empty: restore into an empty folder");
    // Checked before the folder is created, so a damaged copy leaves nothing behind. A failure
    // further down may leave files, and the folder must then be emptied before another try.
    BackupCheck check = check_backup(file);
    fs::create_directories(data_dir, ec);
    if (ec) throw BackupError("cannot create " + data_dir.string() + ": " + ec.message());
    {
        Handle from = open(file, SQLITE_OPEN_READONLY);
        Handle to = open(data_dir / "kov.db", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        copy_database(from.get(), to.get());
    }
    copy_folder(fs::path(file).concat(".attachments"), data_dir / "attachments");
    BackupCheck restored = check_backup(data_dir / "kov.db");
    // Integrity alone would not show missing rows, so the counts of notes and accounts are
    // compared too.
    if (restored.notes != check.notes || restored.accounts != check.accounts)
        throw BackupError("the restored database differs from the copy");
    return restored;
}

// Gives the 27 characters time_of_name expects: 4 for "kov-", 19 for the time, 4 for "Z.db".
// Milliseconds are dropped, so two copies made within one second share a name. Dashes replace the
// colons, which Windows does not allow in file names.
std::string backup_name(std::int64_t made_ms) {
    std::string iso = common::format_iso_millis(made_ms).substr(0, 19);  // YYYY-MM-DDTHH:MM:SS
    std::replace(iso.begin(), iso.end(), ':', '-');
    return "kov-" + iso + "Z.db";
}

// A folder that cannot be opened gives an empty list. Files with other names are passed over,
// which also keeps thin from deleting them.
std::vector<BackupFile> list_backups(const fs::path& folder) {
    std::vector<BackupFile> files;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file(ec)) continue;
        auto made = time_of_name(entry.path().filename().string());
        if (!made) continue;
        files.push_back({entry.path(), *made, entry.file_size(ec)});
    }
    std::sort(files.begin(), files.end(),
              [](const BackupFile& a, const BackupFile& b) { return a.made_ms > b.made_ms; });
    return files;
}

// A copy stays if at least one of the three rules below picks it. The newest copy is picked by all
// three, so at most 7 + 4 + 12 - 2 = 21 remain.
std::vector<std::int64_t> backups_to_keep(const std::vector<std::int64_t>& made_ms) {
    std::vector<std::int64_t> newest_first = made_ms;
    std::sort(newest_first.begin(), newest_first.end(), std::greater<>());
    std::set<std::int64_t> keep;
    // The newest copy of each period, for the most recent periods that have one.
    auto keep_by = [&](auto period_of, std::size_t periods) {
        // Going from newest to oldest, the first copy met in a period is its newest. Periods
        // without copies do not count: with two periods and copies on days 10, 10, 9 and 5, the
        // later one of day 10 and the one of day 9 stay, and day 5 ends the loop.
        std::set<std::int64_t> seen;
        for (std::int64_t made : newest_first) {
            std::int64_t period = period_of(made);
            if (seen.count(period)) continue;
            if (seen.size() == periods) break;
            seen.insert(period);
            keep.insert(made);
        }
    };
    keep_by([](std::int64_t ms) { return day_of(ms); }, 7);
    // ISO weeks start on Monday; day 0 (1970-01-01) was a Thursday.
    keep_by([](std::int64_t ms) { return (day_of(ms) + 3) / 7; }, 4);
    keep_by(
        [](std::int64_t ms) {
            auto ymd = std::chrono::year_month_day(common::Day(std::chrono::days(day_of(ms))));
            // One number per calendar month: December of year Y gives 12Y + 12 and the following
            // January 12Y + 13, so the same month of two years stays apart.
            return static_cast<std::int64_t>(int(ymd.year())) * 12 + static_cast<int>(unsigned(ymd.month()));
        },
        12);
    // The set is ascending and holds a time once even if several rules chose it; reading it
    // backwards returns newest first.
    return {keep.rbegin(), keep.rend()};
}

namespace {

// Must run with copy_mutex held, as in make_backup_now. Removal errors are ignored: a file that
// could not be deleted is listed again at the next thinning.
void thin(const fs::path& folder) {
    std::vector<BackupFile> files = list_backups(folder);
    std::vector<std::int64_t> times;
    for (const BackupFile& file : files) times.push_back(file.made_ms);
    std::vector<std::int64_t> kept = backups_to_keep(times);
    std::set<std::int64_t> keep(kept.begin(), kept.end());
    std::error_code ec;
    for (const BackupFile& file : files) {
        if (keep.count(file.made_ms)) continue;
        fs::remove(file.path, ec);
        fs::remove_all(fs::path(file.path).concat(".attachments"), ec);
    }
}

}  // namespace

// One copy at a time in this process: the daily one and one asked for.
std::mutex& copy_mutex() {
    // Not recursive: a thread that already holds it must not call make_backup_now.
    static std::mutex mutex;
    return mutex;
}

BackupFile make_backup_now(const fs::path& database, const fs::path& folder, std::int64_t now_ms) {
    std::lock_guard lock(copy_mutex());
    fs::path target = folder / backup_name(now_ms);
    // Throws on failure, so older copies are thinned only after a new one has passed its check.
    write_backup(database, target);
    std::error_code ec;
    // Cut to whole seconds to match the time read back from the file name: 1,234,567 becomes
    // 1,234,000.
    BackupFile made{target, now_ms / 1000 * 1000, fs::file_size(target, ec)};
    thin(folder);
    return made;
}

std::optional<BackupFile> make_daily_backup(const fs::path& database, const fs::path& folder, std::int64_t now_ms) {
    {
        // Held just for the look at the folder and released at the end of the block, because
        // make_backup_now locks the same mutex again.
        std::lock_guard lock(copy_mutex());
        // Days are counted in UTC, and a copy made on request counts as well, so it takes the
        // place of that day's daily one.
        for (const BackupFile& file : list_backups(folder))
            if (day_of(file.made_ms) == day_of(now_ms)) return std::nullopt;
    }
    return make_backup_now(database, folder, now_ms);
}

}  // namespace kov::transfer
