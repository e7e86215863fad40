// Export and import routes of the storage service: the whole account as a
// zip streamed from a file, and imports run as jobs the caller polls.
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "app/config.hpp"
#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"
#include "storage/access.hpp"
#include "storage/attachments.hpp"
#include "storage/database_backend.hpp"
#include "transfer/backups.hpp"
#include "transfer/export_archive.hpp"
#include "transfer/importer.hpp"

namespace kov::app {

namespace {

namespace fs = std::filesystem;
using http::json;

constexpr std::size_t chunk_bytes = 256 * 1024;
constexpr std::size_t queue_limit = 1024 * 1024;

// What the routes and import threads share. It keeps a reference to the services, so they must
// outlive every handler and import that holds it.
struct Transfer {
    explicit Transfer(Services& services)
        : services(services),
          access(services.database),
          backend(storage::make_database_backend(services.database, services.note_events)),
          attachments(services.database, storage::make_attachment_bytes(services.database, services.config.data_dir)) {}

    Services& services;
    storage::StorageAccess access;
    std::unique_ptr<storage::StorageBackend> backend;
    storage::AttachmentCatalog attachments;

    std::string connected_user(const http::Request& request) {
        std::string user = services.require_user(request);
        if (!access.connected(user)) throw http::HttpError(403, "storage_not_connected", "Хранилище не подключено.");
        return user;
    }

    // A fresh path for a work file in the data folder.
    fs::path work_file(const std::string& prefix, const std::string& extension) const {
        // Eight random bytes give 16 hex digits in the name, so exports running at once do not
        // write to the same file. The folder is made on demand.
        fs::path folder = services.config.data_dir / "tmp";
        fs::create_directories(folder);
        return folder / (prefix + crypto::hex_encode(crypto::random_bytes(8)) + extension);
    }
};

// Imports that run beside the requests, one at a time per user; each is
// seen only by its user. Threads are joined when the server stops.
class ImportJobs {
public:
    // Waits for running imports to end; nothing here cancels them. The list is swapped out under
    // the lock and joined outside it, so the mutex is not held during a long wait.
    ~ImportJobs() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            threads.swap(threads_);
        }
        for (std::thread& thread : threads) thread.join();
    }

    // The new job's id; empty when the user's previous import still runs.
    std::string start(const std::string& user, transfer::PreparedImport prepared, std::shared_ptr<Transfer> transfer) {
        // Held from the check to the insert, so two requests of one user cannot both find no
        // running import and start two.
        std::lock_guard lock(mutex_);
        for (const auto& [id, job] : jobs_)
            if (job.user == user && job.report->state() == transfer::ImportReport::State::running) return {};
        std::string id = "import-" + crypto::hex_encode(crypto::random_bytes(12));
        auto report = std::make_shared<transfer::ImportReport>();
        jobs_[id] = Job{user, report};
        // The prepared data moves into shared ownership because the thread goes on using it after
        // the request has been answered.
        auto shared = std::make_shared<transfer::PreparedImport>(std::move(prepared));
        // The thread owns copies of all it captures and uses nothing of this object. Its handle
        // stays in the list until the destructor joins it, and its report stays in the map, so a
        // finished import can still be polled.
        threads_.emplace_back([transfer, user, report, shared] { run(*transfer, user, *shared, *report); });
        return id;
    }

    // Another user's job gives the same null as an unknown id, so the answer does not reveal that
    // the job exists.
    std::shared_ptr<transfer::ImportReport> find(const std::string& user, const std::string& id) {
        std::lock_guard lock(mutex_);
        auto found = jobs_.find(id);
        if (found == jobs_.end() || found->second.user != user) return nullptr;
        return found->second.report;
    }

private:
    // The job reads as ended only once its notification is stored, so a client
    // that saw it end finds the notification too.
    static void run(Transfer& transfer, const std::string& user, transfer::PreparedImport& prepared,
                    transfer::ImportReport& report) {
        // Kept local until the end: the report must not show the final state before the
        // notification step is over.
        auto state = transfer::ImportReport::State::done;
        try {
            prepared.run(*transfer.backend, user, report, &transfer.attachments);
        } catch (const transfer::ImportRefused& refused) {
            // A refusal carries a text meant for the user, so it goes into the report as it is.
            // The empty file name marks a failure of the import as a whole.
            report.failed_file("", refused.what());
            state = transfer::ImportReport::State::failed;
        } catch (const std::exception& error) {
            // Details of other errors go to the server log, and the user sees only a general
            // message.
            std::fprintf(stderr, "kov-server: import failed: %s\n", error.what());
            report.failed_file("", "Импорт прервался из-за ошибки сервера.");
            state = transfer::ImportReport::State::failed;
        }
        // Has its own try block because an exception leaving a thread ends the process, and
        // because a failed notification must not keep `finish` from being called. Otherwise the
        // user could not start another import.
        try {
            auto connection = transfer.services.database.acquire();
            bool done = state == transfer::ImportReport::State::done;
            std::string body = "Импортировано: " + std::to_string(report.imported_count()) +
                               ", пропущено: " + std::to_string(report.skipped_count());
            transfer.services.notifier.notify(*connection, user, "import",
                                              done ? "Импорт завершён" : "Импорт не завершён", body);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "kov-server: import notification failed: %s\n", error.what());
        }
        report.finish(state);
    }

    struct Job {
        std::string user;
        std::shared_ptr<transfer::ImportReport> report;
    };
    // Guards the map and the thread list. The reports are used outside it, by the import thread
    // and by polling requests.
    std::mutex mutex_;
    std::map<std::string, Job> jobs_;
    std::vector<std::thread> threads_;
};

// The daily copy of a SQLite database: checked at start and every hour.
class DailyBackups {
public:
    DailyBackups(fs::path database, fs::path folder) : database_(std::move(database)), folder_(std::move(folder)) {
        // Started in the body, when the mutex, the condition variable and the flag that `loop`
        // uses already exist.
        thread_ = std::thread([this] { loop(); });
    }
    ~DailyBackups() {
        {
            // The flag changes under the mutex so that the wake-up cannot fall between the loop's
            // test of it and its wait, which would delay the stop by up to an hour. The join still
            // waits for a copy in progress.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }

private:
    void loop() {
        std::unique_lock lock(mutex_);
        while (!stopping_) {
            // Released while copying, so the destructor can set the flag without waiting for the
            // copy. The flag is read again under the lock.
            lock.unlock();
            try {
                transfer::make_daily_backup(database_, folder_, common::now_ms());
            } catch (const std::exception& error) {
                // A failed copy is only logged; the next attempt comes an hour later.
                std::fprintf(stderr, "kov-server: the daily copy failed: %s\n", error.what());
            }
            lock.lock();
            // The condition makes a stop end the wait at once, while a spurious wake-up does not
            // start an early check.
            wake_.wait_for(lock, std::chrono::hours(1), [this] { return stopping_; });
        }
    }

    fs::path database_, folder_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    std::thread thread_;
};

json backup_state(const Config& config) {
    if (config.database.engine != db::Engine::sqlite) return {{"local", false}, {"lastBackupAt", nullptr}};
    auto files = transfer::list_backups(config.backup_dir);
    // The first entry of the list is taken as the latest copy; with no copies the date is null.
    return {{"local", true},
            {"lastBackupAt", files.empty() ? json(nullptr) : json(common::format_iso_millis(files.front().made_ms))}};
}

// Sends a file in chunks, never more than `queue_limit` ahead of the peer,
// and removes it when the stream ends.
class FileFeed : public std::enable_shared_from_this<FileFeed> {
public:
    // `path_` is declared before `in_`, so it is already filled when the stream opens from it; the
    // parameter has been moved away by then.
    explicit FileFeed(fs::path path) : path_(std::move(path)), in_(path_, std::ios::binary) {}
    ~FileFeed() {
        // The error code form is used because a destructor must not throw, even when the file is
        // already gone.
        std::error_code ignored;
        fs::remove(path_, ignored);
    }

    void start(const std::shared_ptr<http::StreamSink>& sink) {
        // Needs the object to be held by a `shared_ptr`. The close handler holds another one and
        // is set before the first chunk is sent, so a close during that first feed is handled too.
        auto self = shared_from_this();
        sink->on_close([self] { self->in_.close(); });
        feed(sink);
    }

private:
    void feed(const std::shared_ptr<http::StreamSink>& sink) {
        // The limit is tested before a chunk is added, so one more chunk of 256 KiB can join a
        // queue just under 1 MiB.
        while (sink->is_open() && sink->queued_bytes() < queue_limit) {
            std::string chunk(chunk_bytes, '\0');
            in_.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
            // Keeps only the bytes read. A file of 600 KiB goes out as 256, 256 and 88 KiB.
            chunk.resize(static_cast<std::size_t>(in_.gcount()));
            if (!chunk.empty() && !sink->send(std::move(chunk))) return;
            // A short read sets the stream's failure state, which ends the sending after the last
            // bytes are queued. When the size is an exact multiple of the chunk, one more read
            // returns nothing and closes the sink. A file that did not open ends the same way.
            if (!in_) {
                sink->close();
                return;
            }
        }
        if (!sink->is_open()) return;
        auto self = shared_from_this();
        // The timer holds the sink weakly, so waiting does not keep a dropped connection alive,
        // but holds the feed strongly, so the file remains until the next turn.
        std::weak_ptr<http::StreamSink> weak = sink;
        sink->schedule(std::chrono::milliseconds(5), [self, weak] {
            if (auto alive = weak.lock()) self->feed(alive);
        });
    }

    fs::path path_;
    std::ifstream in_;
};

}  // namespace

void register_transfer_routes(http::Router& router, Services& services) {
    // The handlers capture these shared objects, so they live as long as the routes do, and the
    // imports and daily copies with them.
    auto transfer = std::make_shared<Transfer>(services);
    auto jobs = std::make_shared<ImportJobs>();
    constexpr auto S = http::ServiceId::storage;
    std::shared_ptr<DailyBackups> daily;
    if (services.config.database.engine == db::Engine::sqlite && !services.config.database.file.empty())
        daily = std::make_shared<DailyBackups>(services.config.database.file, services.config.backup_dir);

    // `daily` is not used in the body; the capture keeps the backup thread running.
    router.add(S, "GET", "/backups", [transfer, daily](http::Request& request) {
        transfer->connected_user(request);
        return http::json_ok(backup_state(transfer->services.config));
    });
    router.add(S, "POST", "/backups", [transfer](http::Request& request) {
        transfer->connected_user(request);
        const Config& config = transfer->services.config;
        if (config.database.engine != db::Engine::sqlite)
            throw http::HttpError(409, "backups_not_local", "Копии делает администратор сервера (pg_dump).");
        try {
            transfer::make_backup_now(config.database.file, config.backup_dir, common::now_ms());
        } catch (const transfer::BackupError& error) {
            std::fprintf(stderr, "kov-server: a copy failed: %s\n", error.what());
            throw http::HttpError(500, "backup_failed", "Не удалось создать копию.");
        }
        return http::json_response(201, backup_state(config));
    });

    router.add(
        S, "POST", "/import",
        [transfer, jobs](http::Request& request) {
            std::string user = transfer->connected_user(request);
            // Checked before the body is read as an import, since an oversized body is not to be
            // parsed.
            if (request.body_too_large)
                throw http::HttpError(413, "payload_too_large", "Файл для импорта больше 512 МиБ.");
            std::string name = request.query_param("name").value_or("note.md");
            // Parsed within the request, so a file that is refused gets a 400 at once instead of a
            // job that fails later.
            std::optional<transfer::PreparedImport> prepared;
            try {
                prepared =
                    transfer::PreparedImport::from_body(std::move(request.body), request.header("content-type"), name);
            } catch (const transfer::ImportRefused& refused) {
                throw http::HttpError(400, "import_refused", refused.what());
            }
            std::string id = jobs->start(user, std::move(*prepared), transfer);
            if (id.empty()) throw http::HttpError(409, "import_running", "Предыдущий импорт ещё идёт.");
            return http::json_response(202, {{"importId", id}});
        },
        transfer::import_limit_bytes);
    router.add(S, "GET", "/import/{importId}", [transfer, jobs](http::Request& request) {
        std::string user = transfer->connected_user(request);
        auto report = jobs->find(user, request.param("importId"));
        if (!report) throw http::HttpError(404, "import_not_found", "Импорт не найден.");
        return http::json_ok(report->snapshot());
    });

    router.add(S, "GET", "/export", [transfer](http::Request& request) {
        std::string user = transfer->connected_user(request);
        std::int64_t now = common::now_ms();
        fs::path zip = transfer->work_file("export-", ".zip");
        // The archive is complete before the response begins, so a failure can still become an
        // error reply and the size is known. Until the feed takes over the file, this handler has
        // to remove it.
        try {
            transfer::write_export(*transfer->backend, user, zip, now, &transfer->attachments);
        } catch (const std::exception&) {
            std::error_code ignored;
            fs::remove(zip, ignored);
            throw;
        }
        // From here the feed owns the file and removes it when destroyed, even if streaming never
        // starts.
        auto feed = std::make_shared<FileFeed>(zip);
        http::Response response;
        response.content_type = "application/zip";
        // Browsers hide these headers from scripts of another origin unless they are exposed by
        // name.
        response.with_header("Content-Disposition", "attachment; filename=\"" + transfer::export_file_name(now) + "\"")
            .with_header("X-Archive-Size", std::to_string(fs::file_size(zip)))
            .with_header("Access-Control-Expose-Headers", "Content-Disposition, X-Archive-Size");
        response.stream = [feed](std::shared_ptr<http::StreamSink> sink) { feed->start(sink); };
        return response;
    });
}

}  // namespace kov::app
