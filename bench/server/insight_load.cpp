// The AI, statistics and notifications services under load on loopback:
// similarity quality on the labelled note set; `/ai/similar` and
// `/stats/statistics` (90 days) latency over a generated corpus of 10,000
// notes with 90 days of writing log and moods; 2,000 open notification streams
// (16 per user, the most a user keeps) with one notification fanned out to the
// streams of its user (server memory per stream and time to deliver).
//
// Usage: kov-server-insight-bench OUTPUT_DIR [NOTE_COUNT] [STREAMS]
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <sstream>
#include <thread>

#include "ai/similarity_index.hpp"
#include "app/modules.hpp"
#include "auth/accounts.hpp"
#include "auth/tokens.hpp"
#include "common/utc_time.hpp"
#include "corpus.hpp"
#include "crypto/encoding.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"
#include "load_client.hpp"
#include "notifications/notifier.hpp"
#include "server_child.hpp"
#include "stats/writing_log.hpp"
#include "storage/access.hpp"
#include "storage/local_backend.hpp"
#include "storage/note_events.hpp"
#include "text/plain_text.hpp"
#include "text/search_tokenizer.hpp"

namespace fs = std::filesystem;
using namespace kov;
using namespace std::chrono_literals;

namespace {

// Sets both how far back the seeded saves are spread and how many days the statistics request
// covers.
constexpr int kPeriodDays = 90;

// The share of labelled notes whose best match (itself left out) has their topic.
std::pair<int, int> labelled_set_quality(const fs::path& fixture) {
    std::ifstream file(fixture);
    auto notes = nlohmann::json::parse(file)["notes"];
    ai::SimilarityIndex index;
    std::map<std::string, std::string> topics;
    for (const auto& note : notes) {
        topics[note["id"]] = note["topic"];
        index.put({note["id"], note["title"], "",
                   ai::count_stems(
                       ai::content_terms(note["title"].get<std::string>() + "\n" + note["text"].get<std::string>()))});
    }
    int same = 0;
    for (const auto& note : notes) {
        auto best = index.similar(ai::count_stems(ai::content_terms(note["text"].get<std::string>())), note["id"], 1);
        // A note for which nothing is found counts as a miss, since it stays in the total.
        if (!best.empty() && topics[best[0].note_id] == note["topic"]) ++same;
    }
    return {same, static_cast<int>(notes.size())};
}

// For each similarity threshold, how the note-link suggestion would fare on the
// labelled set: each note asks for its three best matches (itself left out) and
// is offered those at or above the threshold. Precision is the share of offered
// matches of the note's own topic; reach the share of notes offered at least one
// match of their own topic.
std::string suggestion_threshold_table(const fs::path& fixture) {
    // For example, with matches at 0.32, 0.18 and 0.07 and a threshold of 0.15, two are offered.
    // If just the second has the note's topic, the row gains two offered, one of its own topic and
    // one note reached.
    std::ifstream file(fixture);
    auto notes = nlohmann::json::parse(file)["notes"];
    ai::SimilarityIndex index;
    std::map<std::string, std::string> topics;
    for (const auto& note : notes) {
        topics[note["id"]] = note["topic"];
        index.put({note["id"], note["title"], "",
                   ai::count_stems(
                       ai::content_terms(note["title"].get<std::string>() + "\n" + note["text"].get<std::string>()))});
    }
    std::ostringstream table;
    table << "| threshold | offered | of own topic | notes reached |\n|---|---|---|---|\n";
    for (double threshold : {0.0, 0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40}) {
        int offered = 0, own = 0, reached = 0;
        for (const auto& note : notes) {
            // Keeps a note with several matches of its own topic from being counted more than once
            // as reached.
            bool reached_own = false;
            for (const auto& match :
                 index.similar(ai::count_stems(ai::content_terms(note["text"].get<std::string>())), note["id"], 3)) {
                if (match.similarity < threshold) continue;
                ++offered;
                if (topics[match.note_id] == note["topic"]) {
                    ++own;
                    reached_own = true;
                }
            }
            if (reached_own) ++reached;
        }
        // A threshold that offers nothing shows 0%, which avoids dividing by zero.
        char row[160];
        std::snprintf(row, sizeof row, "| %.2f | %d | %.0f%% | %d of %zu |\n", threshold, offered,
                      offered == 0 ? 0.0 : 100.0 * own / offered, reached, notes.size());
        table << row;
    }
    return table.str();
}

// What main needs after the seeding database has been closed: the seeded user, whose notes are
// queried and who receives the notification, and tokens for users who merely hold streams open.
struct Seeded {
    std::string user;
    std::string token;
    // Tokens of further users, each for its share of the streams.
    std::vector<std::string> stream_tokens;
};

// Notes through the storage backend; then, for each note, a save in one of the
// last 90 days through the statistics' own log, with a mood on every third.
Seeded seed(const fs::path& data, std::uint32_t count) {
    db::Migrations migrations;
    app::register_migrations(migrations);
    db::Database database({data / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
    {
        auto lease = database.acquire();
        // SQLite then does not wait for the disk on this connection, which speeds up the seeding.
        // The setting is not stored in the file, so the server does not inherit it.
        lease->execute_script("PRAGMA synchronous=OFF");
    }
    std::string user;
    {
        auto lease = database.acquire();
        user = auth::create_local_user(*lease, "insight@example.com", "bench password", 0)->id;
    }
    storage::StorageAccess(database).connect(*database.acquire(), user);
    // No handler is registered, so saving a note through the backend reaches no listener. The log
    // is fed by hand below, with dates of the bench's choosing.
    storage::NoteEvents none;
    storage::LocalBackend backend(database, none);
    // The writing log needs a notifier, so this chain exists to satisfy it. The hub lives in the
    // bench's process and no stream is opened on it.
    notifications::NotificationHub streams(notifications::keep_alive_interval());
    db::Broadcast alone("");  // one node
    notifications::StreamNotifier notifier(streams, alone);
    stats::WritingLog log(notifier);
    // Read once, so the saves are all dated back from the same moment.
    auto now =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch());
    for (std::uint32_t i = 0; i < count; ++i) {
        bench::CorpusNote note = bench::corpus_note(i);
        backend.put_note(user, note.id, {note.title, note.content, std::nullopt});
    }
    auto lease = database.acquire();
    // One transaction around the whole second pass saves a commit per note.
    db::Transaction transaction(*lease);
    const char* labels[] = {"awful", "bad", "ok", "good", "great"};
    for (std::uint32_t i = 0; i < count; ++i) {
        // Made a second time instead of kept from the first pass; the same index gives the same
        // note.
        bench::CorpusNote note = bench::corpus_note(i);
        // Goes back i % 90 days and i % 13 hours: note 100 is dated 10 days and 9 hours ago. The
        // cast is needed because 89 days in milliseconds do not fit in 32 bits.
        auto at = now.count() - static_cast<std::int64_t>(i % kPeriodDays) * 86'400'000 - (i % 13) * 3'600'000;
        std::string content = note.content;
        if (i % 3 == 0) {
            auto envelope = nlohmann::json::parse(content);
            // The value runs from 0 to 100, and dividing it by 21 gives a label index from 0 to 4,
            // so it stays inside the array. Note 3 has the value 21 and is "bad"; note 12 has 84
            // and is "great".
            envelope["mood"] = {
                {"value", (i * 7) % 101},
                {"label", labels[(i * 7) % 101 / 21]},
                {"recordedAt", common::format_iso_millis(at)},
                {"currentActivities", {{{"label", i % 2 ? "Работа" : "Прогулка"}, {"source", "preset"}}}},
                {"plannedActivities", {{{"label", "Чтение"}, {"source", "preset"}}}}};
            // The mood goes into the copy handed to the log; the note stored in the first pass
            // stays without one.
            content = envelope.dump();
        }
        log.on_note_saved(*lease,
                          {user, note.id, note.title, content, text::extract_plain_text(content), std::nullopt, at});
    }
    transaction.commit();
    // Uses the signing key of the data folder that the server is started on later, so that it
    // accepts these tokens.
    auth::TokenService tokens(auth::load_signing_key(data), 24 * 3600);
    std::vector<std::string> stream_tokens;
    for (int i = 0; i < 200; ++i)
        stream_tokens.push_back(tokens.issue("streams-" + std::to_string(i), now.count() / 1000));
    return {user, tokens.issue(user, now.count() / 1000), std::move(stream_tokens)};
}

// Reads the resident memory from Linux's /proc. The number follows the six characters of the
// label, and stoul skips the spaces before it and stops at the unit. Returns 0 when the process or
// the line is not there.
std::size_t resident_kilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stoul(line.substr(6));
    }
    return 0;
}

// Sends the request and returns without reading the answer, which is left to wait_for_all. The
// caller owns the descriptor and has to close it. Any failure throws, including running out of
// descriptors.
int open_stream(std::uint16_t port, const std::string& token) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("stream connect failed");
    }
    std::string request =
        "GET /notifications/stream HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: text/event-stream\r\n"
        "Authorization: Bearer " +
        token + "\r\n\r\n";
    // MSG_NOSIGNAL turns a closed connection into an error instead of a signal that would end the
    // bench. A partly sent request counts as a failure.
    if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        throw std::runtime_error("stream send failed");
    }
    return fd;
}

// Reads every stream until each has received `marker`; the time each did, from `start`.
std::vector<double> wait_for_all(const std::vector<int>& fds, const std::string& marker,
                                 std::chrono::steady_clock::time_point start, std::chrono::seconds timeout) {
    int poller = ::epoll_create1(0);
    // Text is gathered per stream because a marker may be split between two reads. It starts empty
    // on each call, so a marker read by an earlier call is not found again.
    std::vector<std::string> received(fds.size());
    // -1 marks a stream that has not received the marker, and it stays so if the time runs out.
    std::vector<double> arrived(fds.size(), -1);
    for (std::size_t i = 0; i < fds.size(); ++i) {
        epoll_event event{};
        event.events = EPOLLIN;
        // The event carries the stream's index, which leads back to its descriptor, text and
        // arrival time.
        event.data.u64 = i;
        ::epoll_ctl(poller, EPOLL_CTL_ADD, fds[i], &event);
    }
    std::size_t done = 0;
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<epoll_event> events(256);
    while (done < fds.size() && std::chrono::steady_clock::now() < deadline) {
        // Waits at most 100 ms at a time, so that the deadline is checked even when no stream has
        // anything to read.
        int ready = ::epoll_wait(poller, events.data(), static_cast<int>(events.size()), 100);
        for (int e = 0; e < ready; ++e) {
            auto i = events[static_cast<std::size_t>(e)].data.u64;
            char buffer[4096];
            // One read per event is enough: epoll reports a stream again while it still has data
            // waiting.
            ssize_t n = ::recv(fds[i], buffer, sizeof buffer, 0);
            if (n <= 0) continue;
            received[i].append(buffer, static_cast<std::size_t>(n));
            if (arrived[i] < 0 && received[i].find(marker) != std::string::npos) {
                arrived[i] =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                ++done;
            }
        }
    }
    ::close(poller);
    return arrived;
}

// Takes a copy because it sorts. The index is rounded down: with 16 values p50 is the eighth
// smallest and p99 (0.99 * 15 = 14.85) the fifteenth, so the slowest shows just in the separate
// maximum.
double percentile(std::vector<double> values, double q) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[static_cast<std::size_t>(q * static_cast<double>(values.size() - 1))];
}

}  // namespace

// Measures similarity quality in this process first, then seeds a folder, loads a server on it and
// opens the streams last. Exits with 2 on missing arguments and 1 when the run fails.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: kov-server-insight-bench OUTPUT_DIR [NOTE_COUNT] [STREAMS]\n";
        return 2;
    }
    fs::path output = argv[1];
    // Must be above zero, because the request bodies pick a note with a remainder by this count.
    std::uint32_t count = argc > 2 ? static_cast<std::uint32_t>(std::stoul(argv[2])) : 10000;
    std::size_t streams = argc > 3 ? std::stoul(argv[3]) : 2000;
    crypto::initialise();

    auto [same, labelled] =
        labelled_set_quality(fs::path(KOV_SOURCE_DIR) / "server/tests/fixtures/ai_similarity_notes.json");

    std::string pattern = (fs::temp_directory_path() / "kov-insight-bench-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) return 1;
    fs::path data = pattern;
    auto seed_start = std::chrono::steady_clock::now();
    Seeded seeded = seed(data, count);
    double seed_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - seed_start).count();

    // The report's opening text says 3 s per row, so the two change together.
    const auto duration = 3000ms;
    const std::size_t cap = 100000;
    std::vector<bench::LoadResult> results;
    std::size_t idle_kb = 0, streams_kb = 0, analyse_status = 0;
    std::vector<double> delivered;
    double analyse_ms = 0;
    double startup_seconds = 0;
    {
        // Times the constructor alone; the server's port is used right after it returns.
        auto started = std::chrono::steady_clock::now();
        bench::ServerChild server(data);
        startup_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // Builds a worker factory: each worker gets its own connection and a generator seeded by
        // its number, so it asks for the same notes in the same order on every run. The target and
        // the body maker are copied because the factory is called after this lambda has returned.
        auto post = [&](const std::string& target, auto body_of) {
            return [&, target, body_of](int worker) -> std::function<bool()> {
                auto connection = std::make_shared<bench::Connection>(server.port());
                auto random = std::make_shared<std::mt19937>(worker);
                return [connection, random, target, body_of, &seeded] {
                    std::string answer;
                    // The body is built inside the action, so making the note and extracting its
                    // text are part of each call.
                    return connection->request("POST", target, seeded.token, body_of(*random), answer) == 200;
                };
            };
        };
        auto similar_body = [count](std::size_t limit) {
            return [count, limit](std::mt19937& random) {
                auto note = bench::corpus_note(static_cast<std::uint32_t>(random() % count));
                // Leaves out the note the text came from, which would otherwise be its own best
                // match.
                return nlohmann::json{
                    {"text", text::extract_plain_text(note.content)}, {"excludeNoteId", note.id}, {"limit", limit}}
                    .dump();
            };
        };
        results.push_back(
            bench::run_load("/ai/similar, limit 3, 1 client", 1, duration, cap, post("/ai/similar", similar_body(3))));
        results.push_back(bench::run_load("/ai/similar, limit 10, 4 clients", 4, duration, cap,
                                          post("/ai/similar", similar_body(10))));
        auto today = common::utc_moment(std::chrono::duration_cast<std::chrono::milliseconds>(
                                            std::chrono::system_clock::now().time_since_epoch())
                                            .count())
                         .day;
        // Both ends are included, so going back 89 days from today covers 90 days.
        std::string stats_target =
            "/stats/statistics?from=" + common::format_day(today - std::chrono::days{kPeriodDays - 1}) +
            "&to=" + common::format_day(today);
        auto get_stats = [&](int) -> std::function<bool()> {
            auto connection = std::make_shared<bench::Connection>(server.port());
            return [connection, stats_target, &seeded] {
                std::string answer;
                return connection->request("GET", stats_target, seeded.token, "", answer) == 200;
            };
        };
        results.push_back(bench::run_load("/stats/statistics, 90 days, 1 client", 1, duration, cap, get_stats));
        results.push_back(bench::run_load("/stats/statistics, 90 days, 4 clients", 4, duration, cap, get_stats));

        // Streams: memory before and after opening them all, then one notification to all.
        std::this_thread::sleep_for(300ms);
        // Read after the load rows, so that memory the server took for those is not charged to the
        // streams.
        idle_kb = resident_kilobytes(server.pid());
        // The seeded user's own streams first, then the other users' (16 each).
        constexpr std::size_t per_user = notifications::NotificationHub::kMaxStreamsPerUser;
        std::vector<int> fds;
        for (std::size_t i = 0; i < streams; ++i) {
            // Streams 0 to 15 belong to the seeded user, 16 to 31 use stream token 1, 32 to 47
            // token 2, and so on. With 200 tokens, up to 3,216 streams can be opened before a user
            // would go past 16.
            const std::string& token =
                i < per_user ? seeded.token : seeded.stream_tokens[(i / per_user) % seeded.stream_tokens.size()];
            // Each stream holds a descriptor in this process until the end, so its limit on open
            // files must allow for them all.
            fds.push_back(open_stream(server.port(), token));
        }
        // Just the seeded user's streams are waited on later, as the notification goes to that
        // user. The minimum covers runs with fewer streams than one user may hold.
        std::vector<int> own(fds.begin(), fds.begin() + static_cast<std::ptrdiff_t>(std::min(per_user, streams)));
        // Confirms that the server has accepted each stream and reads the greeting away. The times
        // matter only for being set or not.
        auto opened = wait_for_all(fds, ": connected\n\n", std::chrono::steady_clock::now(), 60s);
        std::size_t connected =
            static_cast<std::size_t>(std::count_if(opened.begin(), opened.end(), [](double t) { return t >= 0; }));
        std::this_thread::sleep_for(300ms);
        streams_kb = resident_kilobytes(server.pid());
        // A shortfall is reported here but does not stop the run.
        if (connected != streams) std::cerr << "only " << connected << " of " << streams << " streams opened\n";

        auto start = std::chrono::steady_clock::now();
        bench::Connection trigger(server.port());
        std::string answer;
        // The request blocks until it is answered, and the streams are not read until then. Events
        // that arrive earlier wait in the socket buffers, so no delivery time comes out below
        // analyse_ms.
        analyse_status = static_cast<std::size_t>(
            trigger.request("POST", "/ai/analyze", seeded.token,
                            nlohmann::json{{"noteId", "fan-out"},
                                           {"title", "Рассылка"},
                                           {"text", "Одна заметка, одно уведомление для всех потоков."}}
                                .dump(),
                            answer));
        analyse_ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        delivered = wait_for_all(own, "event: notification\n", start, 60s);
        // Closed while the server is still running, since it lives until the end of this block.
        for (int fd : fds) ::close(fd);
    }
    std::error_code ec;
    fs::remove_all(data, ec);

    // Drops the streams that were never reached, so that their -1 does not distort the
    // percentiles.
    std::vector<double> arrived;
    for (double t : delivered) {
        if (t >= 0) arrived.push_back(t);
    }
    std::ostringstream table;
    char line[512];
    table << "AI, statistics and notifications on loopback: " << count << " notes (half Russian, half English) with "
          << kPeriodDays << " days of writing log and a mood on every "
          << "third note; seeding took " << static_cast<int>(seed_seconds) << " s, server start (index of all notes) "
          << std::fixed << std::setprecision(2) << startup_seconds << " s; 3 s per row.\n\n";
    std::snprintf(
        line, sizeof line,
        "Similarity quality on the labelled set: %d of %d notes (%.0f%%) have a best match of their own topic.\n\n",
        same, labelled, 100.0 * same / labelled);
    // The buffer is copied into the table here, before it is filled again for the streams
    // paragraph.
    table << line << "Note-link suggestion thresholds on the labelled set (three matches asked per note):\n\n"
          << suggestion_threshold_table(fs::path(KOV_SOURCE_DIR) / "server/tests/fixtures/ai_similarity_notes.json")
          << "\n";
    table << "| request | count | req/s | p50 ms | p99 ms | failed |\n|---|---|---|---|---|---|\n";
    for (const auto& result : results) table << bench::table_row(result) << "\n";
    // The difference is taken in doubles because memory may also have shrunk, and a run without
    // streams shows 0 instead of dividing by zero.
    std::snprintf(
        line, sizeof line,
        "\n%zu streams, 16 per user: server RSS %.1f MiB idle, %.1f MiB with the streams open: %.1f KiB per "
        "stream. One notification (POST /ai/analyze, answered %zu in %.1f ms) reached its user's %zu streams: p50 "
        "%.1f ms, "
        "p99 %.1f ms, last %.1f ms after the request was sent.\n",
        streams, idle_kb / 1024.0, streams_kb / 1024.0,
        streams ? (static_cast<double>(streams_kb) - static_cast<double>(idle_kb)) / static_cast<double>(streams) : 0.0,
        analyse_status, analyse_ms, arrived.size(), percentile(arrived, 0.5), percentile(arrived, 0.99),
        arrived.empty() ? 0.0 : *std::max_element(arrived.begin(), arrived.end()));
    table << line;
    std::cout << table.str();
    fs::create_directories(output, ec);
    std::ofstream(output / "server-insight.md") << table.str();
    // Checked after the report is written, so a failed run still leaves its figures.
    for (const auto& result : results) {
        if (result.failures) return 1;
    }
    // Succeeds when each of the seeded user's streams got the notification. Similarity quality and
    // the other users' streams do not affect the result.
    return arrived.size() == std::min(streams, notifications::NotificationHub::kMaxStreamsPerUser) ? 0 : 1;
}
