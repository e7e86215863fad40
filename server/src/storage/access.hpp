// Whether a user's storage is connected (the separate storage sign-in), and
// the browser origin from which the user last called the storage service,
// where the connect page sends the browser back.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace kov::db {
class Connection;
class Database;
class Migrations;
}  // namespace kov::db

namespace kov::storage {

class StorageAccess {
public:
    explicit StorageAccess(db::Database& database) : database_(database) {}
    static void register_migrations(db::Migrations& migrations);

    bool connected(const std::string& user);
    // Connects the user's storage on `connection` (inside the caller's
    // transaction, if any); true when it was not connected before.
    bool connect(db::Connection& connection, const std::string& user);
    // Remembers an allowed origin of the user's API requests (written only
    // when it changes).
    void note_origin(const std::string& user, const std::string& origin);
    std::optional<std::string> last_origin(const std::string& user);

private:
    db::Database& database_;
    std::mutex mutex_;
    std::unordered_map<std::string, std::string> origins_;
};

}  // namespace kov::storage
