// Note history under a long writing session: one note of 5,000 characters
// saved every 2 s of server clock for an hour (the server's clock runs faster
// than real time, KOV_CLOCK_RATE), then the revisions it kept, the size of the
// database, and the times of listing the history and restoring a revision;
// and the list of a note with 1,000 revisions. On SQLite and, when it is
// installed, PostgreSQL, over loopback.
//
// Usage: kov-server-history-bench OUTPUT_DIR [MINUTES]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "app/modules.hpp"
#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "load_client.hpp"
#include "server_child.hpp"
#include "storage/access.hpp"
#include "support/postgres_cluster.hpp"
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Clock seconds per real second: an hour of saves every 2 s in 18 s.
constexpr int kClockRate = 200;
// At 200x this is one save every 10 ms of real time.
constexpr int kSaveEveryClockMs = 2000;
constexpr std::size_t kNoteChars = 5000;
// The row labels, the table text and the check of the full listing spell out 1,000 and 10 pages
// themselves, so they change together with this value.
constexpr int kManyRevisions = 1000;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// A note envelope of about `chars` characters of prose whose `round`-th word
// changes with each save, as typing would change it.
std::string note_content(std::size_t chars, int round) {
    static const char* words[] = {"утро", "море",  "тетрадь", "письмо", "дорога",
                                  "сад",  "город", "окно",    "чай",    "ветер"};
    json blocks = json::array();
    std::string paragraph;
    std::size_t total = 0;
    int n = 0;
    while (total < chars) {
        // The edited position wraps at 700, so round 701 edits word 1 again but with a new number.
        // A note of 5,000 characters has over 800 words, so the edit always falls inside it.
        std::string word = n == round % 700 ? "правка" + std::to_string(round) : words[(n * 7) % 10];
        paragraph += (paragraph.empty() ? "" : " ") + word;
        total += word.size() / 2 + 1;  // Cyrillic letters take two bytes
        ++n;
        // Closes a paragraph past 600 bytes, about 300 letters. The second condition flushes the
        // last, shorter paragraph when the loop is about to end; without it that text would be
        // lost.
        if (paragraph.size() > 600 || total >= chars) {
            blocks.push_back({{"id", "b" + std::to_string(blocks.size())},
                              {"type", "paragraph"},
                              {"attrs", json::object()},
                              {"content", {{{"text", paragraph}, {"marks", json::array()}}}},
                              {"children", json::array()},
                              {"annotations", json::array()}});
            paragraph.clear();
        }
    }
    return json{
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "doc"}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", json::array()}}}}
        .dump();
}

// Adds up the database file and its two side files, since recent writes may still sit in the log.
// A file that does not exist counts as zero.
std::uintmax_t sqlite_bytes(const fs::path& data) {
    std::uintmax_t total = 0;
    for (const char* name : {"kov.db", "kov.db-wal", "kov.db-shm"}) {
        std::error_code ec;
        auto size = fs::file_size(data / name, ec);
        if (!ec) total += size;
    }
    return total;
}

// Every revision of the note, page by page; -1 when a page fails.
int count_revisions(bench::Connection& connection, const std::string& token, const std::string& note) {
    int count = 0;
    std::string cursor;
    for (;;) {
        std::string answer;
        std::string target =
            "/api/notes/" + note + "/revisions?limit=100" + (cursor.empty() ? "" : "&cursor=" + cursor);
        // The cursor is empty for the first page; later pages pass on the one the page before
        // returned, which is read only when hasMore is true. With 100 per page, 1,000 revisions
        // take ten requests.
        if (connection.request("GET", target, token, "", answer) != 200) return -1;
        json page = json::parse(answer);
        count += static_cast<int>(page["revisions"].size());
        if (!page["hasMore"].get<bool>()) return count;
        cursor = page["nextCursor"].get<std::string>();
    }
}

// One engine's database: how the bench opens it, how the server is told of
// it, and how big it is now.
struct Engine {
    std::string name;
    db::Database::Options options;
    std::vector<std::string> server_args;
    // Asked before the first server starts and again after it has stopped, so both sizes are taken
    // with no server running.
    std::function<std::uintmax_t()> bytes;
};

// The two revision counts hold -1 when a page of the listing failed, and main turns that into a
// failed run. Failures cover both the session's saves and the posts that fill the second note.
struct Figures {
    int saves = 0;
    int failures = 0;
    int revisions = 0;
    int many = 0;
    double session_seconds = 0;
    std::uintmax_t bytes_before = 0;
    std::uintmax_t bytes_after_session = 0;
    std::vector<bench::LoadResult> results;
};

// Each worker gets one connection that its requests share. The token is captured by reference and
// must outlive the run, while the target is copied into the action.
bench::LoadResult timed_get(std::uint16_t port, const std::string& name, const std::string& token,
                            const std::string& target, std::chrono::milliseconds row_time) {
    return bench::run_load(name, 1, row_time, 2000, [&](int) {
        auto client = std::make_shared<bench::Connection>(port);
        return std::function<bool()>([client, &token, target] {
            std::string page;
            return client->request("GET", target, token, "", page) == 200;
        });
    });
}

// Prepares the database, plays the session against one server, stops it to measure the size, then
// starts a second server on the same data for the timed rows. The order matters: the size must be
// read before the restores and the second note add their own data.
Figures run_engine(const Engine& engine, const fs::path& data, int minutes) {
    // A short run (the smoke run of the tests) measures each row briefly.
    std::chrono::milliseconds row_time = minutes >= 60 ? 2000ms : 200ms;
    const std::string user = "u-long-session";
    {
        // Creates the schema and connects the user before any server runs. The block closes the
        // bench's own database before a server opens the same one.
        db::Migrations migrations;
        app::register_migrations(migrations);
        db::Database database(engine.options, migrations);
        storage::StorageAccess access(database);
        auto connection = database.acquire();
        access.connect(*connection, user);
    }
    auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
    // Issued on the bench's real clock, in seconds. The server's clock at 200x covers 24 hours in
    // 432 real seconds, which matters for anything with a lifetime.
    std::string token = tokens.issue(user, now_ms() / 1000);
    std::vector<std::string> env = {"KOV_CLOCK_RATE=" + std::to_string(kClockRate), "KOV_ACCESS_TOKEN_TTL=1000000000"};

    Figures figures;
    // 60 minutes give 60 * 60 * 1000 / 2000 = 1800 saves. This is the number tried; those that
    // fail are counted apart.
    figures.saves = minutes * 60 * 1000 / kSaveEveryClockMs;
    figures.bytes_before = engine.bytes();
    // Zero means that no save has succeeded yet, so the first request carries no version.
    std::int64_t version = 0;
    {
        // The connection is declared after the server and so is destroyed before it when the block
        // ends.
        bench::ServerChild server(data, engine.server_args, env);
        bench::Connection connection(server.port());
        std::string answer;
        auto start = std::chrono::steady_clock::now();
        auto interval = std::chrono::microseconds(kSaveEveryClockMs * 1000 / kClockRate);
        for (int i = 0; i < figures.saves; ++i) {
            // Waits for fixed points in time, not for a pause after each save. A slow save does
            // not shift the schedule: the ones behind it go out at once until the session has
            // caught up.
            std::this_thread::sleep_until(start + interval * i);
            json body = {{"title", "Долгая сессия"}, {"content", note_content(kNoteChars, i)}};
            if (version > 0) body["version"] = version;
            // After a failure the version stays at the last accepted one, and the next save sends
            // that again.
            if (connection.request("PUT", "/api/notes/session", token, body.dump(), answer) != 200) {
                ++figures.failures;
                continue;
            }
            version = json::parse(answer)["version"].get<std::int64_t>();
        }
        figures.session_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Has to happen inside the block, while this server still answers.
        figures.revisions = count_revisions(connection, token, "session");
    }
    // The server has stopped: SQLite's log is written back into the database file.
    figures.bytes_after_session = engine.bytes();

    // A new process with its own port, so the connection is new as well.
    bench::ServerChild server(data, engine.server_args, env);
    bench::Connection connection(server.port());
    std::string answer;
    figures.results.push_back(timed_get(server.port(), engine.name + ": GET the history (50 newest)", token,
                                        "/api/notes/session/revisions", row_time));
    connection.request("GET", "/api/notes/session/revisions?limit=100", token, "", answer);
    // Takes the last entry of a page of up to 100, which is the oldest of all when the kept
    // history fits in that page. The list must not be empty.
    std::string oldest = json::parse(answer)["revisions"].back()["id"];
    figures.results.push_back(
        bench::run_load(engine.name + ": POST restore of the oldest revision", 1, row_time, 200, [&](int) {
            auto client = std::make_shared<bench::Connection>(server.port());
            // Each restore returns a new version of the note, which the next one must send. The
            // version is shared by reference without a lock, so this row has to stay at one
            // worker.
            return std::function<bool()>([client, &token, &oldest, &version] {
                std::string note;
                std::string target = "/api/notes/session/revisions/" + oldest + "/restore";
                if (client->request("POST", target, token, json{{"version", version}}.dump(), note) != 200)
                    return false;
                version = json::parse(note)["version"].get<std::int64_t>();
                return true;
            });
        }));

    // A note with 1,000 revisions (texts set aside in conflicts are never thinned).
    json first = {{"title", "Тысяча версий"}, {"content", note_content(kNoteChars, 0)}};
    connection.request("PUT", "/api/notes/many", token, first.dump(), answer);
    // Starts at 1 because the PUT above accounts for the first revision; 999 posts bring the total
    // to 1,000, which main checks.
    for (int i = 1; i < kManyRevisions; ++i) {
        json kept = {{"title", "Тысяча версий"}, {"content", note_content(kNoteChars, i)}, {"kind", "conflict"}};
        // A created revision answers 201, unlike the saves and restores, which answer 200.
        if (connection.request("POST", "/api/notes/many/revisions", token, kept.dump(), answer) != 201)
            ++figures.failures;
    }
    figures.many = count_revisions(connection, token, "many");
    figures.results.push_back(timed_get(server.port(), engine.name + ": GET 100 of 1,000 revisions", token,
                                        "/api/notes/many/revisions?limit=100", row_time));
    figures.results.push_back(
        bench::run_load(engine.name + ": GET all 1,000 revisions (10 pages)", 1, row_time, 500, [&](int) {
            auto client = std::make_shared<bench::Connection>(server.port());
            // One action here is ten requests in a row, so its time is that of the whole listing.
            // A wrong total fails it just as a failed page does.
            return std::function<bool()>([client, &token] { return count_revisions(*client, token, "many") == 1000; });
        }));
    return figures;
}

// mkdtemp writes the final name over the X's in place, so the string must be writable. The caller
// removes the folder.
std::string temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "kov-history-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

// The columns must match the table header in main. Growth is worked out in doubles because the
// sizes are unsigned and would wrap if the database had shrunk.
std::string figures_line(const std::string& engine, const Figures& figures) {
    char line[400];
    std::snprintf(
        line, sizeof line, "| %s | %d | %.1f s | %d | %.2f MiB | %.2f MiB | %d |\n", engine.c_str(), figures.saves,
        figures.session_seconds, figures.revisions, figures.bytes_after_session / 1048576.0,
        (static_cast<double>(figures.bytes_after_session) - static_cast<double>(figures.bytes_before)) / 1048576.0,
        figures.many);
    return line;
}

}  // namespace

// Exits with 2 on missing arguments, 1 when something failed and 0 otherwise. A missing PostgreSQL
// is noted in the report and does not fail the run.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-history-bench OUTPUT_DIR [MINUTES]\n";
        return 2;
    }
    fs::path output = argv[1];
    int minutes = argc > 2 ? std::stoi(argv[2]) : 60;
    crypto::initialise();
    // Servers of a shared database sign with one key; the bench signs its token with it too.
    ::setenv("KOV_TOKEN_KEY", "history-bench-token-key-0123456789-abcdef", 1);

    std::vector<std::pair<std::string, Figures>> runs;
    std::string postgres_note;
    {
        fs::path data = temp_folder();
        // SQLite fills the path and the tokenizer hook and leaves the database URL empty;
        // PostgreSQL below does the reverse and passes the URL to the server as well.
        Engine sqlite{"SQLite", {data / "kov.db", {text::register_search_tokenizer}, {}}, {}, [data] {
                          return sqlite_bytes(data);
                      }};
        runs.emplace_back("SQLite", run_engine(sqlite, data, minutes));
        std::error_code ec;
        // The error code overload does not throw, so a folder that cannot be removed does not lose
        // the figures.
        fs::remove_all(data, ec);
    }
    if (kov::test::PostgresCluster::available()) {
        // Must outlive run_engine, since the size callback below holds the cluster by reference.
        kov::test::PostgresCluster cluster(kov::test::PostgresCluster::Commits::synced);
        cluster.create_database("history");
        fs::path data = temp_folder();
        // pg_database_size leaves out the write-ahead log, which belongs to the whole cluster,
        // whereas the SQLite figure includes any log file still present.
        Engine postgres{"PostgreSQL", {{}, {}, cluster.url("history")}, {"--database", cluster.url("history")}, [&] {
                            return static_cast<std::uintmax_t>(
                                std::stoull(cluster.query("history", "SELECT pg_database_size('history')")));
                        }};
        runs.emplace_back("PostgreSQL", run_engine(postgres, data, minutes));
        std::error_code ec;
        fs::remove_all(data, ec);
    } else {
        postgres_note = "PostgreSQL is not installed: its rows were skipped.\n";
    }

    std::ostringstream table;
    table << "Note history: one note of " << kNoteChars << " characters saved every " << kSaveEveryClockMs / 1000
          << " s of server clock for " << minutes << " min (the clock at " << kClockRate
          << "x); then a note with 1,000 revisions.\n"
          << postgres_note << "\n"
          << "| engine | saves | real time | revisions kept | database after the session | growth over the session |"
             " revisions of the second note |\n|---|---|---|---|---|---|---|\n";
    for (const auto& [engine, figures] : runs) table << figures_line(engine, figures);
    table << "\n| request | count | req/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|---|\n";
    bool failed = false;
    for (const auto& [engine, figures] : runs) {
        for (const auto& result : figures.results) {
            table << bench::table_row(result) << "\n";
            failed = failed || result.failures > 0;
        }
        // A session may keep any number of revisions, as long as they could be counted; the second
        // note must show exactly 1,000.
        failed = failed || figures.failures > 0 || figures.revisions < 0 || figures.many != kManyRevisions;
    }
    // The goal is printed for the reader and has no part in the exit code.
    table << "\nGoal: the list of 1,000 revisions of one note in under 20 ms.\n";
    // Printed before the file is written, so the figures are seen even if the output folder cannot
    // be made.
    std::cout << table.str();
    std::error_code ec;
    fs::create_directories(output, ec);
    std::ofstream(output / "server-history.md") << table.str();
    return failed ? 1 : 0;
}
