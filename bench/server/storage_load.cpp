// Storage service under load on loopback: a generated corpus of 100,000
// notes (Russian and English), then requests per second and p50/p99 latency
// for the first list page, one note read, one save and a search, against the
// real kov-server; and the same search as a raw FTS5 query, as the floor.
//
// Usage: kov-server-bench OUTPUT_DIR [NOTE_COUNT]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>

#include "app/modules.hpp"
#include "auth/accounts.hpp"
#include "auth/tokens.hpp"
#include "corpus.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "http/url.hpp"
#include "load_client.hpp"
#include "server_child.hpp"
#include "storage/access.hpp"
#include "storage/local_backend.hpp"
#include "storage/note_events.hpp"
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;

namespace {

struct Seeded {
    std::string user;
    std::string token;
    double seconds;
};

db::Database open_database(const fs::path& data, const db::Migrations& migrations) {
    return db::Database({data / "kov.db", {text::register_search_tokenizer}}, migrations);
}

// Fills a fresh data folder through the storage backend itself.
Seeded seed(const fs::path& data, std::uint32_t count) {
    auto started = std::chrono::steady_clock::now();
    db::Migrations migrations;
    app::register_migrations(migrations);
    db::Database database = open_database(data, migrations);
    {
        // Seeding only: no sync per note (the server runs with a full sync).
        auto lease = database.acquire();
        lease->execute_script("PRAGMA synchronous=OFF");
    }
    std::string user;
    {
        auto lease = database.acquire();
        user = auth::create_local_user(*lease, "bench@example.com", "bench password", 0)->id;
    }
    storage::StorageAccess(database).connect(*database.acquire(), user);
    storage::NoteEvents no_observers;
    storage::LocalBackend backend(database, no_observers);
    for (std::uint32_t i = 0; i < count; ++i) {
        bench::CorpusNote note = bench::corpus_note(i);
        backend.put_note(user, note.id, {note.title, note.content, std::nullopt});
    }
    auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return {user, tokens.issue(user, now.count()), seconds};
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
    std::string pattern = (fs::temp_directory_path() / "kov-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    fs::path data = pattern;

    Seeded seeded = seed(data, count);
    std::cerr << "seeded " << count << " notes in " << seeded.seconds << " s\n";
    const int workers = 4;
    const auto duration = 3000ms;
    const std::size_t cap = 200000;
    std::string search_target = "/api/notes?limit=20&search=" + http::percent_encode(bench::sample_search());
    std::vector<bench::LoadResult> results;
    std::size_t search_hits = 0;
    {
        bench::ServerChild server(data);
        auto get = [&](auto target_of) {
            return [&, target_of](int worker) -> std::function<bool()> {
                auto connection = std::make_shared<bench::Connection>(server.port());
                auto random = std::make_shared<std::mt19937>(worker);
                return [connection, random, target_of, &seeded] {
                    std::string answer;
                    return connection->request("GET", target_of(*random), seeded.token, "", answer) == 200;
                };
            };
        };
        results.push_back(bench::run_load("list, first page (20)", workers, duration, cap,
                                          get([](std::mt19937&) { return std::string("/api/notes?limit=20"); })));
        results.push_back(bench::run_load("read one note", workers, duration, cap, get([count](std::mt19937& random) {
                                              return "/api/notes/note-" + std::to_string(random() % count);
                                          })));
        results.push_back(
            bench::run_load("save one note", workers, duration, cap, [&](int worker) -> std::function<bool()> {
                auto connection = std::make_shared<bench::Connection>(server.port());
                auto version = std::make_shared<int>(0);
                std::string id = "bench-save-" + std::to_string(worker);
                return [connection, version, id, &seeded] {
                    bench::CorpusNote note = bench::corpus_note(static_cast<std::uint32_t>(*version) + 7);
                    nlohmann::json body = {{"title", note.title}, {"content", note.content}};
                    if (*version > 0) body["version"] = *version;
                    std::string answer;
                    if (connection->request("PUT", "/api/notes/" + id, seeded.token, body.dump(), answer) != 200)
                        return false;
                    *version = nlohmann::json::parse(answer)["version"];
                    return true;
                };
            }));
        results.push_back(bench::run_load("search, 2 words, first page", workers, duration, cap,
                                          get([&search_target](std::mt19937&) { return search_target; })));
    }
    {
        db::Migrations none;
        db::Database database = open_database(data, none);
        auto connection = database.acquire();
        std::string match;
        for (const std::string& word : {std::string("медитация"), std::string("подарок")})
            match += (match.empty() ? "\"" : " \"") + word + "\"";
        {
            auto total = connection->prepare(
                "SELECT COUNT(*) FROM notes WHERE user_id = ?1"
                " AND rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?2)");
            total.bind(1, seeded.user).bind(2, match);
            if (total.step()) search_hits = static_cast<std::size_t>(total.integer(0));
        }
        results.push_back(bench::run_local("raw FTS5 query (floor)", duration, cap, [&] {
            auto statement = connection->prepare(
                "SELECT id, title, preview, entities, mood, version, updated_at FROM notes WHERE user_id = ?1"
                " AND rid IN (SELECT rowid FROM notes_fts WHERE notes_fts MATCH ?2)"
                " ORDER BY updated_at DESC, id DESC LIMIT 21");
            statement.bind(1, seeded.user).bind(2, match);
            while (statement.step()) {
            }
        }));
    }
    std::error_code ec;
    fs::remove_all(data, ec);

    std::ostringstream table;
    table << "Storage on loopback: " << count << " notes (half Russian, half English), " << workers
          << " keep-alive connections, " << duration.count() / 1000 << " s per row; search \"" << bench::sample_search()
          << "\" matches " << search_hits << " notes. Seeding took " << static_cast<int>(seeded.seconds) << " s.\n\n"
          << "| request | count | req/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|---|\n";
    for (const auto& result : results) table << bench::table_row(result) << "\n";
    std::cout << table.str();
    fs::create_directories(output, ec);
    std::ofstream(output / "server-storage.md") << table.str();
    for (const auto& result : results)
        if (result.failures) return 1;
    return 0;
}
