#include "notifications/notifier.hpp"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/services.hpp"

namespace kov::notifications {
namespace {

std::chrono::milliseconds keepAliveInterval() {
    std::chrono::milliseconds interval{10000};
    if (const char* setting = std::getenv("KOV_STREAM_KEEPALIVE_MS")) {
        char* end = nullptr;
        long value = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0') interval = std::chrono::milliseconds{std::clamp(value, 100L, 15000L)};
    }
    return interval;
}

}  // namespace

NotificationHub& notificationHub() {
    static const auto hub = std::make_shared<NotificationHub>(keepAliveInterval());
    return *hub;
}

Notification notify(db::Connection& connection, const std::string& userId, const std::string& kind,
                    const std::string& title, const std::string& body) {
    auto notification = storeNotification(connection, userId, kind, title, body, app::now_ms());
    publish(userId, notification);
    return notification;
}

void publish(const std::string& userId, const Notification& notification) {
    auto data = toJson(notification).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    notificationHub().publish(userId, sseEvent("notification", data));
}

}  // namespace kov::notifications
