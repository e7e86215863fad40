/*
 * Carries a stored notification to the user's open streams on this node and on the others.
 * Announcing broadcasts only the user and notification ids and queues a local publish for after
 * the commit; a receiving node loads the row by those ids. Live messages, catching up and local
 * changes all end in publish, where a shared key drops what was already sent.
 */
#include "notifications/notifier.hpp"

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "common/clock.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"

namespace kov::notifications {
namespace {

// Messages between nodes about notifications (the id is the notification's).
constexpr const char* kTopic = "notification";

}  // namespace

std::chrono::milliseconds keep_alive_interval() {
    std::chrono::milliseconds interval{10000};
    if (const char* setting = std::getenv("KOV_STREAM_KEEPALIVE_MS")) {
        char* end = nullptr;
        long value = std::strtol(setting, &end, 10);
        // Text that is not wholly a number, such as "5s", keeps the 10 s; a number outside the
        // range is clamped, so 50 becomes 100 and 60000 becomes 15000.
        if (end != setting && *end == '\0') interval = std::chrono::milliseconds{std::clamp(value, 100L, 15000L)};
    }
    return interval;
}

void StreamNotifier::notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                            const std::string& title, const std::string& body) {
    announce(connection, hub_, broadcast_, user_id,
             store_notification(connection, user_id, kind, title, body, common::now_ms()));
}

void announce(db::Connection& connection, NotificationHub& hub, const db::Broadcast& broadcast,
              const std::string& user_id, const Notification& notification) {
    broadcast.send(connection, kTopic, user_id, notification.id);
    // The user id and notification are copied because the caller's objects may be gone when the
    // commit comes; the hub must still exist.
    connection.after_commit([&hub, user_id, notification] { publish(hub, user_id, notification); });
}

void follow_other_nodes(db::Broadcast& broadcast, db::Database& database, NotificationHub& hub) {
    broadcast.on(kTopic, [&database, &hub](const std::string& user_id, const std::string& id) {
        auto connection = database.acquire();
        // The row is read afresh, so the streams get its present state; one that is not found is
        // skipped.
        if (auto notification = find_notification(*connection, user_id, id)) publish(hub, user_id, *notification);
    });
    // What other nodes announced while this one was not listening reaches its open streams now.
    broadcast.on_resync([&database, &hub](std::int64_t missed_since_ms) {
        if (missed_since_ms == 0) return;
        auto connection = database.acquire();
        // Only users with open streams are caught up, each with at most 100 changes, oldest first.
        for (const std::string& user_id : hub.users_with_streams())
            for (const Notification& notification :
                 notifications_changed_since(*connection, user_id, missed_since_ms, 100))
                publish(hub, user_id, notification);
    });
}

void publish(NotificationHub& hub, const std::string& user_id, const Notification& notification) {
    // Without an indent the JSON stays on one line, as a data line requires, and line breaks
    // inside texts are escaped. Invalid UTF-8 is replaced, where the default handler would throw.
    auto data = to_json(notification).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The update time is part of the key, so marking a notification read in a later millisecond is
    // a new event, while the same change heard twice is sent once.
    hub.publish_once(user_id, notification.id + " " + std::to_string(notification.updated_at_ms),
                     sse_event("notification", data));
}

}  // namespace kov::notifications
