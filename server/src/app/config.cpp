/*
 * Turns the command line and the environment into one checked Config, or throws UsageError with
 * the reason. A single pass reads the options, where a repeated one replaces the earlier value
 * unless it collects a list. Defaults that depend on the data folder are filled in only
 * afterwards, so the options may come in any order. The environment comes last and gives way to
 * --database where both name a database. Help and version return at once with the rest of the
 * Config unfinished.
 */
#include "app/config.hpp"

#include <cerrno>
#include <cstdlib>
#include <optional>

#include "common/clock.hpp"
#include "common/utc_time.hpp"
#include "http/forwarded.hpp"
#include "http/url.hpp"

namespace kov::app {

// Plain text that the parser does not read: a changed default, range or option has to be changed
// here as well. The subcommands print it too when they are used wrongly.
std::string usage_text() {
    return "Usage: kov-server [options]\n"
           "       kov-server backup --data-dir DIR --out FILE      a checked copy of the database\n"
           "       kov-server restore FILE --data-dir DIR           a copy into an empty data folder\n"
           "       kov-server backups --data-dir DIR                the daily copies\n"
           "       kov-server export --data-dir DIR --user EMAIL --out FILE.zip\n"
           "       kov-server import --data-dir DIR --user EMAIL FILE   (.zip, .md or .json)\n"
           "Stands in for Kov's auth, storage, AI, statistics and notifications services.\n"
           "\n"
           "Options:\n"
           "  --listen HOST:PORT      gateway address (default 127.0.0.1:8790)\n"
           "  --data-dir DIR          data folder (default ${XDG_DATA_HOME:-~/.local/share}/kov)\n"
           "  --web-root DIR          serve the built front end from DIR\n"
           "  --backup-dir DIR        the daily copies of the database (default DIR/backups)\n"
           "  --database URL          sqlite:PATH (default DIR/kov.db) or postgresql://USER@HOST:PORT/NAME\n"
           "  --allow-origin ORIGIN   also allow this browser origin (repeatable)\n"
           "  --trusted-proxy ADDRESS a reverse proxy whose X-Forwarded-For names the client\n"
           "                          (repeatable; sign-in limits count per client address)\n"
           "  --max-attachment-mib N  the largest attachment upload in MiB (default 25)\n"
           "  --service-ports         also listen on 8787 (storage), 8788 (auth), 8789 (AI),\n"
           "                          8793 (statistics) and 8794 (notifications)\n"
           "  --max-connections-per-address N\n"
           "                          open connections one client address may hold (default 64;\n"
           "                          a trusted proxy's are not counted)\n"
           "  --max-streams N         notification streams open at once in all (default 4096)\n"
           "  --log-format FORMAT     text (default) or json: one JSON object per log line\n"
           "  --help                  print this help and exit\n"
           "  --version               print the version and exit\n"
           "\n"
           "Environment:\n"
           "  KOV_DATABASE_URL        the database, as --database (the option wins)\n"
           "  KOV_TOKEN_KEY           token signing key (default: generated into DIR/token-key;\n"
           "                          required with PostgreSQL, where every node signs with it)\n"
           "  KOV_ACCESS_TOKEN_TTL    access-token lifetime in seconds (default 900)\n"
           "  KOV_CLOCK_RATE          how many times faster than real time the clock runs (default 1)\n";
}

static std::filesystem::path default_data_dir() {
    // An empty XDG_DATA_HOME counts as unset. HOME is looked at only after that, so either
    // variable is enough.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "kov";
    const char* home = std::getenv("HOME");
    if (!home || !*home) throw UsageError("cannot find the default data folder: HOME is not set (use --data-dir)");
    return std::filesystem::path(home) / ".local" / "share" / "kov";
}

static std::size_t parse_count(const std::string& option, const std::string& value) {
    char* end = nullptr;
    // strtoull sets errno on overflow but does not clear it, so an old error would otherwise
    // refuse a good number.
    errno = 0;
    unsigned long long number = std::strtoull(value.c_str(), &end, 10);
    // Any rest after the digits is refused, as in "64k". The minus sign needs its own test because
    // strtoull accepts it and wraps around: "-18446744073709551615" would come out as 1.
    if (value.empty() || *end != '\0' || errno != 0 || number == 0 || number > 1'000'000 || value.front() == '-')
        throw UsageError(option + " wants a whole number from 1 to 1000000, got '" + value + "'");
    return static_cast<std::size_t>(number);
}

static void parse_listen(const std::string& value, Config& config) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8790"
    // splits into "[::1]" and "8790".
    size_t colon = value.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == value.size())
        throw UsageError("--listen wants HOST:PORT, got '" + value + "'");
    std::string host = value.substr(0, colon);
    // The host is kept without brackets; code that builds a URL from it puts them back.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    std::string port = value.substr(colon + 1);
    char* end = nullptr;
    long number = std::strtol(port.c_str(), &end, 10);
    // The port is not empty after the check above, and a number too large for long comes back as
    // LONG_MAX, which the range refuses. Port 0 is allowed and lets the system choose a free one.
    if (*end != '\0' || number < 0 || number > 65535) throw UsageError("--listen: bad port '" + port + "'");
    config.host = host;
    config.port = static_cast<std::uint16_t>(number);
}

CommandLine parse_command_line(int argc, const char* const* argv) {
    CommandLine result;
    Config& config = result.config;
    bool data_dir_given = false;
    // Kept as text until the end, because the fallback depends on the environment and on the final
    // data folder.
    std::optional<std::string> database;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        bool inline_value = false;
        // Splits at the first "=", so the value may contain further ones. Arguments that do not
        // start with "--" are left whole.
        if (size_t eq = option.find('='); option.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = option.substr(eq + 1);
            option = option.substr(0, eq);
            inline_value = true;
        }
        auto take_value = [&]() -> std::string {
            // An inline value may be empty, as in "--data-dir=", which is why the folder options
            // test for that themselves.
            if (inline_value) return value;
            if (i + 1 >= argc) throw UsageError(option + " needs a value");
            // Moves the loop's index past the value. The next argument is taken as it is, even
            // when it starts with "--".
            return argv[++i];
        };
        if (option == "--help" || option == "-h") {
            // Later arguments and the environment are not checked any more, so help works even
            // where HOME is not set.
            result.action = Action::help;
            return result;
        } else if (option == "--version") {
            result.action = Action::version;
            return result;
        } else if (option == "--listen") {
            parse_listen(take_value(), config);
        } else if (option == "--data-dir") {
            std::string dir = take_value();
            if (dir.empty()) throw UsageError("--data-dir needs a folder");
            config.data_dir = dir;
            data_dir_given = true;
        } else if (option == "--backup-dir") {
            std::string dir = take_value();
            if (dir.empty()) throw UsageError("--backup-dir needs a folder");
            config.backup_dir = dir;
        } else if (option == "--web-root") {
            std::string dir = take_value();
            if (dir.empty()) throw UsageError("--web-root needs a folder");
            config.web_root = dir;
        } else if (option == "--database") {
            database = take_value();
        } else if (option == "--allow-origin") {
            std::string origin = take_value();
            auto normal = http::origin_of(origin);
            if (!normal) throw UsageError("--allow-origin wants an origin like http://host:port, got '" + origin + "'");
            // The normalised form is stored, not the text as typed.
            config.allow_origins.push_back(*normal);
        } else if (option == "--trusted-proxy") {
            std::string address = take_value();
            if (!http::is_ip_address(address))
                throw UsageError("--trusted-proxy wants an IP address, got '" + address + "'");
            config.trusted_proxies.push_back(address);
        } else if (option == "--max-connections-per-address") {
            config.max_connections_per_address = parse_count(option, take_value());
        } else if (option == "--max-streams") {
            config.max_streams = parse_count(option, take_value());
        } else if (option == "--log-format") {
            std::string format = take_value();
            if (format == "text")
                config.log_format = common::LogFormat::text;
            else if (format == "json")
                config.log_format = common::LogFormat::json;
            else
                throw UsageError("--log-format wants text or json, got '" + format + "'");
        } else if (option == "--max-attachment-mib") {
            std::string text = take_value();
            char* end = nullptr;
            long mib = std::strtol(text.c_str(), &end, 10);
            if (text.empty() || *end != '\0' || mib < 1 || mib > 1024)
                throw UsageError("--max-attachment-mib wants a whole number of MiB from 1 to 1024, got '" + text + "'");
            // The bound of 1024 keeps the product at 1073741824 or less, which fits even a 32-bit
            // size_t. The default of 25 MiB is 26214400 bytes.
            config.max_attachment_bytes = static_cast<std::size_t>(mib) * 1024 * 1024;
        } else if (option == "--service-ports") {
            // Without this "--service-ports=no" would switch the ports on.
            if (inline_value) throw UsageError("--service-ports takes no value");
            config.service_ports = true;
        } else {
            throw UsageError("unknown option '" + option + "'");
        }
    }
    // Asked for only when no folder was given, so a server started with --data-dir does not need
    // HOME.
    if (!data_dir_given) config.data_dir = default_data_dir();
    // Waits for the final data folder: with --data-dir /srv/kov the copies go to /srv/kov/backups.
    if (config.backup_dir.empty()) config.backup_dir = config.data_dir / "backups";
    // The option wins, and an empty variable counts as unset.
    if (const char* url = std::getenv("KOV_DATABASE_URL"); !database && url && *url) database = url;
    if (database) {
        try {
            config.database = db::parse_location(*database);
        } catch (const std::invalid_argument& error) {
            // Rethrown as a UsageError, so that a malformed location is reported like other wrong
            // arguments.
            throw UsageError(std::string("--database: ") + error.what() + ", got '" + *database + "'");
        }
    } else {
        config.database.file = config.data_dir / "kov.db";
    }
    // Only the key's presence is checked, and nothing of it is stored in the Config. With SQLite
    // it may be missing.
    if (const char* key = std::getenv("KOV_TOKEN_KEY");
        config.database.engine == db::Engine::postgres && (key == nullptr || *key == '\0'))
        throw UsageError("KOV_TOKEN_KEY must be set with a PostgreSQL database: every node signs tokens with it");
    if (const char* ttl = std::getenv("KOV_ACCESS_TOKEN_TTL"); ttl && *ttl) {
        char* end = nullptr;
        long seconds = std::strtol(ttl, &end, 10);
        // "900" passes, while "15m" stops at the letter and is refused. An empty variable never
        // gets here and leaves the default lifetime.
        if (*end != '\0' || seconds <= 0) throw UsageError("KOV_ACCESS_TOKEN_TTL must be a positive number of seconds");
        config.access_token_lifetime = seconds;
    }
    // Only the form is checked, so that a bad value stops the start; the Config does not carry the
    // time.
    if (const char* start = std::getenv("KOV_CLOCK_START"); start && *start && !common::parse_iso_instant(start))
        throw UsageError("KOV_CLOCK_START must be an ISO-8601 time such as 2026-03-01T23:30:00Z");
    // An empty result means the setting could not be used, and is refused here before anything
    // runs by that clock.
    if (!common::clock_rate_setting())
        throw UsageError("KOV_CLOCK_RATE must be a whole number from 1 to 100000 (clock seconds per real second)");
    return result;
}

}  // namespace kov::app
