// The storage service: the storage connection, notes, the entity catalog and
// categories, mood activities. Every row belongs to the signed-in user.
#include <algorithm>
#include <charconv>
#include <memory>

#include "app/local_accounts.hpp"
#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "common/json_depth.hpp"
#include "common/time_zone.hpp"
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
#include "storage/note_links.hpp"
#include "storage/postgres_backend.hpp"
#include "storage/revisions.hpp"
#include "storage/templates.hpp"
#include "storage/trash.hpp"
#include "storage/wire.hpp"

namespace kov::app {

using http::json;
using storage::Catalog;

// Both backends register their migrations here, whichever of them make_database_backend later
// returns. A new part of the storage that keeps tables of its own needs its call added to this
// list.
void register_storage_migrations(db::Migrations& migrations) {
    storage::LocalBackend::register_migrations(migrations);
    storage::PostgresBackend::register_migrations(migrations);
    storage::StorageAccess::register_migrations(migrations);
    storage::register_revision_migrations(migrations);
    storage::register_trash_migrations(migrations);
    storage::register_link_migrations(migrations);
}

namespace {

constexpr int default_page_size = 20;
constexpr int default_revisions_page = 50;
// Also written out as 100 in the error text of page_limit, so the two change together. It bounds
// every route that reads `limit`: notes, notes by title, revisions and trash.
constexpr int max_page_size = 100;
// Counted in UTF-16 units after the blanks are collapsed; a label of exactly 80 units passes.
constexpr std::size_t max_activity_label = 80;
// 24 * 60 * 60 * 1000. It sets how far past the server's clock an entry date may lie.
constexpr std::int64_t day_ms = 86'400'000;
// Entry dates lie between 1900 and a day from now.
constexpr std::int64_t earliest_entry_ms = -2'208'988'800'000;

// What the handlers share: one instance is made when the routes are registered and held by
// shared_ptr in their captures. Handlers get their user from connected_user, except /auth/session,
// which must also answer a user with no storage yet, and the connect page, which has its own
// sign-in.
struct Storage {
    explicit Storage(Services& services)
        : services(services),
          access(services.database),
          backend(storage::make_database_backend(services.database, services.note_events)) {}

    // Held by reference, so the services must outlive the router whose handlers keep this object.
    Services& services;
    storage::StorageAccess access;
    std::unique_ptr<storage::StorageBackend> backend;

    // The signed-in user; remembers the calling origin.
    std::string user_of(const http::Request& request) {
        // The user is settled before the origin is looked at, since the origin is noted under that
        // user. ConnectPage::submit reads it back through last_origin to choose where to send the
        // browser. A request without an Origin header, or with one that is not allowed, leaves the
        // noted origin as it was.
        std::string user = services.require_user(request);
        std::string origin = request.header("origin");
        if (!origin.empty() && services.origins.allows(origin)) access.note_origin(user, origin);
        return user;
    }

    // The signed-in user whose storage is connected.
    std::string connected_user(const http::Request& request) {
        std::string user = user_of(request);
        // Being signed in is not enough for the data routes: without this check a user who has not
        // gone through the connect page would reach the backend. The 403 code
        // storage_not_connected lets a client tell this case from a failed sign-in.
        if (!access.connected(user)) throw http::HttpError(403, "storage_not_connected", "Хранилище не подключено.");
        return user;
    }
};

// The note id of the path, checked before it reaches the backend; a malformed one answers 400, not
// 404. The result refers to the request's own parameter, so it must not be kept longer than the
// request.
const std::string& note_id_of(const http::Request& request) {
    const std::string& id = request.param("id");
    if (!storage::valid_note_id(id))
        http::bad_request("Идентификатор заметки: от 1 до 128 латинских букв, цифр, «.», «_» или «-».");
    return id;
}

// The request's page size: `limit` from 1 to 100, or the default.
int page_limit(const http::Request& request, int fallback) {
    auto limit = request.query_param("limit");
    // An absent parameter takes the fallback, but one that is present with an empty text goes on
    // to the parser and is refused.
    if (!limit) return fallback;
    int value = 0;
    auto [end, error] = std::from_chars(limit->data(), limit->data() + limit->size(), value);
    // All three conditions are needed. from_chars reports an error for "abc", for an empty text
    // and for a number too big for int, but it reads "20x" as 20 and stops at the x, which the end
    // comparison catches. "0", "-5" and "101" parse cleanly and fail the range.
    if (error != std::errc() || end != limit->data() + limit->size() || value < 1 || value > max_page_size)
        http::bad_request("Параметр limit должен быть целым числом от 1 до 100.");
    return value;
}

// The request's `cursor` read by `decode`; nothing when it is absent or empty.
template <typename Decode>
auto page_cursor(const http::Request& request, Decode decode) -> decltype(decode(std::string_view())) {
    // `decode` must return an optional: its result type is also the type of this function, and the
    // nullopt below has to convert to it.
    auto cursor = request.query_param("cursor");
    if (!cursor || cursor->empty()) return std::nullopt;
    auto decoded = decode(*cursor);
    // An unreadable cursor is an error rather than a fresh start: answering with the first page
    // would send a client that follows cursors round the same notes again.
    if (!decoded) throw http::HttpError(400, "invalid_cursor", "Некорректный курсор списка.");
    return decoded;
}

// Reads the query of the notes listing. The cursor and the order arrive as separate parameters in
// any combination, so they are compared at the end, once both are known.
storage::ListRequest list_request_of(const http::Request& request) {
    storage::ListRequest list;
    list.limit = page_limit(request, default_page_size);
    if (auto cursor = request.query_param("cursor"); cursor && !cursor->empty()) {
        list.cursor = storage::decode_cursor(*cursor);
        if (!list.cursor) throw http::HttpError(400, "invalid_cursor", "Некорректный курсор списка заметок.");
    }
    if (auto search = request.query_param("search")) list.search = common::trim(*search);
    // An absent or empty order and the value "updated" all leave the order that ListRequest starts
    // with; any other value except "entry" is refused.
    if (auto order = request.query_param("order"); order && !order->empty()) {
        if (*order == "entry")
            list.order = storage::ListOrder::entry;
        else if (*order != "updated")
            http::bad_request("Параметр order должен быть entry или updated.");
    }
    // A cursor marks a place in one ordering. For example, a cursor given out under order=entry
    // and sent back with order=updated would point at an unrelated place in the list, so notes
    // could be skipped or repeated.
    if (list.cursor && list.cursor->order != list.order)
        throw http::HttpError(400, "invalid_cursor", "Курсор относится к списку в другом порядке.");
    return list;
}

// The revision the path names; a text that is no revision id names none.
std::int64_t revision_id_of(const http::Request& request) {
    const std::string& text = request.param("revisionId");
    std::int64_t id = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
    // Unlike page_limit this answers 404: "abc", "12x", "0" and a number beyond 64 bits are
    // treated as revisions that do not exist. from_chars stops at the first character that is not
    // a digit, hence the comparison with the end of the text.
    if (error != std::errc() || end != text.data() + text.size() || id <= 0)
        throw http::HttpError(404, "revision_not_found", "Версия заметки не найдена.");
    return id;
}

// Marked noreturn because handlers use it as the last statement of a switch case or in place of a
// return; it must go on throwing, or those cases would run into the next one.
[[noreturn]] void note_not_found() { throw http::HttpError(404, "note_not_found", "Заметка не найдена."); }

// The 409 for a save or a restore based on an outdated version. `stored` has to be the note as the
// server holds it now, because its version and time go into the answer for the client to compare
// with its own.
[[noreturn]] void version_conflict(const storage::StoredNote& stored) {
    throw http::HttpError(
        409, "version_conflict", "Заметка уже изменена в другом месте. Обновите её и повторите сохранение.",
        {{"currentVersion", stored.version}, {"updatedAt", common::format_iso_millis(stored.updated_at_ms)}});
}

// Turns the body of a save into a NoteInput. Title and content are required; version and entryDate
// may be absent or null, and then the fields keep what NoteInput gives them, which leaves the
// backend to decide what a save without them means.
storage::NoteInput note_input_of(const http::Request& request) {
    json body = http::parse_json_object(request);
    storage::NoteInput input;
    input.title = http::require_string(body, "title");
    input.content = http::require_string(body, "content");
    // Content that is JSON is read as a note envelope, so its nesting is
    // bounded too; plain text may hold any brackets.
    if (!common::json_depth_within(input.content) && json::accept(input.content))
        http::refuse_deep_json("Содержимое заметки");
    if (auto version = body.find("version"); version != body.end() && !version->is_null()) {
        // A number written with a fraction, such as 3.0, is a float to the JSON library and is
        // refused, though its value is whole.
        if (!version->is_number_integer()) http::bad_request("Поле version должно быть целым числом.");
        input.version = version->get<std::int64_t>();
    }
    if (auto entry = body.find("entryDate"); entry != body.end() && !entry->is_null()) {
        // A value that is not a string gives nullopt here and so ends in the same 400 as a string
        // that does not parse.
        auto at = entry->is_string() ? common::parse_iso_instant(entry->get_ref<const std::string&>()) : std::nullopt;
        // The upper bound moves with the server's clock: at 2027-01-04T09:30Z it is
        // 2027-01-05T09:30Z. The extra day leaves room for clients whose clock runs ahead. Both
        // ends of the range are accepted.
        if (!at || *at < earliest_entry_ms || *at > common::now_ms() + day_ms)
            http::bad_request(
                "Поле entryDate должно быть временем ISO-8601 (например 2027-01-04T09:30:00.000Z) не раньше 1900 года "
                "и не позже чем через сутки.");
        input.entry_at_ms = *at;
    }
    return input;
}

// The time zone that decides where local days begin. Without `tz` it is UTC; an unknown name is an
// error, since falling back to UTC would quietly put notes written near midnight on the wrong day.
std::shared_ptr<const common::TimeZone> zone_of(const http::Request& request) {
    auto name = request.query_param("tz");
    if (!name) return common::TimeZone::utc();
    auto zone = common::TimeZone::find(*name);
    if (!zone)
        throw http::HttpError(400, "invalid_time_zone",
                              "Параметр tz должен быть названием часового пояса, например Europe/Moscow.");
    return zone;
}

// The Gregorian rule: 2024 is a leap year, 1900 is not (divisible by 100 but not by 400), 2000 is.
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The span of the local days of `year` that share the month and day of
// `date`: 29 February falls on 28 February in other years, and 28 February
// of a common year also takes in 29 February of leap years.
storage::TimeSpan same_day_in(const common::TimeZone& zone, std::chrono::year_month_day date, int year) {
    using namespace std::chrono;
    unsigned day = static_cast<unsigned>(date.day());
    bool leap_day = date.month() == February && day == 29;
    // Without this step 29 February of a common year would be carried over to 1 March by the
    // conversion to sys_days. Asked for 2024-02-29, the year 2023 gives 28 February.
    if (leap_day && !is_leap(year)) day = 28;
    sys_days first{std::chrono::year{year} / date.month() / std::chrono::day{day}};
    sys_days last = first;
    // Widens the span to two days. Asked for 2023-02-28, the year 2020 gives 28 and 29 February;
    // asked for 2024-02-28 it gives the 28th alone, because 2024 has a 29th of its own to ask for.
    if (date.month() == February && day == 28 && !leap_day && !date.year().is_leap() && is_leap(year))
        last = first + days{1};
    // Takes a local midnight as wall-clock milliseconds and lets the zone turn it into an instant,
    // so the offset is the one in force on that date.
    auto start = [&zone](sys_days local) {
        return zone.instant_of_wall(duration_cast<milliseconds>(local.time_since_epoch()).count());
    };
    // The span ends where the day after the last one begins. Both ends are converted on their own
    // instead of adding 24 hours, so a day with a clock change keeps its real length of 23 or 25
    // hours.
    return {start(first), start(last + days{1})};
}

// Returns a copy, not a reference into `body`: the catalog PUT passes a temporary body that is
// gone once the call's statement ends. An empty array passes, and what the objects hold is not
// looked at.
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
    // Keeps a reference, so the Storage must outlive the page; the routes that use the page
    // capture the shared Storage as well.
    explicit ConnectPage(Storage& storage) : storage_(storage) {}

    // Shows the form. The page the user came from is known here from the Referer, but the post
    // will come from the form itself, so the origin is put into the form as a hidden field for
    // submit to read.
    http::Response start(const http::Request& request) const {
        auto from = storage_.services.origins.allowed_origin_of(request.header("referer"));
        return storage_.services.local_accounts.form(request, form(from.value_or("")));
    }

    http::Response submit(const http::Request& request) const {
        auto fields = http::parse_form(request.body);
        auto from_field = fields.find("from");
        std::string from = from_field == fields.end() ? std::string{} : from_field->second;
        // The field comes back from the browser and may hold anything, so it is checked against
        // the allowed origins again; it can become the redirect target below.
        if (!storage_.services.origins.allows(from)) from.clear();
        auto account = storage_.services.local_accounts.account_of(request, form(from));
        // account_of gives either a page to show or the user's id. With a page the post ends here,
        // before anything is connected; that page is built from the same form and so still carries
        // `from`.
        if (auto* page = std::get_if<http::Response>(&account)) return std::move(*page);
        const std::string& user = std::get<std::string>(account);
        {
            // The block gives the connection back before last_origin is called, which is handed
            // none.
            auto connection = storage_.services.database.acquire();
            db::Transaction transaction(*connection);
            // The notice goes through the same connection before the commit, so what it writes
            // there is kept or dropped together with the connect. When connect returns false no
            // notice is sent, but the user is still redirected.
            if (storage_.access.connect(*connection, user))
                storage_.services.notifier.notify(*connection, user, "storage", "Хранилище подключено",
                                                  "Заметки теперь сохраняются в вашем хранилище.");
            transaction.commit();
        }

        // Where to return, in order of preference: the origin the app last called from under this
        // user, the origin carried by the form, the Referer, and at last the root of this server.
        // Each candidate has to be an allowed origin, and the noted one is checked again because
        // the list may have changed since it was stored.
        std::string target = "/";
        if (auto origin = storage_.access.last_origin(user); origin && storage_.services.origins.allows(*origin))
            target = *origin + "/";
        else if (!from.empty())
            target = from + "/";
        else if (auto referer = storage_.services.origins.allowed_origin_of(request.header("referer")))
            target = *referer + "/";
        http::Response response;
        // 303 makes the browser fetch the target with GET, so reloading the page it lands on does
        // not post the form again.
        response.status = 303;
        response.with_header("Location", target).with_header("Cache-Control", "no-store");
        return response;
    }

private:
    // The page's texts; `from` (an allowed origin of the app) travels through the post.
    app::AccountForm form(const std::string& from) const {
        const auto& allowed = storage_.services.origins.allowed();
        app::AccountForm form{"storage-connect",
                              "Подключение хранилища",
                              "Войдите в аккаунт Kov, чтобы хранить заметки на этом сервере.",
                              "Подключить",
                              "Заметки будут храниться на этом сервере, в аккаунте Kov, в который вы вошли.",
                              "Подключить хранилище",
                              {},
                              // The connect answer returns to one of these.
                              {allowed.begin(), allowed.end()}};
        // With no known origin the field is left out, and submit reads a missing field as an empty
        // one.
        if (!from.empty()) form.hidden.emplace_back("from", from);
        return form;
    }

    Storage& storage_;
};

}  // namespace

// Builds the shared state and registers the handlers. Most of them run in the same order:
// connected_user, then the path and query, then the body, then one backend call whose outcome is
// turned into a status. Keeping the checks first means a refused request changes no notes.
void register_storage_routes(http::Router& router, Services& services) {
    auto storage = std::make_shared<Storage>(services);
    // Notes that waited in the trash too long while the server was stopped.
    storage->backend->purge_trash("");
    // Subscribed to the same note_events the backend was built with. The backlinks route reads the
    // links through notes_linking_to.
    services.note_events.subscribe(std::make_shared<storage::LinkIndex>());
    auto connect_page = std::make_shared<ConnectPage>(*storage);
    constexpr auto S = http::ServiceId::storage;

    router.add(S, "GET", "/auth/session", [storage](http::Request& request) {
        std::string user = storage->user_of(request);
        return http::json_ok({{"authenticated", storage->access.connected(user)}, {"storageMode", "local"}});
    });
    // Capturing `storage` is not idle: connect_page refers to it without owning it.
    router.add(S, "GET", "/auth/yandex/start",
               [storage, connect_page](http::Request& request) { return connect_page->start(request); });
    router.add(S, "POST", "/auth/yandex/start",
               [storage, connect_page](http::Request& request) { return connect_page->submit(request); });

    router.add(S, "GET", "/notes", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        // Notes found by the beginning of their title: one page, no cursor.
        if (auto title = request.query_param("title")) {
            // A title lookup has no pages to continue and no text search, so the combination is
            // refused instead of one parameter being silently ignored.
            if (request.query_param("search") || request.query_param("cursor"))
                http::bad_request("Параметр title не сочетается с search и cursor.");
            json notes = json::array();
            for (const auto& note :
                 storage->backend->notes_titled(user, *title, page_limit(request, default_page_size)))
                notes.push_back(storage::summary_json(note));
            // The same shape as the listing below, so a client can read both answers with one
            // piece of code.
            return http::json_ok({{"notes", notes}, {"hasMore", false}, {"nextCursor", nullptr}});
        }
        storage::ListRequest list = list_request_of(request);
        storage::NotesPage page = storage->backend->list_notes(user, list);
        json notes = json::array();
        for (const auto& note : page.notes) notes.push_back(storage::summary_json(note));
        return http::json_ok({{"notes", notes},
                              {"hasMore", page.next.has_value()},
                              {"nextCursor", page.next ? json(storage::encode_cursor(*page.next)) : json(nullptr)}});
    });
    // Notes entered on this day in earlier years, newest year first. The asked year is left out,
    // as is any year without notes; a user with no entries gets an empty list.
    router.add(S, "GET", "/notes/on-this-day", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        auto date = common::parse_day(request.query_param("date").value_or(""));
        if (!date) http::bad_request("Параметр date должен быть датой в формате ГГГГ-ММ-ДД.");
        auto zone = zone_of(request);
        std::chrono::year_month_day asked{*date};
        int this_year = static_cast<int>(asked.year());
        json years = json::array();
        auto earliest = storage->backend->earliest_entry(user);
        if (earliest) {
            // The earliest entry is moved to local time before its year is taken:
            // 2023-12-31T22:00Z is already 1 January 2024 in Moscow, so the search there stops at
            // 2024 and not at 2023.
            std::chrono::year_month_day first_day{common::utc_moment(zone->wall_ms(*earliest)).day};
            std::vector<int> year_list;
            std::vector<storage::TimeSpan> spans;
            // Asked for 2027-01-04 with the earliest entry in 2024, this collects 2026, 2025 and
            // 2024. When the earliest entry lies in the asked year or later, no spans are
            // collected.
            for (int year = this_year - 1; year >= static_cast<int>(first_day.year()); --year) {
                year_list.push_back(year);
                spans.push_back(same_day_in(*zone, asked, year));
            }
            // One query covers all the spans. The answer is matched by position: found[i] belongs
            // to spans[i] and so to year_list[i], and the two vectors must be filled in step.
            auto found = storage->backend->notes_entered_in(user, spans);
            for (std::size_t i = 0; i < found.size(); ++i) {
                if (found[i].empty()) continue;
                json notes = json::array();
                for (const auto& note : found[i]) notes.push_back(storage::summary_json(note));
                years.push_back({{"year", year_list[i]}, {"notes", std::move(notes)}});
            }
        }
        return http::json_ok({{"years", std::move(years)}});
    });
    router.add(S, "GET", "/notes/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        auto note = storage->backend->get_note(user, note_id_of(request));
        if (!note) throw http::HttpError(404, "note_not_found", "Заметка не найдена.");
        return http::json_ok(storage::note_json(*note));
    });
    // The notes that link to this one, most recently changed first.
    router.add(S, "GET", "/notes/{id}/backlinks", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        std::vector<std::string> sources;
        {
            // The connection is released before the notes are read, since get_note is called
            // without one.
            auto connection = storage->services.database.acquire();
            sources = storage::notes_linking_to(*connection, user, id);
        }
        std::vector<storage::StoredNote> found;
        // A source that get_note does not find is left out rather than failing the request.
        for (const std::string& source : sources)
            if (auto note = storage->backend->get_note(user, source)) found.push_back(std::move(*note));
        // Equal times are ordered by id, so repeated requests list such notes in the same order.
        std::sort(found.begin(), found.end(), [](const storage::StoredNote& a, const storage::StoredNote& b) {
            return a.updated_at_ms != b.updated_at_ms ? a.updated_at_ms > b.updated_at_ms : a.id < b.id;
        });
        json notes = json::array();
        for (const auto& note : found) notes.push_back(storage::summary_json(note));
        return http::json_ok({{"notes", notes}});
    });
    router.add(S, "PUT", "/notes/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        storage::NoteInput input = note_input_of(request);
        storage::PutResult result = storage->backend->put_note(user, id, input);
        // Each case returns or throws except conflict, which breaks out to version_conflict below;
        // that call throws, so the handler has no return after the switch. A new outcome must be
        // given its own case, or it would be reported as a conflict.
        switch (result.outcome) {
            case storage::PutResult::Outcome::saved: return http::json_ok(storage::note_json(result.note));
            case storage::PutResult::Outcome::not_found: note_not_found();
            case storage::PutResult::Outcome::in_trash:
                throw http::HttpError(409, "note_in_trash", "Заметка в корзине. Восстановите её, чтобы изменить.");
            case storage::PutResult::Outcome::conflict: break;
        }
        version_conflict(result.note);
    });
    router.add(S, "DELETE", "/notes/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        if (!storage->backend->delete_note(user, note_id_of(request))) note_not_found();
        return http::no_content();
    });

    router.add(S, "GET", "/notes/{id}/revisions", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        int limit = page_limit(request, default_revisions_page);
        auto cursor = page_cursor(request, storage::decode_revision_cursor);
        // An empty optional means the note was not found and becomes a 404; a note without
        // revisions would be a page with an empty list.
        auto page = storage->backend->list_revisions(user, id, limit, cursor);
        if (!page) note_not_found();
        json revisions = json::array();
        for (const auto& revision : page->revisions) revisions.push_back(storage::revision_json(revision));
        return http::json_ok(
            {{"revisions", revisions},
             {"hasMore", page->next.has_value()},
             {"nextCursor", page->next ? json(storage::encode_revision_cursor(*page->next)) : json(nullptr)}});
    });
    router.add(S, "GET", "/notes/{id}/revisions/{revisionId}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        auto revision = storage->backend->get_revision(user, id, revision_id_of(request));
        if (!revision) throw http::HttpError(404, "revision_not_found", "Версия заметки не найдена.");
        json out = storage::revision_json(*revision);
        // Added here and not in the listing, because a Revision carries its content only when it
        // is read on its own.
        out["content"] = revision->content;
        return http::json_ok(out);
    });
    router.add(S, "POST", "/notes/{id}/revisions/{revisionId}/restore", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        std::int64_t revision = revision_id_of(request);
        json body = http::parse_json_object(request);
        auto version = body.find("version");
        // The version is required here, while a save may leave it out: a restore replaces the
        // whole note, so the client has to say which state it believes it is replacing.
        if (version == body.end() || !version->is_number_integer())
            http::bad_request("Поле version должно быть целым числом.");
        auto result = storage->backend->restore_revision(user, id, revision, version->get<std::int64_t>());
        switch (result.outcome) {
            case storage::RestoreResult::Outcome::restored: {
                json note = storage::note_json(result.note);
                // Names the revision that keeps the state the restore replaced; restoring that one
                // undoes this. It is sent as text because a client that reads numbers as doubles
                // would round ids above 2^53.
                note["replacedRevisionId"] = std::to_string(result.replaced_revision);
                return http::json_ok(note);
            }
            case storage::RestoreResult::Outcome::note_not_found: note_not_found();
            case storage::RestoreResult::Outcome::revision_not_found:
                throw http::HttpError(404, "revision_not_found", "Версия заметки не найдена.");
            case storage::RestoreResult::Outcome::conflict: break;
        }
        version_conflict(result.note);
    });
    router.add(S, "POST", "/notes/{id}/revisions", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        const std::string& id = note_id_of(request);
        json body = http::parse_json_object(request);
        const std::string& title = http::require_string(body, "title");
        const std::string& content = http::require_string(body, "content");
        const std::string& kind = http::require_string(body, "kind");
        // The other kinds are refused, so a client cannot pass its text off as a save or as the
        // state a restore replaced.
        if (kind != storage::revision_conflict) http::bad_request("Поле kind должно быть conflict.");
        if (!common::json_depth_within(content) && json::accept(content)) http::refuse_deep_json("Содержимое заметки");
        auto revision = storage->backend->keep_revision(user, id, title, content, kind);
        if (!revision) note_not_found();
        return http::json_response(201, storage::revision_json(*revision));
    });

    router.add(S, "GET", "/trash", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        storage::TrashRequest trash;
        trash.limit = page_limit(request, default_page_size);
        trash.cursor = page_cursor(request, storage::decode_cursor);
        // Purged before listing, so that notes whose time has run out do not show up in the page.
        // The limit and cursor are read first, so a bad query is refused before anything is
        // removed.
        storage->backend->purge_trash(user);
        auto page = storage->backend->list_trash(user, trash);
        json notes = json::array();
        for (const auto& entry : page.notes) {
            json summary = storage::summary_json(entry.note);
            summary["deletedAt"] = common::format_iso_millis(entry.deleted_at_ms);
            notes.push_back(std::move(summary));
        }
        return http::json_ok({{"notes", notes},
                              {"hasMore", page.next.has_value()},
                              {"nextCursor", page.next ? json(storage::encode_cursor(*page.next)) : json(nullptr)}});
    });
    router.add(S, "POST", "/trash/{id}/restore", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        auto note = storage->backend->restore_from_trash(user, note_id_of(request));
        if (!note) throw http::HttpError(404, "note_not_found", "Заметки нет в корзине.");
        return http::json_ok(storage::note_json(*note));
    });
    router.add(S, "DELETE", "/trash/{id}", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        if (!storage->backend->delete_from_trash(user, note_id_of(request)))
            throw http::HttpError(404, "note_not_found", "Заметки нет в корзине.");
        return http::no_content();
    });
    router.add(S, "DELETE", "/trash", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        // Answers 204 whether or not there was anything to remove, unlike the route for a single
        // note, which answers 404.
        storage->backend->empty_trash(user);
        return http::no_content();
    });

    // Registers a GET and a PUT for each of the two catalogs. The handlers capture `member` as a
    // pointer to a string literal, which stays valid after the loop; text built at run time would
    // have to be captured as a string.
    for (auto [path, member, catalog] : {std::tuple{"/entities", "entities", Catalog::entities},
                                         std::tuple{"/entity-categories", "categories", Catalog::categories}}) {
        router.add(S, "GET", path, [storage, member, catalog](http::Request& request) {
            std::string user = storage->connected_user(request);
            return http::json_ok({{member, storage->backend->get_catalog(user, catalog)}});
        });
        router.add(S, "PUT", path, [storage, member, catalog](http::Request& request) {
            std::string user = storage->connected_user(request);
            // The list replaces the whole catalog under the same member name the GET uses, and the
            // answer repeats the list as received.
            json list = list_of_objects(http::parse_json_object(request), member);
            storage->backend->put_catalog(user, catalog, list);
            return http::json_ok({{member, list}});
        });
    }

    router.add(S, "GET", "/templates", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        storage::TemplateList list = storage->backend->get_templates(user);
        return http::json_ok({{"templates", storage::all_templates(list.templates)}, {"version", list.version}});
    });
    router.add(S, "PUT", "/templates", [storage](http::Request& request) {
        std::string user = storage->connected_user(request);
        json body = http::parse_json_object(request);
        auto version = body.find("version");
        if (version == body.end() || !version->is_number_integer())
            http::bad_request("Поле version должно быть целым числом: версия списка, прочитанного последним.");
        auto templates = body.find("templates");
        // A missing member is passed on as a JSON null, so read_own_templates decides on it too.
        // It returns either the list to store or the message for the 400.
        auto own = storage::read_own_templates(templates == body.end() ? json() : *templates);
        if (auto* message = std::get_if<std::string>(&own)) http::bad_request(*message);
        auto put = storage->backend->put_templates(user, std::get<json>(own), version->get<std::int64_t>());
        // The answer carries the current version but not the templates, so the client has to read
        // the list again before it can merge and retry.
        if (!put.saved)
            throw http::HttpError(409, "version_conflict",
                                  "Шаблоны уже изменены в другом месте. Обновите список и повторите.",
                                  {{"currentVersion", put.current.version}});
        return http::json_ok(
            {{"templates", storage::all_templates(put.current.templates)}, {"version", put.current.version}});
    });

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
        // Collapsed before the checks, so a label made of blanks alone counts as empty and the
        // length is measured on the text that will be stored.
        std::string label = common::collapse_whitespace(http::require_string(body, "label"));
        const std::string& kind = http::require_string(body, "kind");
        if (label.empty()) http::bad_request("Название занятия не может быть пустым.");
        // In UTF-16 units a Cyrillic letter counts as one, though it takes two bytes in UTF-8, and
        // an emoji outside the basic plane counts as two: 80 letters fit, but just 40 such emoji.
        if (common::utf16_length(label) > max_activity_label) http::bad_request("Название занятия слишком длинное.");
        if (kind != "current" && kind != "planned") http::bad_request("Поле kind должно быть current или planned.");
        bool created = false;
        auto activity = storage->backend->add_mood_activity(user, label, kind, created);
        // `created` is set by the backend: 201 for a new activity, 200 when the call made none and
        // returned one all the same.
        return http::json_response(created ? 201 : 200, {{"activity", storage::activity_json(activity)}});
    });
}

}  // namespace kov::app
