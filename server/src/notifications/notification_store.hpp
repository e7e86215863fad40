#pragma once
// The notifications of every user in SQLite: creating, listing newest first and
// changing their status.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::notifications {

// `delivered` when new, then `read` or `dismissed`.
struct Notification {
    std::string id;
    std::string kind;  // storage, ai_suggestion, streak
    std::string title;
    std::string body;
    std::string status;
    std::int64_t created_at_ms = 0;
    std::int64_t updated_at_ms = 0;
};

// `{ id, kind, title, body, status, createdAt, updatedAt }` with ISO-8601 times.
nlohmann::json to_json(const Notification& notification);

// The notifications table.
void add_notification_migrations(db::Migrations& migrations);

// Stores a new delivered notification with a fresh id.
Notification store_notification(db::Connection& connection, const std::string& user_id, const std::string& kind,
                                const std::string& title, const std::string& body, std::int64_t now_ms);

// Which notifications a list holds: one status, or `unread` (neither read nor
// dismissed), or all.
enum class StatusFilter { all, unread, delivered, read, dismissed };
std::optional<StatusFilter> parse_status_filter(const std::string& text);

// The user's notifications, newest first, at most `limit`.
std::vector<Notification> list_notifications(db::Connection& connection, const std::string& user_id,
                                             StatusFilter filter, int limit);

// Sets the status of the user's notification; nothing when the user has no
// notification with that id.
std::optional<Notification> set_notification_status(db::Connection& connection, const std::string& user_id,
                                                    const std::string& id, const std::string& status,
                                                    std::int64_t now_ms);

// The user's notifications created or changed at or after `since_ms`, oldest first, at most `limit`.
std::vector<Notification> notifications_changed_since(db::Connection& connection, const std::string& user_id,
                                                      std::int64_t since_ms, int limit);

// The user's notification with that id, if there is one.
std::optional<Notification> find_notification(db::Connection& connection, const std::string& user_id,
                                              const std::string& id);

}  // namespace kov::notifications
