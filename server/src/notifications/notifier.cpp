#include "notifications/notifier.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/clock.hpp"

namespace kov::notifications {
namespace {

std::chrono::milliseconds keep_alive_interval() {
    std::chrono::milliseconds interval{10000};
    if (const char* setting = std::getenv("KOV_STREAM_KEEPALIVE_MS")) {
        char* end = nullptr;
        long value = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0') interval = std::chrono::milliseconds{std::clamp(value, 100L, 15000L)};
    }
    return interval;
}

}  // namespace

NotificationHub& notification_hub() {
    static const auto hub = std::make_shared<NotificationHub>(keep_alive_interval());
    return *hub;
}

Notification notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                    const std::string& title, const std::string& body) {
    auto notification = store_notification(connection, user_id, kind, title, body, common::now_ms());
    publish(user_id, notification);
    return notification;
}

void StreamNotifier::notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                            const std::string& title, const std::string& body) {
    notifications::notify(connection, user_id, kind, title, body);
}

std::function<void()> StreamNotifier::store(db::Connection& connection, const std::string& user_id,
                                            const std::string& kind, const std::string& title,
                                            const std::string& body) {
    auto notification = store_notification(connection, user_id, kind, title, body, common::now_ms());
    return [user_id, notification] { publish(user_id, notification); };
}

void publish(const std::string& user_id, const Notification& notification) {
    auto data = to_json(notification).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    notification_hub().publish(user_id, sse_event("notification", data));
}

}  // namespace kov::notifications
