// The statistics report of a heavy writer: 365 days over 100,000 writing-log
// entries (and a mood on every tenth), in the time zone Europe/Moscow, asked
// over loopback from the real kov-server, and the same report built in process.
//
// Usage: kov-server-stats-bench OUTPUT_DIR [ENTRIES]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/modules.hpp"
#include "auth/tokens.hpp"
#include "common/time_zone.hpp"
#include "common/utc_time.hpp"
#include "crypto/encoding.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"
#include "load_client.hpp"
#include "notifications/notifier.hpp"
#include "server_child.hpp"
#include "stats/writing_log.hpp"
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;

namespace {

constexpr int kDays = 365;
// At the default 100,000 entries each note is saved 50 times.
constexpr std::uint32_t kNotes = 2000;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// `entries` saves spread over the last 365 days through the statistics' own
// log; returns the user.
std::string seed(db::Database& database, std::uint32_t entries, std::int64_t now) {
    // Stands for the one user whose entries fill the log; main needs the id for the reads and for
    // the token.
    const std::string user = "u-heavy-writer";
    notifications::NotificationHub streams(notifications::keep_alive_interval());
    db::Broadcast alone("");  // one node
    notifications::StreamNotifier notifier(streams, alone);
    stats::WritingLog log(notifier);
    auto connection = database.acquire();
    // Has to come before the transaction, as SQLite does not allow the change inside one.
    connection->execute_script("PRAGMA synchronous=OFF");
    db::Transaction transaction(*connection);
    for (std::uint32_t i = 0; i < entries; ++i) {
        // Oldest first, as saves come; a few hundred a day at any hour.
        std::int64_t back = static_cast<std::int64_t>(entries - 1 - i) * kDays * 86'400'000LL / entries;
        // The last entry falls exactly on `now`. With 100,000 entries the step is 315,360 ms, a
        // little over five minutes, or about 274 entries a day, and the first entry lies one step
        // short of 365 days back. Multiplying before dividing keeps the steps even.
        std::int64_t at = now - back;
        // 7919 shares no factor with 2000, so 2,000 entries in a row touch 2,000 different notes,
        // as long as the product fits in 32 bits. Entries 0, 1 and 2 go to notes 0, 1919 and 1838,
        // so the saves jump between notes.
        std::string note = "note-" + std::to_string(i * 7919 % kNotes);
        std::string content;
        // The other entries pass empty content and so carry no mood. The value stays within 0 to
        // 100, and recordedAt is the time of the save itself, which puts the mood on the same day
        // as its entry.
        if (i % 10 == 0) {
            content = nlohmann::json{{"format", "kov.document"},
                                     {"mood",
                                      {{"value", i % 101},
                                       {"recordedAt", common::format_iso_millis(at)},
                                       {"currentActivities", {{{"label", i % 2 ? "Работа" : "Прогулка"}}}},
                                       {"plannedActivities", {{{"label", "Чтение"}}}}}}}
                          .dump();
        }
        // Each save adds one letter: for i = 85 the text grows from 5 letters to 6. The earlier
        // text is made up for the call and is not what the same note held at its last save.
        log.on_note_saved(*connection,
                          {user, note, "Заметка", content, std::string(i % 40 + 1, 'w'), std::string(i % 40, 'w'), at});
    }
    transaction.commit();
    return user;
}

}  // namespace

// Seeds the database, times the report in process and then over HTTP with one and with four
// clients, and writes the table when the database and the server are gone.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-stats-bench OUTPUT_DIR [ENTRIES]\n";
        return 2;
    }
    fs::path output = argv[1];
    std::uint32_t entries = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 100000;
    crypto::initialise();
    fs::path data = fs::temp_directory_path() / ("kov-stats-bench-" + std::to_string(::getpid()));
    fs::create_directories(data);
    // The seed, the period and the token all use this one reading.
    auto now = now_ms();
    auto moscow = common::TimeZone::find("Europe/Moscow");
    if (!moscow) {
        std::cerr << "Europe/Moscow is not in the system's zoneinfo\n";
        return 1;
    }
    // The date on Moscow's clock, which late in the UTC evening is already the next day.
    auto today = common::utc_moment(moscow->wall_ms(now)).day;
    // Both ends belong to the period, so 364 days back up to today makes 365 days.
    stats::Period period{today - std::chrono::days{kDays - 1}, today};
    std::string query = "/stats/statistics?from=" + common::format_day(period.from) +
                        "&to=" + common::format_day(period.to) + "&tz=Europe%2FMoscow";

    // Filled inside the block below but printed after it, when the data directory has been
    // removed.
    std::vector<bench::LoadResult> results;
    std::size_t answer_bytes = 0;
    double cpu_ms_per_report = 0;
    auto seed_start = std::chrono::steady_clock::now();
    {
        db::Migrations migrations;
        app::register_migrations(migrations);
        db::Database database({data / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
        std::string user = seed(database, entries, now);
        auto seed_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seed_start).count();
        std::cerr << "seeded " << entries << " entries in " << seed_seconds << " s\n";

        // CPU time as well as wall time: on a shared machine the wall time also
        // counts the waits for a core.
        std::timespec cpu_start{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_start);
        // Inside this step `entries` is the list of entry dates and hides the entry count of the
        // same name. The transaction makes the three reads see one state of the database and is
        // over before the report is built.
        results.push_back(bench::run_local("in process: read, build, JSON text", 3000ms, 2000, [&] {
            auto connection = database.acquire();
            db::Transaction snapshot(*connection, db::Transaction::Kind::read);
            auto log = stats::read_writing_log(*connection, user, period);
            auto entries = stats::read_entry_dates(*connection, user, period);
            auto moods = stats::read_moods(*connection, user, period);
            snapshot.commit();
            answer_bytes = stats::to_json(stats::build_report(period, *moscow, log, entries, moods)).dump().size();
        }));
        std::timespec cpu_end{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_end);
        // The nanosecond part may be negative and still come out right: from 1.9 s to 3.1 s it is
        // 2000 - 800 = 1200 ms. results.back() must still be the in-process row, so this comes
        // before further rows are added.
        cpu_ms_per_report = ((cpu_end.tv_sec - cpu_start.tv_sec) * 1e3 + (cpu_end.tv_nsec - cpu_start.tv_nsec) / 1e6) /
                            static_cast<double>(std::max<std::size_t>(1, results.back().requests));

        auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
        std::string token = tokens.issue(user, now / 1000);
        bench::ServerChild server(data);
        // Called once per worker, so each client has a connection of its own. The step shares
        // ownership of it but only refers to the query and the token, which outlive both load
        // runs.
        auto get_report = [&](int) -> std::function<bool()> {
            auto connection = std::make_shared<bench::Connection>(server.port());
            return [connection, &query, &token] {
                std::string answer;
                return connection->request("GET", query, token, "", answer) == 200;
            };
        };
        results.push_back(bench::run_load("GET /stats/statistics, 365 days, 1 client", 1, 3000ms, 2000, get_report));
        // The same requests as in the row above, so the two differ only in the number of clients
        // and the cap on requests.
        results.push_back(bench::run_load("GET /stats/statistics, 365 days, 4 clients", 4, 3000ms, 4000, get_report));
    }
    std::error_code ec;
    fs::remove_all(data, ec);

    std::ostringstream table;
    table << "Statistics report of a heavy writer: 365 days (tz=Europe/Moscow) over " << entries
          << " writing-log entries of " << kNotes << " notes, a mood on every tenth; answer " << answer_bytes / 1024
          << " KiB; 3 s per row. Goal: p50 under 10 ms.\n\n"
          << "| request | count | req/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|---|\n";
    for (const auto& result : results) table << bench::table_row(result) << "\n";
    char line[160];
    // snprintf cuts a text that is too long for the buffer instead of writing past its end.
    std::snprintf(line, sizeof line, "\nCPU time of one report in process: %.2f ms.\n", cpu_ms_per_report);
    table << line;
    std::cout << table.str();
    fs::create_directories(output, ec);
    std::ofstream(output / "server-stats.md") << table.str();
    // One failed request in any row is enough for exit status 1; the p50 goal is not checked here.
    for (const auto& result : results) {
        if (result.failures) return 1;
    }
    return 0;
}
