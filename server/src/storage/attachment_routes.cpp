// Attachments over HTTP: uploads of pictures, their files and resized copies,
// a user's usage, and the sweep of attachments no note refers to any more.
// Every row belongs to the signed-in user; another user's ids answer 404.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "app/config.hpp"
#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"
#include "http/url.hpp"
#include "images/picture.hpp"
#include "storage/access.hpp"
#include "storage/attachments.hpp"

namespace kov::app {

using http::json;

// Called apart from the routes: the catalog's tables have to exist before
// register_attachments_routes runs its first sweep.
void register_attachments_migrations(db::Migrations& migrations) {
    storage::AttachmentCatalog::register_migrations(migrations);
}

namespace {

// Also the precision of deletion: an attachment goes at the first sweep after its time is up, so
// up to about an hour late.
constexpr auto kSweepInterval = std::chrono::hours(1);
constexpr std::size_t kMaxNameLength = 255;
// The catalog's covers() runs one query per note, so this bounds the queries of one request.
constexpr std::size_t kMaxCoverNotes = 100;

// The catalog, and the thread that sweeps it every hour while the server runs.
struct AttachmentService {
    // Keeps a reference to `services`, which must outlive the service and its thread. The byte
    // store is chosen by the database engine.
    explicit AttachmentService(Services& services)
        : services(services),
          access(services.database),
          catalog(services.database, storage::make_attachment_bytes(services.database, services.config.data_dir)) {}

    // Sweeps now, then every kSweepInterval until the service ends.
    void start_sweeping() {
        // Runs on the caller's thread, so the first sweep is over before start_sweeping returns;
        // later ones run on the new thread.
        sweep();
        // The thread holds a plain `this`, so the service must stay at one address; the routes
        // keep it in a shared_ptr.
        sweeper = std::jthread([this](std::stop_token stop) {
            std::mutex mutex;
            std::unique_lock lock(mutex);
            for (;;) {
                // The predicate is false throughout, so spurious wake-ups go back to waiting: only
                // the hour passing or a stop request ends the wait. The mutex guards no data; the
                // wait merely needs a lock.
                wake.wait_for(lock, stop, kSweepInterval, [] { return false; });
                if (stop.stop_requested()) return;
                sweep();
            }
        });
    }

    // Catches what the catalog throws, since an exception leaving the thread would terminate the
    // process and one in the first sweep would break startup. A failed sweep is logged and tried
    // again an hour later.
    void sweep() {
        try {
            if (int deleted = catalog.sweep(common::now_ms()); deleted > 0)
                std::cerr << "kov-server: deleted " << deleted << " unreferenced attachment(s)" << std::endl;
        } catch (const std::exception& error) {
            std::cerr << "kov-server: sweeping attachments failed: " << error.what() << std::endl;
        }
    }

    // The signed-in user whose storage is connected.
    std::string connected_user(const http::Request& request) {
        // Signing in is checked first, so the 403 reaches only a known user.
        std::string user = services.require_user(request);
        if (!access.connected(user)) throw http::HttpError(403, "storage_not_connected", "Хранилище не подключено.");
        return user;
    }

    Services& services;
    storage::StorageAccess access;
    storage::AttachmentCatalog catalog;
    std::condition_variable_any wake;
    // Last, so that it stops (and is joined) before the rest goes.
    std::jthread sweeper;
};

// Leaves out `blob`, the hash of the stored file, which differs from the id when location tags
// were removed.
json attachment_json(const storage::Attachment& attachment) {
    return {{"id", attachment.id},         {"type", images::media_type_of(attachment.type)},
            {"size", attachment.size},     {"width", attachment.width},
            {"height", attachment.height}, {"name", attachment.name}};
}

// The name from `X-File-Name` (percent-encoded UTF-8, as a browser can send
// it), collapsed and cut to 255 UTF-16 units; empty without one.
std::string file_name_of(const http::Request& request) {
    std::string raw = request.header("x-file-name");
    // A header that cannot be decoded is used as it came, so a badly encoded name does not fail
    // the upload.
    std::string decoded = http::percent_decode(raw).value_or(raw);
    return std::string(common::utf16_prefix(common::collapse_whitespace(decoded), kMaxNameLength));
}

// The `w` of a request for a copy: 0 for the file itself.
int copy_width_of(const http::Request& request) {
    // No `w` means the file itself, but an explicit `w=0` is refused, as 0 is not among the copy
    // widths.
    auto text = request.query_param("w");
    if (!text) return 0;
    int width = 0;
    // The whole text must be the number: "640" passes, while "640px" stops before the end and an
    // empty value gives an error, so both end in the 400 below.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), width);
    if (error == std::errc() && end == text->data() + text->size())
        for (int allowed : storage::kCopyWidths)
            if (width == allowed) return width;
    http::bad_request("Параметр w может быть только 320, 640 или 1280.");
}

// Callers use the optional right after this call without another check, so it must not return.
[[noreturn]] void attachment_not_found() { throw http::HttpError(404, "attachment_not_found", "Вложение не найдено."); }

}  // namespace

void register_attachments_routes(http::Router& router, Services& services) {
    images::start_pictures();
    // Each handler holds a share of the service, which keeps the catalog and the sweeping thread
    // alive as long as the routes.
    auto service = std::make_shared<AttachmentService>(services);
    service->catalog.subscribe(services.note_events);
    constexpr auto S = http::ServiceId::storage;

    router.add(
        S, "POST", "/attachments",
        [service](http::Request& request) {
            std::string user = service->connected_user(request);
            // Only the declared type is looked at here; the catalog decodes the bytes as that type
            // and throws InvalidPicture when they do not fit.
            auto type = images::picture_type_of(request.header("content-type"));
            if (!type)
                throw http::HttpError(415, "unsupported_type",
                                      "Можно прикрепить только изображение JPEG, PNG, WebP или GIF.");
            if (request.body.empty()) throw http::HttpError(400, "invalid_image", "Файл изображения пуст.");
            try {
                auto stored = service->catalog.store(user, request.body, *type, file_name_of(request));
                // When the user already has these bytes the answer is 200 with the existing row,
                // so its first name stays and the new X-File-Name has no effect.
                return http::json_response(stored.created ? 201 : 200, attachment_json(stored.attachment));
            } catch (const images::InvalidPicture&) {
                throw http::HttpError(400, "invalid_image",
                                      "Файл не удалось прочитать как изображение указанного типа.");
            }
        },
        services.config.max_attachment_bytes);

    // An attachment id starts with `sha256-`, so the fixed paths `usage` and `covers` cannot be
    // the id of one.
    router.add(S, "GET", "/attachments/usage", [service](http::Request& request) {
        std::string user = service->connected_user(request);
        storage::AttachmentUsage usage = service->catalog.usage(user);
        return http::json_ok({{"count", usage.count}, {"bytes", usage.bytes}});
    });

    router.add(S, "GET", "/attachments/covers", [service](http::Request& request) {
        std::string user = service->connected_user(request);
        std::vector<std::string> notes;
        std::string list = request.query_param("notes").value_or("");
        // Splits at commas and skips empty parts: "a,,b" gives "a" at 0, nothing at 2 and "b" at
        // 3, then `at` becomes 5, past the size 4, and the loop ends. An empty list gives no notes
        // and so empty covers.
        for (std::size_t at = 0; at <= list.size() && !list.empty();) {
            std::size_t comma = std::min(list.find(',', at), list.size());
            if (comma > at) notes.push_back(list.substr(at, comma - at));
            at = comma + 1;
        }
        // Repeated ids count too: 100 entries pass, 101 are refused.
        if (notes.size() > kMaxCoverNotes) http::bad_request("Параметр notes: не больше 100 заметок за раз.");
        json covers = json::object();
        for (auto& [note, id] : service->catalog.covers(user, notes)) covers[note] = id;
        return http::json_ok({{"covers", covers}});
    });

    router.add(S, "GET", "/attachments/{id}", [service](http::Request& request) {
        std::string user = service->connected_user(request);
        const std::string& id = request.param("id");
        int width = copy_width_of(request);
        if (!storage::valid_attachment_id(id)) attachment_not_found();
        // Each width needs its own tag, as the copies differ in bytes: the file has "sha256-…" and
        // its 640 copy "sha256-…-w640".
        std::string etag = "\"" + id + (width == 0 ? "" : "-w" + std::to_string(width)) + "\"";
        // Looked up before the tag is compared, so a 304 too goes only to a user who has the
        // attachment.
        auto file = service->catalog.file(user, id, width);
        if (!file) attachment_not_found();
        http::Response response;
        response.with_header("ETag", etag).with_header("Cache-Control", "private, max-age=31536000, immutable");
        // Compares the header as one exact string; any other form of it gets the full file.
        if (request.header("if-none-match") == etag) {
            response.status = 304;
            return response;
        }
        // The type of the bytes sent, which may differ from the attachment's own: a stored copy of
        // a WebP picture is sent as PNG.
        response.content_type = file->media_type;
        response.body = std::move(file->bytes);
        return response;
    });

    // Comes last, once the catalog follows note events and the routes are in place.
    service->start_sweeping();
}

}  // namespace kov::app
