#pragma once
// How any service tells a user something: the notification is stored and sent
// at once to every open stream of that user.
#include <memory>
#include <string>

#include "notifications/notification_hub.hpp"
#include "notifications/notification_store.hpp"

namespace kov::db {
class Connection;
}

namespace kov::notifications {

// The streams of this process. The keep-alive interval is 10 s, or
// KOV_STREAM_KEEPALIVE_MS (100 to 15000) when set.
NotificationHub& notificationHub();

// Stores a delivered notification on `connection` (inside the caller's
// transaction, if any) and sends it to the user's streams.
Notification notify(db::Connection& connection, const std::string& userId, const std::string& kind,
                    const std::string& title, const std::string& body);

// Sends a notification (new or changed) to the user's streams as an
// `event: notification` block.
void publish(const std::string& userId, const Notification& notification);

}  // namespace kov::notifications
