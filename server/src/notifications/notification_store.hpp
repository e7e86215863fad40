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
    std::int64_t createdAtMs = 0;
    std::int64_t updatedAtMs = 0;
};

// `{ id, kind, title, body, status, createdAt, updatedAt }` with ISO-8601 times.
nlohmann::json toJson(const Notification& notification);

// The notifications table, and a trigger that adds a `storage` notification
// when a user's storage is first connected (the storage module's
// `storage_connections` table).
void addNotificationMigrations(db::Migrations& migrations);

// Stores a new delivered notification with a fresh id.
Notification storeNotification(db::Connection& connection, const std::string& userId, const std::string& kind,
                               const std::string& title, const std::string& body, std::int64_t nowMs);

// Which notifications a list holds: one status, or `unread` (neither read nor
// dismissed), or all.
enum class StatusFilter { all, unread, delivered, read, dismissed };
std::optional<StatusFilter> parseStatusFilter(const std::string& text);

// The user's notifications, newest first, at most `limit`.
std::vector<Notification> listNotifications(db::Connection& connection, const std::string& userId,
                                            StatusFilter filter, int limit);

// Sets the status of the user's notification; nothing when the user has no
// notification with that id.
std::optional<Notification> setNotificationStatus(db::Connection& connection, const std::string& userId,
                                                  const std::string& id, const std::string& status,
                                                  std::int64_t nowMs);

}  // namespace kov::notifications
