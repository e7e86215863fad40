/*
 * Keeps ended session families in a mutex-guarded map that revoked() consults without a database
 * query. load fills it from refresh_tokens, while remember adds the ends committed here and those
 * announced by other nodes.
 */
#include "auth/revoked_sessions.hpp"

#include "common/clock.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"

namespace kov::auth {
namespace {

constexpr const char* kTopic = "session-ended";

}  // namespace

RevokedSessions::RevokedSessions(db::Broadcast& broadcast, std::int64_t access_lifetime)
    : broadcast_(broadcast), access_lifetime_(access_lifetime) {}

void RevokedSessions::load(db::Connection& connection, std::int64_t now) {
    // With a lifetime of 900 and `now` 10000, only families revoked after 9100 are read.
    auto statement =
        connection.prepare("SELECT family, MAX(revoked_at) FROM refresh_tokens WHERE revoked_at > ?1 GROUP BY family");
    statement.bind(1, now - access_lifetime_);
    std::map<std::string, std::int64_t> ended;
    while (statement.step()) ended.emplace(statement.text(0), statement.integer(1));
    std::lock_guard lock(mutex_);
    // Merges, so an end remembered during the query is not lost or moved back; a new family starts
    // from 0.
    for (auto& [family, at] : ended) ended_[family] = std::max(ended_[family], at);
}

void RevokedSessions::follow_other_nodes(db::Database& database) {
    broadcast_.on(kTopic,
                  [this](const std::string&, const std::string& family) { remember(family, common::now_seconds()); });
    broadcast_.on_resync([this, &database](std::int64_t) {
        auto connection = database.acquire();
        load(*connection, common::now_seconds());
    });
}

void RevokedSessions::revoke(db::Connection& connection, const std::string& user_id, const std::string& family) {
    broadcast_.send(connection, kTopic, user_id, family);
    // A rollback leaves the session usable here. `family` is captured by copy because the callback
    // can outlive the caller's string.
    connection.after_commit([this, family] { remember(family, common::now_seconds()); });
}

bool RevokedSessions::revoked(const std::string& family) const {
    std::lock_guard lock(mutex_);
    return ended_.count(family) > 0;
}

void RevokedSessions::remember(const std::string& family, std::int64_t at) {
    std::lock_guard lock(mutex_);
    ended_[family] = at;
    // Tokens of sessions ended longer ago than a token lives have all expired.
    for (auto it = ended_.begin(); it != ended_.end();) {
        // The extra 60 seconds are slack: with a lifetime of 900 and `at` 10000, entries before
        // 9040 go.
        if (it->second < at - access_lifetime_ - 60)
            it = ended_.erase(it);
        else
            ++it;
    }
}

}  // namespace kov::auth
