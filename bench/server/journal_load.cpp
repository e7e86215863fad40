// The journal's days over years: a daily writer's ten years (one note a day,
// written in three saves) asked for the report of all time and for "on this
// day", and a heavy writer's 90 days (40 notes a day, each saved 25 times)
// whose report is set against a plain scan of the same rows. In process and
// over loopback from the real kov-server, in the time zone Europe/Moscow.
//
// Usage: kov-server-journal-bench OUTPUT_DIR [YEARS] [SAVES_PER_NOTE]
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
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
#include "storage/access.hpp"
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;

namespace {

// One UTC day. Dividing a time by it gives a day number, and multiplying a day number by it gives
// that day's UTC midnight.
constexpr std::int64_t kDayMs = 86'400'000;
// 90 days of 40 notes make 3,600 notes, and at 25 saves each the log takes 90,000 saves.
constexpr int kHeavyDays = 90;
constexpr int kHeavyNotesPerDay = 40;

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Writes one note row dated `entry_ms` and logs its saves at the given times,
// each adding `words` words, as the storage and the statistics would.
void write_note(db::Connection& connection, stats::WritingLog& log, const std::string& user, const std::string& id,
                std::int64_t entry_ms, const std::vector<std::int64_t>& saves, int words) {
    // The row holds the text as it stands after the last save: 3 saves of 40 words give 120 words,
    // the same text the loop below reaches step by step. `saves` must not be empty, because its
    // first and last times become created_at and updated_at. The preview is cut by bytes: the word
    // with its space takes 11 in UTF-8, so 180 bytes end after 16 words and two whole letters, not
    // inside a letter.
    std::string text;
    for (int i = 0; i < words * static_cast<int>(saves.size()); ++i) text += "слово ";
    connection
        .prepare(
            "INSERT INTO notes (user_id, id, title, content, plain_text, preview, entities, mood, version,"
            " created_at, updated_at, entry_at) VALUES (?1, ?2, ?3, ?4, ?4, ?5, NULL, NULL, ?6, ?7, ?8, ?9)")
        .bind(1, user)
        .bind(2, id)
        .bind(3, "Запись " + id)
        .bind(4, text)
        .bind(5, text.substr(0, 180))
        .bind(6, static_cast<std::int64_t>(saves.size()))
        .bind(7, saves.front())
        .bind(8, saves.back())
        .bind(9, entry_ms)
        .run();
    // The log is given the text before and after each save, so `before` has to be carried along:
    // with 40 words a save, the second save goes from 40 words to 80. The first save passes
    // nullopt, as the note had no earlier text.
    std::string before;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        std::string after = before;
        for (int w = 0; w < words; ++w) after += "слово ";
        log.on_note_saved(connection,
                          {user, id, "t", "", after, i == 0 ? std::nullopt : std::optional(before), saves[i]});
        before = after;
    }
}

// Counts the CPU time of all threads of this process, but not of the child server. 2 s and
// 500,000,000 ns give 2500 ms; callers use the difference of two readings.
double cpu_ms() {
    std::timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

}  // namespace

// Seeds one database with both writers, measures the reports in process, then starts the server on
// the same data directory and measures it over HTTP. The table is written last, once the database
// is closed and the server has stopped.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-journal-bench OUTPUT_DIR [YEARS] [SAVES_PER_NOTE]\n";
        return 2;
    }
    fs::path output = argv[1];
    // Values below 1 are raised to 1. For the saves this is a need of write_note, which reads the
    // first and last time of its list.
    int years = argc > 2 ? std::max(1, std::stoi(argv[2])) : 10;
    int saves_per_note = argc > 3 ? std::max(1, std::stoi(argv[3])) : 25;
    crypto::initialise();
    // The process id in the name keeps runs that go on at the same time out of each other's data.
    fs::path data = fs::temp_directory_path() / ("kov-journal-bench-" + std::to_string(::getpid()));
    fs::create_directories(data);
    auto moscow = common::TimeZone::find("Europe/Moscow");
    if (!moscow) {
        std::cerr << "Europe/Moscow is not in the system's zoneinfo\n";
        return 1;
    }
    // Read once, so that the seeded rows, the periods and the token agree even when midnight
    // passes during the run.
    const std::int64_t now = now_ms();
    const std::int64_t today = now / kDayMs;
    // Years are counted as a flat 365 days: ten years give 3,650 notes.
    const int daily_days = years * 365;
    const std::string daily = "u-daily", heavy = "u-heavy";

    std::vector<bench::LoadResult> results;
    double report_ms = 0, scan_ms = 0;
    std::size_t all_bytes = 0, heavy_entries = 0;
    {
        // The results live outside this block and the database and server inside it, so both are
        // gone before the data directory is removed.
        db::Migrations migrations;
        app::register_migrations(migrations);
        db::Database database({data / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
        notifications::NotificationHub streams(notifications::keep_alive_interval());
        db::Broadcast alone("");
        notifications::StreamNotifier notifier(streams, alone);
        stats::WritingLog log(notifier);
        storage::StorageAccess access(database);
        auto seed_start = std::chrono::steady_clock::now();
        {
            auto connection = database.acquire();
            // Skips the waits for the disk, which seeding throwaway data can do without. SQLite
            // refuses to change this setting inside a transaction, so it comes before the one
            // below.
            connection->execute_script("PRAGMA synchronous=OFF");
            // One transaction takes in all the notes of both writers, which spares a commit for
            // each statement.
            db::Transaction transaction(*connection);
            access.connect(*connection, daily);
            // Evenings at 20:00 UTC, then 10 and 40 minutes later.
            for (int back = daily_days - 1; back >= 0; --back) {
                // At UTC+3 the three saves fall at 23:00, 23:10 and 23:40, so they stay within one
                // Moscow day though close to its end.
                std::int64_t evening = (today - back) * kDayMs + 20 * 3'600'000LL;
                write_note(*connection, log, daily, "d" + std::to_string(back), evening,
                           {evening, evening + 600'000, evening + 2'400'000}, 40);
            }
            // From 08:00 UTC, a note every twelve minutes, each saved every three minutes for a while.
            for (int back = kHeavyDays - 1; back >= 0; --back) {
                for (int n = 0; n < kHeavyNotesPerDay; ++n) {
                    // The last note of a day, n = 39, starts 468 minutes after 08:00, at 15:48
                    // UTC. With 25 saves a note goes on for 72 minutes, so neighbouring notes
                    // overlap: the log gets the saves in order within a note, but not across the
                    // notes of a day.
                    std::int64_t start = (today - back) * kDayMs + 8 * 3'600'000LL + n * 720'000LL;
                    std::vector<std::int64_t> saves;
                    for (int s = 0; s < saves_per_note; ++s) saves.push_back(start + s * 180'000LL);
                    write_note(*connection, log, heavy, "h" + std::to_string(back) + "-" + std::to_string(n), start,
                               saves, 8);
                }
            }
            // Other connections, the server's among them, see the rows only from here on.
            transaction.commit();
        }
        std::cerr << "seeded in "
                  << std::chrono::duration<double>(std::chrono::steady_clock::now() - seed_start).count() << " s\n";

        // The reports go by Moscow days, which can be ahead of the UTC day in `today`: 22:30 UTC
        // on 5 March is 01:30 on 6 March at UTC+3. wall_ms shifts the time to the local clock, and
        // utc_moment then reads the date off it.
        auto local_today = common::utc_moment(moscow->wall_ms(now)).day;
        // Starts daily_days back, although the oldest note is only daily_days - 1 UTC days old.
        // The spare day keeps that note in the period when Moscow's date is already one ahead.
        stats::Period all{local_today - std::chrono::days{daily_days}, local_today};
        results.push_back(
            bench::run_local("in process: report of all time (" + std::to_string(years) + " years)", 3000ms, 1000, [&] {
                auto connection = database.acquire();
                // The read transaction gives the three reads one view of the database. It ends
                // before the report is built, so that work holds no snapshot.
                db::Transaction snapshot(*connection, db::Transaction::Kind::read);
                auto rows = stats::read_writing_log(*connection, daily, all);
                auto entries = stats::read_entry_dates(*connection, daily, all);
                auto moods = stats::read_moods(*connection, daily, all);
                snapshot.commit();
                all_bytes = stats::to_json(stats::build_report(all, *moscow, rows, entries, moods)).dump().size();
            }));

        // The heavy writer's 90 days: the whole report, and a scan that only
        // reads the same rows (day records, entry dates, moods).
        stats::Period ninety{local_today - std::chrono::days{kHeavyDays - 1}, local_today};
        // Adds a result row and returns the CPU milliseconds per run: 600 ms over 200 runs give 3
        // ms. The divisor is at least 1, so a row without runs does not divide by zero.
        auto timed = [&](const std::string& name, const std::function<void()>& step) {
            double start = cpu_ms();
            results.push_back(bench::run_local(name, 3000ms, 2000, step));
            return (cpu_ms() - start) / static_cast<double>(std::max<std::size_t>(1, results.back().requests));
        };
        scan_ms = timed("in process: plain scan of the 90 days' rows", [&] {
            auto connection = database.acquire();
            db::Transaction snapshot(*connection, db::Transaction::Kind::read);
            std::size_t bytes = 0;
            // The bounds reach past the 90 days on both sides, from 92 days before today's UTC day
            // to 2 days after it, so that a shift between the UTC and the local day loses no rows.
            auto days = connection->prepare(
                "SELECT day, entries FROM writing_days WHERE user_id = ?1 AND day BETWEEN ?2 AND ?3");
            days.bind(1, heavy).bind(2, today - kHeavyDays - 2).bind(3, today + 2);
            while (days.step()) bytes += days.blob(1).size();
            auto gone = connection->prepare("SELECT number FROM writing_notes WHERE user_id = ?1 AND gone = 1");
            gone.bind(1, heavy);
            while (gone.step()) ++bytes;
            // The upper bound is exclusive, so today + 3 takes in the whole of day today + 2, as
            // the inclusive BETWEEN above does.
            auto entries = connection->prepare(
                "SELECT entry_at FROM notes WHERE user_id = ?1 AND entry_at >= ?2 AND entry_at < ?3 ORDER BY entry_at");
            entries.bind(1, heavy).bind(2, (today - kHeavyDays - 2) * kDayMs).bind(3, (today + 3) * kDayMs);
            while (entries.step()) ++bytes;
            auto moods = connection->prepare(
                "SELECT at_ms, value, label, current_activities, planned_activities FROM mood_records"
                " WHERE user_id = ?1 AND at_ms >= ?2 AND at_ms < ?3 ORDER BY at_ms");
            moods.bind(1, heavy).bind(2, (today - kHeavyDays - 2) * kDayMs).bind(3, (today + 3) * kDayMs);
            while (moods.step()) ++bytes;
            snapshot.commit();
            // Adds the bytes of the day records to one for each other row. Every run assigns the
            // same total, since the data no longer changes.
            heavy_entries = bytes;
        });
        // Takes a connection and a snapshot just as the scan does, so that cost is in both figures
        // and the ratio shows the work of the report. The JSON text is made and dropped, which
        // keeps its cost in the measurement.
        report_ms = timed("in process: report of the 90 days", [&] {
            auto connection = database.acquire();
            db::Transaction snapshot(*connection, db::Transaction::Kind::read);
            auto rows = stats::read_writing_log(*connection, heavy, ninety);
            auto entries = stats::read_entry_dates(*connection, heavy, ninety);
            auto moods = stats::read_moods(*connection, heavy, ninety);
            snapshot.commit();
            stats::to_json(stats::build_report(ninety, *moscow, rows, entries, moods)).dump();
        });

        // The signing key comes from the data directory that the child server is also given. The
        // token lasts a day, far longer than the run, and its issue time is in seconds.
        auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
        std::string token = tokens.issue(daily, now / 1000);
        // Started only after the in-process rows, so the server takes no CPU from them.
        bench::ServerChild server(data);
        // Works in three stages: a target gives a maker, the maker opens one connection for each
        // worker, and the step it returns sends one request over that connection.
        auto getter = [&](std::string target) {
            return [&server, &token, target](int) -> std::function<bool()> {
                // Connection cannot be copied, but a std::function needs a callable that can, so
                // the step holds it by shared pointer.
                auto connection = std::make_shared<bench::Connection>(server.port());
                return [connection, &token, target] {
                    std::string answer;
                    return connection->request("GET", target, token, "", answer) == 200;
                };
            };
        };
        results.push_back(bench::run_load("GET /stats/statistics?period=all, 1 client", 1, 3000ms, 1000,
                                          getter("/stats/statistics?period=all&tz=Europe%2FMoscow")));
        results.push_back(bench::run_load(
            "GET /api/notes/on-this-day, 1 client", 1, 3000ms, 2000,
            getter("/api/notes/on-this-day?date=" + common::format_day(local_today) + "&tz=Europe%2FMoscow")));
    }
    // The error code keeps a failed removal from throwing and losing the results.
    std::error_code ec;
    fs::remove_all(data, ec);

    std::ostringstream table;
    table << "Journal over years (tz=Europe/Moscow): a daily writer's " << years << " years (" << daily_days
          << " notes, three saves each; the report of all time is " << all_bytes / 1024
          << " KiB), and a heavy writer's 90 days (" << kHeavyNotesPerDay << " notes a day, " << saves_per_note
          << " saves each; " << heavy_entries
          << " bytes and rows scanned). Goals: the ten-year report and on-this-day under "
          << "50 ms; the 90-day report within 1.5x the plain scan of its rows. 3 s per row.\n\n"
          << "| request | count | req/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|---|\n";
    for (const auto& result : results) table << bench::table_row(result) << "\n";
    char line[200];
    // The ratio is printed as 0.00 when the scan time is zero, in place of a division by zero.
    std::snprintf(line, sizeof line,
                  "\nCPU time per run, 90 days: report %.3f ms, plain scan %.3f ms (report / scan = %.2f).\n",
                  report_ms, scan_ms, scan_ms > 0 ? report_ms / scan_ms : 0.0);
    table << line;
    // Printed before the file is written, so the figures are seen even if the output directory
    // cannot be used.
    std::cout << table.str();
    fs::create_directories(output, ec);
    std::ofstream(output / "server-journal.md") << table.str();
    // Only failed requests make the exit status 1; a missed time goal still ends with 0.
    for (const auto& result : results) {
        if (result.failures) return 1;
    }
    return 0;
}
