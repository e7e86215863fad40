// Storage service under load on loopback, on each database engine: a
// generated corpus of notes (Russian and English), then requests per second,
// p50/p99 latency and the CPU spent per request by kov-server and by the
// database server for the first list page, one note read, one save, a
// search, the same search with its last word still being typed, and notes
// found by the beginning of their title (as the quick switcher asks), against the real kov-server: on SQLite, on
// PostgreSQL with one node, and on PostgreSQL with two nodes sharing the database (requests spread over both); and the
// same search as a raw query on each engine, as the floor.
//
// Usage: kov-server-bench OUTPUT_DIR [NOTE_COUNT]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>

#include "app/modules.hpp"
#include "auth/accounts.hpp"
#include "auth/tokens.hpp"
#include "common/utf8.hpp"
#include "corpus.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "http/url.hpp"
#include "load_client.hpp"
#include "server_child.hpp"
#include "storage/access.hpp"
#include "storage/database_backend.hpp"
#include "storage/note_events.hpp"
#include "support/postgres_cluster.hpp"
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;

namespace {

struct Seeded {
    std::string user;
    std::string token;
    double seconds;
    // Further users with their storage connected and no notes, each with its token.
    std::vector<std::string> other_tokens;
};

// How many users save at once in the row of several users.
constexpr int kSavingUsers = 8;

// The CPU time the processes have used so far, in milliseconds.
double cpu_ms(const std::vector<pid_t>& pids) {
    double ticks = 0;
    for (pid_t pid : pids) {
        std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        for (int index = 3; index <= 15 && fields >> field; ++index)
            if (index == 14 || index == 15) ticks += std::stod(field);  // utime, stime
    }
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The children of `parent` (a PostgreSQL server's backends), now.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const auto name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream file(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto close = text.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        pid_t ppid = 0;
        if (fields >> state >> ppid && ppid == parent) pids.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return pids;
}

// One engine as the rows run on it.
struct Setup {
    std::string engine;                  // "SQLite" or "PostgreSQL"
    db::Database::Options options;       // for seeding and the floor
    std::vector<std::string> node_args;  // for each kov-server
    std::vector<std::string> node_env;
    pid_t database_server = -1;  // PostgreSQL's postmaster; -1 for SQLite
};

// Fills the database through the storage backend itself.
Seeded seed(const Setup& setup, const fs::path& data, std::uint32_t count) {
    auto started = std::chrono::steady_clock::now();
    db::Migrations migrations;
    app::register_migrations(migrations);
    db::Database database(setup.options, migrations);
    {
        // Seeding only: no sync per note (the servers run with a sync on every commit).
        auto lease = database.acquire();
        lease->execute_script(database.engine() == db::Engine::sqlite ? "PRAGMA synchronous=OFF"
                                                                      : "SET synchronous_commit = off");
    }
    std::string user;
    {
        auto lease = database.acquire();
        user = auth::create_local_user(*lease, "bench@example.com", "bench password", 0)->id;
    }
    storage::StorageAccess(database).connect(*database.acquire(), user);
    storage::NoteEvents no_observers;
    auto backend = storage::make_database_backend(database, no_observers);
    for (std::uint32_t i = 0; i < count; ++i) {
        bench::CorpusNote note = bench::corpus_note(i);
        backend->put_note(user, note.id, {note.title, note.content, std::nullopt});
    }
    // Statistics of the fresh tables, as the database keeps them in time.
    if (database.engine() == db::Engine::postgres) database.acquire()->execute_script("ANALYZE");
    auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    std::vector<std::string> other_tokens;
    for (int i = 0; i < kSavingUsers; ++i) {
        std::string other;
        {
            auto lease = database.acquire();
            other =
                auth::create_local_user(*lease, "saver" + std::to_string(i) + "@example.com", "bench password", 0)->id;
        }
        storage::StorageAccess(database).connect(*database.acquire(), other);
        other_tokens.push_back(tokens.issue(other, now.count()));
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {user, tokens.issue(user, now.count()), seconds, std::move(other_tokens)};
}

constexpr int kWorkers = 4;
constexpr auto kDuration = std::chrono::milliseconds(3000);
constexpr std::size_t kCap = 200000;

// The four request rows against `nodes` servers (worker i speaks to node i mod n),
// each row as a table line with the CPU per request of kov-server and of the
// database server.
std::vector<std::string> request_rows(const Setup& setup, const fs::path& data, int nodes, const Seeded& seeded,
                                      std::uint32_t count, bool& failed) {
    std::vector<std::unique_ptr<bench::ServerChild>> servers;
    for (int node = 0; node < nodes; ++node)
        servers.push_back(std::make_unique<bench::ServerChild>(data / ("node-" + std::to_string(node)), setup.node_args,
                                                               setup.node_env));
    std::vector<pid_t> server_pids;
    for (const auto& server : servers) server_pids.push_back(server->pid());
    auto port_of = [&servers](int worker) {
        return servers[static_cast<std::size_t>(worker) % servers.size()]->port();
    };
    const std::string label = "| " + setup.engine + " | " + std::to_string(nodes) + " ";
    std::vector<std::string> rows;
    auto measure = [&](const std::string& name, const std::function<std::function<bool()>(int)>& make_step,
                       int workers = kWorkers) {
        auto database_pids = [&] {
            return setup.database_server > 0 ? children_of(setup.database_server) : std::vector<pid_t>{};
        };
        const double server_before = cpu_ms(server_pids), database_before = cpu_ms(database_pids());
        bench::LoadResult result = bench::run_load(name, workers, kDuration, kCap, make_step);
        const double server_cpu = cpu_ms(server_pids) - server_before;
        const double database_cpu = cpu_ms(database_pids()) - database_before;
        const double requests = std::max<double>(1, static_cast<double>(result.requests));
        char cpu[96];
        std::snprintf(cpu, sizeof cpu, " %.3f | %.3f |", server_cpu / requests, database_cpu / requests);
        rows.push_back(label + bench::table_row(result) + cpu);
        failed = failed || result.failures > 0;
    };
    auto get = [&](auto target_of) {
        return [&, target_of](int worker) -> std::function<bool()> {
            auto connection = std::make_shared<bench::Connection>(port_of(worker));
            auto random = std::make_shared<std::mt19937>(worker);
            return [connection, random, target_of, &seeded] {
                std::string answer;
                return connection->request("GET", target_of(*random), seeded.token, "", answer) == 200;
            };
        };
    };
    const std::string search_target = "/api/notes?limit=20&search=" + http::percent_encode(bench::sample_search());
    measure("list, first page (20)", get([](std::mt19937&) { return std::string("/api/notes?limit=20"); }));
    measure("read one note",
            get([count](std::mt19937& random) { return "/api/notes/note-" + std::to_string(random() % count); }));
    // Saves of one note per worker, each worker as `token_of(worker)`.
    auto saves = [&](const std::string& tag, std::function<const std::string&(int)> token_of) {
        return [&, tag, token_of](int worker) -> std::function<bool()> {
            auto connection = std::make_shared<bench::Connection>(port_of(worker));
            auto version = std::make_shared<int>(0);
            std::string id = "bench-save-" + tag + "-" + std::to_string(nodes) + "-" + std::to_string(worker);
            const std::string& token = token_of(worker);
            return [connection, version, id, &token] {
                bench::CorpusNote note = bench::corpus_note(static_cast<std::uint32_t>(*version) + 7);
                nlohmann::json body = {{"title", note.title}, {"content", note.content}};
                if (*version > 0) body["version"] = *version;
                std::string answer;
                if (connection->request("PUT", "/api/notes/" + id, token, body.dump(), answer) != 200) return false;
                *version = nlohmann::json::parse(answer)["version"];
                return true;
            };
        };
    };
    auto one_user = [&seeded](int) -> const std::string& { return seeded.token; };
    if (nodes == 1) measure("save one note, 1 writer", saves("single", one_user), 1);
    measure("save one note", saves("shared", one_user));
    measure("save, " + std::to_string(kSavingUsers) + " users at once",
            saves("users",
                  [&seeded](int worker) -> const std::string& {
                      return seeded.other_tokens[static_cast<std::size_t>(worker)];
                  }),
            kSavingUsers);
    measure("search, 2 words, first page", get([&search_target](std::mt19937&) { return search_target; }));
    const std::string typed_target = "/api/notes?limit=20&search=" + http::percent_encode(bench::sample_typed_search());
    measure("search, last word begun, first page", get([&typed_target](std::mt19937&) { return typed_target; }));
    // The beginnings of the corpus's titles, two letters typed, as the quick switcher asks.
    measure("titles beginning with 2 letters (20)", get([count](std::mt19937& random) {
                std::string title = bench::corpus_note(static_cast<std::uint32_t>(random() % count)).title;
                return "/api/notes?limit=20&title=" + http::percent_encode(std::string(common::utf16_prefix(title, 2)));
            }));
    return rows;
}

// The search as one raw query in the engine's own words (the floor under the
// search row), and how many notes it matches.
std::string floor_row(const Setup& setup, const Seeded& seeded, std::size_t& hits) {
    db::Migrations none;
    db::Database database(setup.options, none);
    auto connection = database.acquire();
    const bool sqlite = database.engine() == db::Engine::sqlite;
    // As the server searches: a plan made for the words (see PostgresBackend).
    if (!sqlite) connection->execute_script("SET plan_cache_mode = force_custom_plan");
    const std::string match = sqlite ? "\"медитация\" \"подарок\"" : "медитация & подарок";
    static constexpr db::Sql kCount{
        "SELECT COUNT(*) FROM notes WHERE user_id = ?1 AND rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH "
        "?2)",
        "SELECT COUNT(*) FROM notes WHERE user_id = ?1 AND search @@ to_tsquery('kov_search', ?2)"};
    static constexpr db::Sql kPage{
        "SELECT id, title, preview, entities, mood, version, updated_at FROM notes WHERE user_id = ?1"
        " AND rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?2)"
        " ORDER BY updated_at DESC, id DESC LIMIT 21",
        "SELECT id, title, preview, entities, mood, version, updated_at FROM notes WHERE user_id = ?1"
        " AND search @@ to_tsquery('kov_search', ?2) ORDER BY updated_at DESC, id DESC LIMIT 21"};
    {
        auto total = connection->prepare(kCount);
        total.bind(1, seeded.user).bind(2, match);
        if (total.step()) hits = static_cast<std::size_t>(total.integer(0));
    }
    auto result =
        bench::run_local(sqlite ? "raw FTS5 query (floor)" : "raw text-search query (floor)", kDuration, kCap, [&] {
            auto statement = connection->prepare(kPage);
            statement.bind(1, seeded.user).bind(2, match);
            while (statement.step()) {
            }
        });
    return "| " + setup.engine + " | - " + bench::table_row(result) + " - | - |";
}

std::string temp_folder() {
    std::string pattern = (fs::temp_directory_path() / "kov-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-bench OUTPUT_DIR [NOTE_COUNT]\n";
        return 2;
    }
    fs::path output = argv[1];
    std::uint32_t count = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 100000;
    crypto::initialise();
    // Every node of a shared database signs with one key; the bench signs its token with it too.
    ::setenv("KOV_TOKEN_KEY", "bench-token-key-shared-by-every-node-0123456789", 1);
    bool failed = false;
    std::vector<std::string> rows;
    std::ostringstream notes;

    {
        fs::path data = temp_folder();
        Setup sqlite{"SQLite", {data / "node-0" / "kov.db", {text::register_search_tokenizer}, {}}, {}, {}};
        fs::create_directories(data / "node-0");
        Seeded seeded = seed(sqlite, data, count);
        std::cerr << "SQLite: seeded " << count << " notes in " << seeded.seconds << " s\n";
        for (auto& row : request_rows(sqlite, data, 1, seeded, count, failed)) rows.push_back(row);
        std::size_t hits = 0;
        rows.push_back(floor_row(sqlite, seeded, hits));
        notes << "SQLite seeded in " << static_cast<int>(seeded.seconds) << " s; the search matches " << hits
              << " notes.\n";
        std::error_code ec;
        fs::remove_all(data, ec);
    }
    if (kov::test::PostgresCluster::available()) {
        kov::test::PostgresCluster cluster(kov::test::PostgresCluster::Commits::synced);
        cluster.create_database("bench");
        fs::path data = temp_folder();
        Setup postgres{"PostgreSQL",
                       {{}, {}, cluster.url("bench")},
                       {"--database", cluster.url("bench")},
                       {},
                       cluster.server_pid()};
        Seeded seeded = seed(postgres, data, count);
        std::cerr << "PostgreSQL: seeded " << count << " notes in " << seeded.seconds << " s\n";
        for (int nodes : {1, 2})
            for (auto& row : request_rows(postgres, data, nodes, seeded, count, failed)) rows.push_back(row);
        std::size_t hits = 0;
        rows.push_back(floor_row(postgres, seeded, hits));
        notes << "PostgreSQL " << cluster.query("postgres", "SHOW server_version") << " seeded in "
              << static_cast<int>(seeded.seconds) << " s; the search matches " << hits << " notes.\n";
        std::error_code ec;
        fs::remove_all(data, ec);
    } else {
        notes << "PostgreSQL is not installed: its rows were skipped.\n";
    }

    std::ostringstream table;
    table << "Storage on loopback: " << count << " notes (half Russian, half English), " << kWorkers
          << " keep-alive connections (one in the row of 1 writer, " << kSavingUsers
          << " in the row of several users, each its own user), " << kDuration.count() / 1000 << " s per row; search \""
          << bench::sample_search() << "\". Commits wait for the disk on both engines. CPU per request: kov-server"
          << " processes and PostgreSQL's backends (SQLite runs inside kov-server).\n"
          << notes.str() << "\n"
          << "| engine | nodes | request | count | req/s | p50 ms | p99 ms | failed | kov-server CPU ms/req |"
             " database CPU ms/req |\n|---|---|---|---|---|---|---|---|---|---|\n";
    for (const auto& row : rows) table << row << "\n";
    std::cout << table.str();
    std::error_code ec;
    fs::create_directories(output, ec);
    std::ofstream(output / "server-storage.md") << table.str();
    return failed ? 1 : 0;
}
