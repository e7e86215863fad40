#pragma once
// How any service tells a user something: the notification is stored and sent
// at once to every open stream of that user.
#include <functional>
#include <memory>
#include <string>

#include "app/services.hpp"
#include "notifications/notification_hub.hpp"
#include "notifications/notification_store.hpp"

namespace kov::db {
class Connection;
}

namespace kov::notifications {

// The streams of this process. The keep-alive interval is 10 s, or
// KOV_STREAM_KEEPALIVE_MS (100 to 15000) when set.
NotificationHub& notification_hub();

// Stores a delivered notification on `connection` (inside the caller's
// transaction, if any) and sends it to the user's streams.
Notification notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                    const std::string& title, const std::string& body);

// The notifier that app wiring hands to every service: notify() and store()
// as above, stamped with the time now.
class StreamNotifier : public app::Notifier {
public:
    void notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                const std::string& title, const std::string& body) override;
    std::function<void()> store(db::Connection& connection, const std::string& user_id, const std::string& kind,
                                const std::string& title, const std::string& body) override;
};

// Sends a notification (new or changed) to the user's streams as an
// `event: notification` block.
void publish(const std::string& user_id, const Notification& notification);

}  // namespace kov::notifications
