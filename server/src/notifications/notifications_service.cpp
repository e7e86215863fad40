// The notifications service: the list, read and dismiss, and the live stream.
#include <charconv>

#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"
#include "notifications/notifier.hpp"
#include "notifications/writing_reminders.hpp"

namespace kov::app {
namespace {

using notifications::StatusFilter;

// Used when the limit is absent or empty.
constexpr int kDefaultLimit = 50;
// The error text in read_limit spells out this number, so the two must change together.
constexpr int kMaxLimit = 200;

int read_limit(const http::Request& request) {
    auto text = request.query_param("limit");
    if (!text || text->empty()) return kDefaultLimit;
    int limit = 0;
    // from_chars stops at the first character that is no digit, so comparing the end pointer
    // refuses "20abc", which would otherwise pass as 20. A number too large for int comes back as
    // an error.
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), limit);
    if (error != std::errc() || end != text->data() + text->size() || limit < 1 || limit > kMaxLimit) {
        http::bad_request("Параметр limit должен быть целым числом от 1 до 200.");
    }
    return limit;
}

// Shared by the read and dismiss routes. The update and its announcement belong to one
// transaction, and a notification the user does not have leaves by the exception before the
// commit.
http::Response change_status(Services& services, http::Request& request, const char* status) {
    auto user = services.require_user(request);
    auto connection = services.database.acquire();
    db::Transaction transaction(*connection);
    auto notification =
        notifications::set_notification_status(*connection, user, request.param("id"), status, common::now_ms());
    if (!notification) throw http::HttpError(404, "not_found", "Уведомление не найдено.");
    // Must come before the commit: the message to other nodes goes out on this connection, and the
    // local publish is queued to run after the commit.
    notifications::announce(*connection, services.notification_streams, services.broadcast, user, *notification);
    transaction.commit();
    return http::json_ok({{"notification", notifications::to_json(*notification)}});
}

}  // namespace

void register_notifications_migrations(db::Migrations& migrations) {
    notifications::add_notification_migrations(migrations);
    notifications::add_reminder_migrations(migrations);
}

// The handlers keep a reference to services, which therefore has to outlive the router.
void register_notifications_routes(http::Router& router, Services& services) {
    notifications::follow_other_nodes(services.broadcast, services.database, services.notification_streams);
    router.add(http::ServiceId::notifications, "GET", "/notifications", [&services](http::Request& request) {
        auto user = services.require_user(request);
        auto filter = notifications::parse_status_filter(request.query_param("status").value_or(""));
        // The filter is dereferenced further down, so this relies on bad_request not returning.
        if (!filter) http::bad_request("Параметр status должен быть одним из: unread, delivered, read, dismissed.");
        int limit = read_limit(request);
        auto connection = services.database.acquire();
        auto list = notifications::list_notifications(*connection, user, *filter, limit);
        // An explicit array makes an empty list come out as [] and not null.
        auto items = http::json::array();
        for (const auto& notification : list) items.push_back(notifications::to_json(notification));
        return http::json_ok({{"notifications", std::move(items)}});
    });
    router.add(http::ServiceId::notifications, "POST", "/notifications/{id}/read",
               [&services](http::Request& request) { return change_status(services, request, "read"); });
    router.add(http::ServiceId::notifications, "POST", "/notifications/{id}/dismiss",
               [&services](http::Request& request) { return change_status(services, request, "dismissed"); });
    router.add(http::ServiceId::notifications, "GET", "/stream", [&services](http::Request& request) {
        auto user = services.require_user(request);
        http::Response response;
        response.status = 200;
        response.content_type = "text/event-stream";
        // The second header tells nginx not to buffer the response, so that events reach the
        // reader as they are written.
        response.with_header("Cache-Control", "no-cache").with_header("X-Accel-Buffering", "no");
        // The user is captured by value because the callback can run after this handler has
        // returned; the hub is a reference and must outlive it. From attach on, the stream is the
        // hub's business.
        response.stream = [user, &hub = services.notification_streams](std::shared_ptr<http::StreamSink> sink) {
            hub.attach(user, std::move(sink));
        };
        return response;
    });
}

}  // namespace kov::app
