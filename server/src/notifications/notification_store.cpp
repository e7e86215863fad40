/*
 * Maps notifications between table rows, structs and JSON, for SQLite and Postgres alike. The
 * functions work on the caller's connection and open no transaction themselves, so a write commits
 * or rolls back with whatever else the caller does there. Reads and changes are bound to a user
 * id, and a change is answered by reading the row back.
 */
#include "notifications/notification_store.hpp"

#include <nlohmann/json.hpp>

#include "common/utc_time.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::notifications {
namespace {

// Reads by position, so every SELECT passed here must list id, kind, title, body, status,
// created_at and updated_at in this order.
Notification read_row(const db::Statement& row) {
    return {row.text(0), row.text(1), row.text(2), row.text(3), row.text(4), row.integer(5), row.integer(6)};
}

}  // namespace

// The table and the struct hold times as milliseconds; they become ISO text only here.
nlohmann::json to_json(const Notification& notification) {
    return {{"id", notification.id},
            {"kind", notification.kind},
            {"title", notification.title},
            {"body", notification.body},
            {"status", notification.status},
            {"createdAt", common::format_iso_millis(notification.created_at_ms)},
            {"updatedAt", common::format_iso_millis(notification.updated_at_ms)}};
}

// Both engines get the same table under the same name and version. The rising seq gives the order
// of insertion, which does not depend on the clock.
void add_notification_migrations(db::Migrations& migrations) {
    migrations.add(db::Engine::sqlite, "notifications", 1, R"sql(
        CREATE TABLE notifications (
            seq INTEGER PRIMARY KEY,
            id TEXT NOT NULL UNIQUE,
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            title TEXT NOT NULL,
            body TEXT NOT NULL,
            status TEXT NOT NULL CHECK (status IN ('delivered', 'read', 'dismissed')),
            created_at INTEGER NOT NULL,
            updated_at INTEGER NOT NULL
        );
        CREATE INDEX notifications_by_user ON notifications (user_id, seq);
    )sql");
    // Times in milliseconds need BIGINT here because a Postgres INTEGER has 32 bits, while one in
    // SQLite holds up to 64.
    migrations.add(db::Engine::postgres, "notifications", 1, R"sql(
        CREATE TABLE notifications (
            seq BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
            id TEXT NOT NULL UNIQUE,
            user_id TEXT NOT NULL,
            kind TEXT NOT NULL,
            title TEXT NOT NULL,
            body TEXT NOT NULL,
            status TEXT NOT NULL CHECK (status IN ('delivered', 'read', 'dismissed')),
            created_at BIGINT NOT NULL,
            updated_at BIGINT NOT NULL
        );
        CREATE INDEX notifications_by_user ON notifications (user_id, seq);
    )sql");
}

// The id is the prefix and 12 random bytes as 24 hex digits, 28 characters in all. The returned
// struct is built from the values being bound, so the row is not read back.
Notification store_notification(db::Connection& connection, const std::string& user_id, const std::string& kind,
                                const std::string& title, const std::string& body, std::int64_t now_ms) {
    Notification notification{
        "ntf-" + crypto::hex_encode(crypto::random_bytes(12)), kind, title, body, "delivered", now_ms, now_ms};
    // ?6 fills both time columns, so a new notification starts with equal creation and update
    // times.
    connection
        .prepare(
            "INSERT INTO notifications (id, user_id, kind, title, body, status, created_at, updated_at) "
            "VALUES (?1, ?2, ?3, ?4, ?5, 'delivered', ?6, ?6)")
        .bind(1, notification.id)
        .bind(2, user_id)
        .bind(3, kind)
        .bind(4, title)
        .bind(5, body)
        .bind(6, now_ms)
        .run();
    return notification;
}

// Empty text means no filter, while an unknown word gives nullopt, so the caller can tell a
// missing filter from a wrong one.
std::optional<StatusFilter> parse_status_filter(const std::string& text) {
    if (text.empty()) return StatusFilter::all;
    if (text == "unread") return StatusFilter::unread;
    if (text == "delivered") return StatusFilter::delivered;
    if (text == "read") return StatusFilter::read;
    if (text == "dismissed") return StatusFilter::dismissed;
    return std::nullopt;
}

std::vector<Notification> list_notifications(db::Connection& connection, const std::string& user_id,
                                             StatusFilter filter, int limit) {
    // ?2 is the one status to keep; NULL keeps all. `unread` is `delivered`:
    // neither read nor dismissed.
    std::optional<std::string> status;
    switch (filter) {
        case StatusFilter::all: break;
        case StatusFilter::unread:
        case StatusFilter::delivered: status = "delivered"; break;
        case StatusFilter::read: status = "read"; break;
        case StatusFilter::dismissed: status = "dismissed"; break;
    }
    // The CAST gives ?2 a type in the NULL test, where Postgres could not infer one from a bare
    // parameter. Ordering by seq keeps notifications of the same millisecond in a fixed order.
    auto statement = connection.prepare(
        "SELECT id, kind, title, body, status, created_at, updated_at FROM notifications "
        "WHERE user_id = ?1 AND (CAST(?2 AS TEXT) IS NULL OR status = ?2) ORDER BY seq DESC LIMIT ?3");
    statement.bind(1, user_id).bind(2, status).bind(3, limit);
    std::vector<Notification> list;
    while (statement.step()) list.push_back(read_row(statement));
    return list;
}

std::vector<Notification> notifications_changed_since(db::Connection& connection, const std::string& user_id,
                                                      std::int64_t since_ms, int limit) {
    // The bound is inclusive, so a change in the very millisecond of since_ms is returned, and a
    // caller that has already seen it gets it again. When more rows match than the limit allows,
    // the oldest changes are kept: of 150 with a limit of 100, the latest 50 are left out.
    auto statement = connection.prepare(
        "SELECT id, kind, title, body, status, created_at, updated_at FROM notifications "
        "WHERE user_id = ?1 AND updated_at >= ?2 ORDER BY updated_at, seq LIMIT ?3");
    statement.bind(1, user_id).bind(2, since_ms).bind(3, limit);
    std::vector<Notification> list;
    while (statement.step()) list.push_back(read_row(statement));
    return list;
}

std::optional<Notification> set_notification_status(db::Connection& connection, const std::string& user_id,
                                                    const std::string& id, const std::string& status,
                                                    std::int64_t now_ms) {
    // The user id in the condition keeps one user from changing another's notification; such an id
    // updates no row and the lookup below returns nullopt. Setting the status it already has still
    // moves updated_at. Only the table's CHECK limits the status text.
    connection.prepare("UPDATE notifications SET status = ?3, updated_at = ?4 WHERE user_id = ?1 AND id = ?2")
        .bind(1, user_id)
        .bind(2, id)
        .bind(3, status)
        .bind(4, now_ms)
        .run();
    return find_notification(connection, user_id, id);
}

std::optional<Notification> find_notification(db::Connection& connection, const std::string& user_id,
                                              const std::string& id) {
    auto statement = connection.prepare(
        "SELECT id, kind, title, body, status, created_at, updated_at FROM notifications WHERE user_id = ?1 AND id = "
        "?2");
    statement.bind(1, user_id).bind(2, id);
    // The id is unique, so one step is enough.
    if (!statement.step()) return std::nullopt;
    return read_row(statement);
}

}  // namespace kov::notifications
