// The sessions ended while access tokens of theirs may still be unexpired
// (logout, a replayed refresh token). Each node keeps them in memory, filled
// from the database at start and after a lost link to the other nodes, and
// from the messages of the node that ended one, so that every node refuses
// such a token within a second of the end.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace kov::db {
class Broadcast;
class Connection;
class Database;
}  // namespace kov::db

namespace kov::auth {

class RevokedSessions {
public:
    // `access_lifetime`: how long an access token lives (seconds), and so how
    // long an ended session is remembered.
    RevokedSessions(db::Broadcast& broadcast, std::int64_t access_lifetime);

    // Reads the sessions ended within the access lifetime before `now`.
    void load(db::Connection& connection, std::int64_t now);
    // Hears the other nodes' ends (before Broadcast::start); reloads after a lost link.
    void follow_other_nodes(db::Database& database);
    // Records that the user's session `family` ended on `connection`: the
    // other nodes hear it and this node refuses its tokens once the
    // transaction commits.
    void revoke(db::Connection& connection, const std::string& user_id, const std::string& family);
    // Whether tokens of this session are refused.
    bool revoked(const std::string& family) const;

private:
    void remember(const std::string& family, std::int64_t at);

    db::Broadcast& broadcast_;
    std::int64_t access_lifetime_;
    mutable std::mutex mutex_;
    std::map<std::string, std::int64_t> ended_;  // family -> when it ended (seconds)
};

}  // namespace kov::auth
