#pragma once
// How any service tells a user something: the notification is stored in the
// caller's transaction and sent to every open stream of that user once that
// transaction has committed.
#include <chrono>
#include <string>

#include "app/services.hpp"
#include "notifications/notification_hub.hpp"
#include "notifications/notification_store.hpp"

namespace kov::db {
class Broadcast;
class Connection;
class Database;
}  // namespace kov::db

namespace kov::notifications {

// The keep-alive interval of streams: 10 s, or KOV_STREAM_KEEPALIVE_MS (100 to
// 15000) when set.
std::chrono::milliseconds keep_alive_interval();

// The notifier that app wiring hands to every service: stores a delivered
// notification, stamped with the time now, and publishes it to `hub` after
// the commit (at once when no transaction is open).
class StreamNotifier : public app::Notifier {
public:
    StreamNotifier(NotificationHub& hub, const db::Broadcast& broadcast) : hub_(hub), broadcast_(broadcast) {}
    void notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                const std::string& title, const std::string& body) override;

private:
    NotificationHub& hub_;
    const db::Broadcast& broadcast_;
};

// Sends a notification (new or changed) to the user's streams as an
// `event: notification` block.
void publish(NotificationHub& hub, const std::string& user_id, const Notification& notification);

// Sends a notification, stored or changed on `connection`, to the user's
// streams on this node and on every other node once the transaction commits.
void announce(db::Connection& connection, NotificationHub& hub, const db::Broadcast& broadcast,
              const std::string& user_id, const Notification& notification);

// Passes the notifications announced on other nodes to this node's streams.
void follow_other_nodes(db::Broadcast& broadcast, db::Database& database, NotificationHub& hub);

}  // namespace kov::notifications
