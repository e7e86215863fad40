// Note history under a long writing session: one note of 5,000 characters
// saved every 2 s of server clock for an hour (the server's clock runs faster
// than real time, KOV_CLOCK_RATE), then the revisions it kept, the size of the
// database, and the times of listing the history and restoring a revision;
// and the list of a note with 1,000 revisions. On SQLite, over loopback.
//
// Usage: kov-server-history-bench OUTPUT_DIR [MINUTES]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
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
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Clock seconds per real second: an hour of saves every 2 s in 18 s.
constexpr int kClockRate = 200;
constexpr int kSaveEveryClockMs = 2000;
constexpr std::size_t kNoteChars = 5000;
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
        std::string word = n == round % 700 ? "правка" + std::to_string(round) : words[(n * 7) % 10];
        paragraph += (paragraph.empty() ? "" : " ") + word;
        total += word.size() / 2 + 1;  // Cyrillic letters take two bytes
        ++n;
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

std::uintmax_t database_bytes(const fs::path& data) {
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
        if (connection.request("GET", target, token, "", answer) != 200) return -1;
        json page = json::parse(answer);
        count += static_cast<int>(page["revisions"].size());
        if (!page["hasMore"].get<bool>()) return count;
        cursor = page["nextCursor"].get<std::string>();
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-history-bench OUTPUT_DIR [MINUTES]\n";
        return 2;
    }
    fs::path output = argv[1];
    int minutes = argc > 2 ? std::stoi(argv[2]) : 60;
    crypto::initialise();
    fs::path data = fs::temp_directory_path() / ("kov-history-bench-" + std::to_string(::getpid()));
    fs::create_directories(data);
    const std::string user = "u-long-session";
    {
        db::Migrations migrations;
        app::register_migrations(migrations);
        db::Database database({data / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
        storage::StorageAccess access(database);
        auto connection = database.acquire();
        access.connect(*connection, user);
    }
    auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
    std::string token = tokens.issue(user, now_ms() / 1000);

    int saves = minutes * 60 * 1000 / kSaveEveryClockMs;
    int failures = 0, revisions = 0, many = 0;
    std::uintmax_t bytes_after_session = 0;
    double session_seconds = 0;
    std::vector<bench::LoadResult> results;
    std::vector<std::string> env = {"KOV_CLOCK_RATE=" + std::to_string(kClockRate), "KOV_ACCESS_TOKEN_TTL=1000000000"};
    std::int64_t version = 0;
    {
        bench::ServerChild server(data, {}, env);
        bench::Connection connection(server.port());
        std::string answer;
        auto start = std::chrono::steady_clock::now();
        auto interval = std::chrono::microseconds(kSaveEveryClockMs * 1000 / kClockRate);
        for (int i = 0; i < saves; ++i) {
            std::this_thread::sleep_until(start + interval * i);
            json body = {{"title", "Долгая сессия"}, {"content", note_content(kNoteChars, i)}};
            if (version > 0) body["version"] = version;
            if (connection.request("PUT", "/api/notes/session", token, body.dump(), answer) != 200) {
                ++failures;
                continue;
            }
            version = json::parse(answer)["version"].get<std::int64_t>();
        }
        session_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        revisions = count_revisions(connection, token, "session");
    }
    // The server has stopped: its log is written back into the database file.
    bytes_after_session = database_bytes(data);
    {
        bench::ServerChild server(data, {}, env);
        bench::Connection connection(server.port());
        std::string answer;
        results.push_back(bench::run_load("GET the history (50 newest)", 1, 2000ms, 2000, [&](int) {
            auto client = std::make_shared<bench::Connection>(server.port());
            return std::function<bool()>([client, &token] {
                std::string page;
                return client->request("GET", "/api/notes/session/revisions", token, "", page) == 200;
            });
        }));
        json listed = json::parse([&] {
            std::string page;
            connection.request("GET", "/api/notes/session/revisions?limit=100", token, "", page);
            return page;
        }());
        std::string oldest = listed["revisions"].back()["id"];
        results.push_back(bench::run_load("POST restore of the oldest revision", 1, 2000ms, 200, [&](int) {
            auto client = std::make_shared<bench::Connection>(server.port());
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
        for (int i = 1; i < kManyRevisions; ++i) {
            json kept = {{"title", "Тысяча версий"}, {"content", note_content(kNoteChars, i)}, {"kind", "conflict"}};
            if (connection.request("POST", "/api/notes/many/revisions", token, kept.dump(), answer) != 201) ++failures;
        }
        many = count_revisions(connection, token, "many");
        results.push_back(bench::run_load("GET 100 of 1,000 revisions", 1, 2000ms, 2000, [&](int) {
            auto client = std::make_shared<bench::Connection>(server.port());
            return std::function<bool()>([client, &token] {
                std::string page;
                return client->request("GET", "/api/notes/many/revisions?limit=100", token, "", page) == 200;
            });
        }));
        results.push_back(bench::run_load("GET all 1,000 revisions (10 pages)", 1, 2000ms, 500, [&](int) {
            auto client = std::make_shared<bench::Connection>(server.port());
            return std::function<bool()>([client, &token] { return count_revisions(*client, token, "many") == 1000; });
        }));
    }
    std::uintmax_t bytes_at_end = database_bytes(data);
    std::error_code ec;
    fs::remove_all(data, ec);

    std::ostringstream table;
    char line[400];
    std::snprintf(line, sizeof line,
                  "Note history: one note of %zu characters saved every %d s of server clock for %d min (%d saves, "
                  "%.1f s of real time at %dx), on SQLite.\n\n"
                  "- revisions kept: %d\n- database after the session: %.2f MiB (%.2f MiB with the 1,000 "
                  "revisions of the second note and the restores measured)\n- revisions of the note with 1,000: "
                  "%d\n\n",
                  kNoteChars, kSaveEveryClockMs / 1000, minutes, saves, session_seconds, kClockRate, revisions,
                  bytes_after_session / 1048576.0, bytes_at_end / 1048576.0, many);
    table << line << "| request | count | req/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|---|\n";
    for (const auto& result : results) table << bench::table_row(result) << "\n";
    table << "\nGoal: the list of 1,000 revisions of one note in under 20 ms.\n";
    std::cout << table.str();
    fs::create_directories(output, ec);
    std::ofstream(output / "server-history.md") << table.str();
    bool failed = failures > 0 || revisions < 0 || many != kManyRevisions;
    for (const auto& result : results) failed = failed || result.failures > 0;
    return failed ? 1 : 0;
}
