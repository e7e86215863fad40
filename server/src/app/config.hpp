// The command line of kov-server and the settings taken from the environment.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/log.hpp"
#include "db/database.hpp"

namespace kov::app {

struct Config {
    std::string host = "127.0.0.1";
    std::uint16_t port = 8790;
    std::filesystem::path data_dir;
    // Where the daily copies of a SQLite database go (--backup-dir, default DATA_DIR/backups).
    std::filesystem::path backup_dir;
    // Where the data is (--database or KOV_DATABASE_URL): a SQLite file,
    // DATA_DIR/kov.db unless given, or a PostgreSQL database nodes share.
    db::Location database;
    std::optional<std::filesystem::path> web_root;
    std::vector<std::string> allow_origins;
    // Reverse proxies whose X-Forwarded-For names the client (--trusted-proxy).
    std::vector<std::string> trusted_proxies;
    bool service_ports = false;
    // Open connections one client address may hold (--max-connections-per-address).
    std::size_t max_connections_per_address = 64;
    // Notification streams open at once in all (--max-streams).
    std::size_t max_streams = 4096;
    // How log lines are written (--log-format text|json).
    common::LogFormat log_format = common::LogFormat::text;
    // Access-token lifetime in seconds (KOV_ACCESS_TOKEN_TTL, default 900).
    std::int64_t access_token_lifetime = 900;
    // The largest attachment a user may upload (--max-attachment-mib, default 25 MiB).
    std::size_t max_attachment_bytes = std::size_t{25} * 1024 * 1024;
};

enum class Action { run, help, version };

struct CommandLine {
    Action action = Action::run;
    Config config;
};

// Thrown for a bad option; the message says which and why.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

CommandLine parse_command_line(int argc, const char* const* argv);
std::string usage_text();

}  // namespace kov::app
