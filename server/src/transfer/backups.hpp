// Copies of a local install's SQLite database: made with SQLite's online
// backup API while the server runs, checked before they count, restored only
// into an empty data folder, and thinned to 7 daily, 4 weekly and 12 monthly
// copies.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/utc_time.hpp"

namespace kov::transfer {

// A copy that could not be made, checked or restored; the message says why.
class BackupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What a check of a copy found.
struct BackupCheck {
    std::int64_t notes = 0;
    std::int64_t accounts = 0;
};

// Checks a copy: SQLite's integrity check passes and the notes and accounts
// can be counted. Throws BackupError otherwise.
BackupCheck check_backup(const std::filesystem::path& file);

// Copies the database at `database` into `target` (through a partial file
// beside it, renamed once the copy checked out), with the attachments folder
// beside the database, when there is one, copied to `target` + ".attachments".
BackupCheck write_backup(const std::filesystem::path& database, const std::filesystem::path& target);

// Restores a checked copy as `data_dir`/kov.db; refuses a data folder that
// exists and is not empty.
BackupCheck restore_backup(const std::filesystem::path& file, const std::filesystem::path& data_dir);

struct BackupFile {
    std::filesystem::path path;
    std::int64_t made_ms = 0;  // from the file's name
    std::uintmax_t size = 0;
};

// The copies in the folder, newest first (files named as backup_name makes them).
std::vector<BackupFile> list_backups(const std::filesystem::path& folder);

// `kov-YYYY-MM-DDTHH-MM-SSZ.db` for that time.
std::string backup_name(std::int64_t made_ms);

// Of copies made at these times (any order), the ones to keep: the newest of
// each of the last 7 days that have one, of the last 4 ISO weeks and of the
// last 12 months.
std::vector<std::int64_t> backups_to_keep(const std::vector<std::int64_t>& made_ms);

// Makes today's copy in `folder` unless one of today is there, then deletes
// the copies that the rule no longer keeps (only after the new one checked
// out). Returns the new copy, if one was made.
std::optional<BackupFile> make_daily_backup(const std::filesystem::path& database, const std::filesystem::path& folder,
                                            std::int64_t now_ms);

// Makes a copy now in `folder` and thins the older ones.
BackupFile make_backup_now(const std::filesystem::path& database, const std::filesystem::path& folder,
                           std::int64_t now_ms);

}  // namespace kov::transfer
