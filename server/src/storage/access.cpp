/*
 * Keeps two records per user in the database: a row in storage_connections whose presence means
 * that the storage is connected, and the last browser origin in storage_origins. Both writes are
 * upserts, so a repeated call leaves one row per user: connecting again keeps the first row, while
 * a new origin replaces the old one. On SQLite an in-memory map in front of the origin table
 * spares repeated writes; reads go to the database.
 */
#include "storage/access.hpp"

#include "common/clock.hpp"
#include "db/database.hpp"

namespace kov::storage {

void StorageAccess::register_migrations(db::Migrations& migrations) {
    migrations.add(db::Engine::sqlite, "storage-access", 1, R"(
        CREATE TABLE storage_connections (
            user_id TEXT PRIMARY KEY,
            mode TEXT NOT NULL,
            connected_at INTEGER NOT NULL
        );
        CREATE TABLE storage_origins (
            user_id TEXT PRIMARY KEY,
            origin TEXT NOT NULL
        );
    )");
    migrations.add(db::Engine::postgres, "storage-access", 1, R"(
        CREATE TABLE storage_connections (
            user_id TEXT PRIMARY KEY,
            mode TEXT NOT NULL,
            connected_at BIGINT NOT NULL
        );
        CREATE TABLE storage_origins (
            user_id TEXT PRIMARY KEY,
            origin TEXT NOT NULL
        );
    )");
}

bool StorageAccess::connected(const std::string& user) {
    auto connection = database_.acquire();
    auto statement = connection->prepare("SELECT 1 FROM storage_connections WHERE user_id = ?1");
    return statement.bind(1, user).step();
}

// A user already connected keeps the earlier mode and time, since the conflict inserts nothing;
// changes() is then 0 and the answer false. The count must be read before another write on this
// connection replaces it.
bool StorageAccess::connect(db::Connection& connection, const std::string& user) {
    connection
        .prepare(
            "INSERT INTO storage_connections (user_id, mode, connected_at) VALUES (?1, 'local', ?2)"
            " ON CONFLICT (user_id) DO NOTHING")
        .bind(1, user)
        .bind(2, common::now_ms())
        .run();
    return connection.changes() > 0;
}

void StorageAccess::note_origin(const std::string& user, const std::string& origin) {
    // The only node skips a write it knows to be a repeat; nodes sharing the
    // database cannot know what the others wrote since, so the database compares.
    if (database_.engine() == db::Engine::sqlite) {
        // The lock covers the map alone and ends with this block, so other threads do not wait for
        // the database write below.
        std::lock_guard lock(mutex_);
        auto it = origins_.find(user);
        if (it != origins_.end() && it->second == origin) return;
        origins_[user] = origin;
    }
    auto connection = database_.acquire();
    connection
        ->prepare(
            "INSERT INTO storage_origins (user_id, origin) VALUES (?1, ?2)"
            " ON CONFLICT (user_id) DO UPDATE SET origin = excluded.origin"
            " WHERE storage_origins.origin <> excluded.origin")
        .bind(1, user)
        .bind(2, origin)
        .run();
}

std::optional<std::string> StorageAccess::last_origin(const std::string& user) {
    auto connection = database_.acquire();
    auto statement = connection->prepare("SELECT origin FROM storage_origins WHERE user_id = ?1");
    if (!statement.bind(1, user).step()) return std::nullopt;
    return statement.text(0);
}

}  // namespace kov::storage
