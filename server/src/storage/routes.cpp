// The storage service: the storage connection, notes, the entity catalog and
// categories, mood activities. Every row belongs to the signed-in user.
#include <charconv>
#include <memory>

#include "app/local_accounts.hpp"
#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/json_depth.hpp"
#include "common/utc_time.hpp"
#include "common/utf8.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/origins.hpp"
#include "http/router.hpp"
#include "http/url.hpp"
#include "storage/access.hpp"
#include "storage/local_backend.hpp"
#include "storage/note_events.hpp"
#include "storage/postgres_backend.hpp"
#include "storage/wire.hpp"

namespace kov::app {

using http::json;
using storage::Catalog;

// Both engines' schemas are registered whichever one is in use; the engine given with each
// migration tells them apart.
void register_storage_migrations(db::Migrations& migrations) {
    storage::LocalBackend::register_migrations(migrations);
    storage::PostgresBackend::register_migrations(migrations);
    storage::StorageAccess::register_migrations(migrations);
}

namespace {

constexpr int default_page_size = 20;
// The error text in `list_request_of` spells out this limit, so change both together.
constexpr int max_page_size = 100;
constexpr std::size_t max_activity_label = 80;

// What the storage handlers share. Handlers get the user through `user_of` or `connected_user` and
// then pass that id to every backend call, which is what keeps one user's rows apart from
// another's. `services` is held by reference and must outlive the router's handlers.
struct Storage {
    explicit Storage(Services& services)
        : services(services),
          access(services.database),
          backend(storage::make_database_backend(services.database, services.note_events)) {}

    Services& services;
    storage::StorageAccess access;
    std::unique_ptr<storage::StorageBackend> backend;

    // The signed-in user; remembers the calling origin.
    std::string user_of(const http::Request& request) {
        std::string user = services.require_user(request);
        std::string origin = request.header("origin");
        // Only an allowed origin is remembered, because `ConnectPage::submit` may later send the
        // browser back to it.
        if (!origin.empty() && services.origins.allows(origin)) access.note_origin(user, origin);
        return user;
    }

    // The signed-in user whose storage is connected.
    std::string connected_user(const http::Request& request) {
        // The user is settled first, so a missing sign-in is reported before a storage that isn't
        // connected.
        std::string user = user_of(request);
        if (!access.connected(user)) throw http::HttpError(403, "storage_not_connected", "Хранилище не подключено.");
        return user;
    }
};

const std::string& note_id_of(const http::Request& request) {
    const std::string& id = request.param("id");
    if (!storage::valid_note_id(id))
        http::bad_request("Идентификатор заметки: от 1 до 128 латинских букв, цифр, «.», «_» или «-».");
    return id;
}

storage::ListRequest list_request_of(const http::Request& request) {
    storage::ListRequest list;
    list.limit = default_page_size;
    if (auto limit = request.query_param("limit")) {
        int value = 0;
        // `from_chars` takes no leading space or plus sign and stops at the first other character,
        // so the end is checked too: "20abc" stops at "a" and is refused. An empty value and one
        // too large for an int come back as errors, and 0 and 101 fail the range.
        auto [end, error] = std::from_chars(limit->data(), limit->data() + limit->size(), value);
        if (error != std::errc() || end != limit->data() + limit->size() || value < 1 || value > max_page_size)
            http::bad_request("Параметр limit должен быть целым числом от 1 до 100.");
        list.limit = value;
    }
    // An empty cursor means the first page, like a missing one. A cursor that can't be decoded is
    // an error instead of a silent restart, which would make a client load the same notes again.
    if (auto cursor = request.query_param("cursor"); cursor && !cursor->empty()) {
        list.cursor = storage::decode_cursor(*cursor);
        if (!list.cursor) throw http::HttpError(400, "invalid_cursor", "Некорректный курсор списка заметок.");
    }
    // A search of spaces alone becomes empty after trimming.
    if (auto search = request.query_param("search")) list.search = common::trim(*search);
    return list;
}

storage::NoteInput note_input_of(const http::Request& request) {
    json body = http::parse_json_object(request);
    storage::NoteInput input;
    input.title = http::require_string(body, "title");
    input.content = http::require_string(body, "content");
    // Content that is JSON is read as a note envelope, so its nesting is
    // bounded too; plain text may hold any brackets.
    if (!common::json_depth_within(input.content) && json::accept(input.content))
        http::refuse_deep_json("Содержимое заметки");
    // A missing or null version leaves `input.version` as it was constructed. The JSON type must
    // be integer, so 3.0 and "3" are both refused.
    if (auto version = body.find("version"); version != body.end() && !version->is_null()) {
        if (!version->is_number_integer()) http::bad_request("Поле version должно быть целым числом.");
        input.version = version->get<std::int64_t>();
    }
    return input;
}

// Returns a copy, because callers pass a temporary body that is gone after the call. `member`
// names both the array to read and the field in the error message.
json list_of_objects(const json& body, const char* member) {
    const json& list = http::require_array(body, member);
    for (const json& entry : list)
        if (!entry.is_object()) http::bad_request(std::string("Каждый элемент ") + member + " должен быть объектом.");
    return list;
}

// The page that connects an account's storage: the account the browser is
// signed in to Kov as, or the one whose email and password it gives.
class ConnectPage {
public:
    explicit ConnectPage(Storage& storage) : storage_(storage) {}

    // A referer that isn't an allowed origin gives an empty `from`, and the form then carries no
    // such field.
    http::Response start(const http::Request& request) const {
        auto from = storage_.services.origins.allowed_origin_of(request.header("referer"));
        return storage_.services.local_accounts.form(request, form(from.value_or("")));
    }

    // Handles the posted form in three steps: find the account, connect its storage in a
    // transaction, then choose where to send the browser.
    http::Response submit(const http::Request& request) const {
        auto fields = http::parse_form(request.body);
        auto from_field = fields.find("from");
        std::string from = from_field == fields.end() ? std::string{} : from_field->second;
        // The field went through the browser and may hold anything, so it is checked again before
        // it can become a redirect target.
        if (!storage_.services.origins.allows(from)) from.clear();
        auto account = storage_.services.local_accounts.account_of(request, form(from));
        // `account_of` gives either a page to show, which ends the request here, or the id of the
        // user to connect.
        if (auto* page = std::get_if<http::Response>(&account)) return std::move(*page);
        const std::string& user = std::get<std::string>(account);
        {
            // The block gives the connection back before `last_origin` is called below, so the
            // request doesn't hold it during that lookup.
            auto connection = storage_.services.database.acquire();
            db::Transaction transaction(*connection);
            // The notice is sent only when `connect` returns true. It gets the same connection and
            // comes before the commit, so what it writes there belongs to the same transaction.
            if (storage_.access.connect(*connection, user))
                storage_.services.notifier.notify(*connection, user, "storage", "Хранилище подключено",
                                                  "Заметки теперь сохраняются в вашем хранилище.");
            transaction.commit();
        }

        std::string target = "/";
        // The user's remembered origin comes first, then the form's `from`, then the referer, and
        // at last this server's root. The remembered one is checked again because the allowed
        // origins may have changed since it was stored. Each origin used has passed the check, so
        // the redirect can't lead to another site.
        if (auto origin = storage_.access.last_origin(user); origin && storage_.services.origins.allows(*origin))
            target = *origin + "/";
        else if (!from.empty())
            target = from + "/";
        else if (auto referer = storage_.services.origins.allowed_origin_of(request.header("referer")))
            target = *referer + "/";
        http::Response response;
        // 303 makes the browser fetch the target with GET, so reloading that page doesn't post the
        // form again.
        response.status = 303;
        response.with_header("Location", target).with_header("Cache-Control", "no-store");
        return response;
    }

private:
    // The page's texts; `from` (an allowed origin of the app) travels through the post.
    static app::AccountForm form(const std::string& from) {
        // The texts are matched to the fields of `AccountForm` by position, so their order
        // matters; the last value is the empty list of hidden fields.
        app::AccountForm form{"storage-connect",
                              "Подключение хранилища",
                              "Войдите в аккаунт Kov, чтобы хранить заметки на этом сервере.",
                              "Подключить",
                              "Заметки будут храниться на этом сервере, в аккаунте Kov, в который вы вошли.",
                              "Подключить хранилище",
                              {}};
        if (!from.empty()) form.hidden.emplace_back("from", from);
        return form;
    }

    // Not owned; the `Storage` must outlive the page.
    Storage& storage_;
};

}  // namespace

// Sets up one shared `Storage` and registers the handlers on it. Each handler holds it through a
// copied `shared_ptr`, so it lives as long as the routes do. The connect handlers capture
// `storage` without using it by name, because `ConnectPage` keeps only a reference to it.
void register_storage_routes(http::Router& router, Services& services) {
    auto storage = std::make_shared<Storage>(services);
    auto connect_page = std::make_shared<ConnectPage>(*storage);
    constexpr auto S = http::ServiceId::storage;

    // Calls `user_of` instead of `connected_user`, so a signed-in user without storage gets
    // `authenticated: false` and not a 403.
    router.add(S, "GET", "/auth/session", [storage](http::Request& request) {
        std::string user = storage->user_of(request);
        return http::json_ok({{"authenticated", storage->access.connected(user)}, {"storageMode", "local"}});
    });
    router.add(S, "GET", "/auth/yandex/start",
               [storage, connect_page](http::Request& request) { return connect_page->start(request); });
    router.add(S, "POST", "/auth/yandex/start",
               [storage, connect_page](http::Request& request) { return connect_page->submit(request); });

    // `hasMore` and `nextCursor` both come from `page.next`, so they can't disagree: the last page
    // has false and null.
    router.add(S, "GET", "/notes", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        storage::ListRequest list = list_request_of(request);
        storage::NotesPage page = storage->backend->list_notes(user, list);
        json notes = json::array();
        for (const auto& note : page.notes) notes.push_back(storage::summary_json(note));
        return http::json_ok({{"notes", notes},
                              {"hasMore", page.next.has_value()},
                              {"nextCursor", page.next ? json(storage::encode_cursor(*page.next)) : json(nullptr)}});
    });
    router.add(S, "GET", "/notes/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        auto note = storage->backend->get_note(user, note_id_of(request));
        if (!note) throw http::HttpError(404, "note_not_found", "Заметка не найдена.");
        return http::json_ok(storage::note_json(*note));
    });
    // The user, the id and the body are checked in this order, so a caller without storage gets a
    // 403 even when the body is malformed too.
    router.add(S, "PUT", "/notes/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        storage::NoteInput input = note_input_of(request);
        storage::PutResult result = storage->backend->put_note(user, id, input);
        switch (result.outcome) {
            case storage::PutResult::Outcome::saved: return http::json_ok(storage::note_json(result.note));
            case storage::PutResult::Outcome::not_found:
                throw http::HttpError(404, "note_not_found", "Заметка не найдена.");
            // A conflict leaves the switch for the 409 below, which reports the version and time
            // in `result.note`. If that version is 5, the client gets `currentVersion` 5 and can
            // reload the note before it saves again.
            case storage::PutResult::Outcome::conflict: break;
        }
        throw http::HttpError(409, "version_conflict",
                              "Заметка уже изменена в другом месте. Обновите её и повторите сохранение.",
                              {{"currentVersion", result.note.version},
                               {"updatedAt", common::format_iso_millis(result.note.updated_at_ms)}});
    });
    router.add(S, "DELETE", "/notes/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        if (!storage->backend->delete_note(user, note_id_of(request)))
            throw http::HttpError(404, "note_not_found", "Заметка не найдена.");
        return http::no_content();
    });

    // Registers a GET and a PUT for each of the two catalogs. The lambdas copy the loop's values;
    // `member` points at a string literal, so it stays valid after the loop.
    for (auto [path, member, catalog] : {std::tuple{"/entities", "entities", Catalog::entities},
                                         std::tuple{"/entity-categories", "categories", Catalog::categories}}) {
        router.add(S, "GET", path, [storage, member, catalog](http::Request& request) {
            std::string user = storage->connected_user(request);
            return http::json_ok({{member, storage->backend->get_catalog(user, catalog)}});
        });
        // Hands the backend the full list from the body, not a change to it, and answers with that
        // same list without reading it back.
        router.add(S, "PUT", path, [storage, member, catalog](http::Request& request) {
            std::string user = storage->connected_user(request);
            json list = list_of_objects(http::parse_json_object(request), member);
            storage->backend->put_catalog(user, catalog, list);
            return http::json_ok({{member, list}});
        });
    }

    router.add(S, "GET", "/mood-activities", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        json activities = json::array();
        for (const auto& activity : storage->backend->mood_activities(user))
            activities.push_back(storage::activity_json(activity));
        return http::json_ok({{"activities", activities}});
    });
    router.add(S, "POST", "/mood-activities", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        json body = http::parse_json_object(request);
        // Whitespace is collapsed before the checks, so they judge the text that is stored:
        // "Morning   run" becomes "Morning run" and counts as 11 of the 80 units.
        std::string label = common::collapse_whitespace(http::require_string(body, "label"));
        const std::string& kind = http::require_string(body, "kind");
        if (label.empty()) http::bad_request("Название занятия не может быть пустым.");
        // Counts UTF-16 units, not bytes: a Cyrillic letter is one unit though it takes two bytes
        // in UTF-8, and most emoji are two.
        if (common::utf16_length(label) > max_activity_label) http::bad_request("Название занятия слишком длинное.");
        if (kind != "current" && kind != "planned") http::bad_request("Поле kind должно быть current или planned.");
        // Set by the backend: 201 answers a new activity, 200 one that was there already.
        bool created = false;
        auto activity = storage->backend->add_mood_activity(user, label, kind, created);
        return http::json_response(created ? 201 : 200, {{"activity", storage::activity_json(activity)}});
    });
}

}  // namespace kov::app
