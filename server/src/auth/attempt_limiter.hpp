// Limits password guessing. Each attempt is taken before the password is
// checked, so attempts sent at once cannot pass the limit together. After 5
// failed attempts for one email from one address within 15 minutes, that pair
// is refused for a minute, and for twice as long each time it is locked again
// within the hour after a lock (up to an hour); the owner signing in from
// another address is never held up by it. An address is locked the same way
// after 20 failed attempts for any emails. Other limits serve other costly
// attempts (registrations count each one). The counts live in the database,
// so every node sharing it counts together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::auth {

class AttemptLimiter {
public:
    struct Limits {
        std::size_t per_pair = 5;  // 0: email and address pairs are not counted
        std::size_t per_address = 20;
        std::int64_t window_ms = 15 * 60 * 1000;
        std::int64_t lockout_ms = 60 * 1000;
        std::int64_t max_lockout_ms = 60 * 60 * 1000;
    };

    // One attempt taken and counted until it is finished.
    struct Attempt {
        std::string id;
        std::string email;
        std::string address;
    };

    // The tables of every limiter.
    static void add_migrations(db::Migrations& migrations);

    // `scope` keeps the counts of different limiters apart.
    explicit AttemptLimiter(std::string scope);
    AttemptLimiter(std::string scope, Limits limits);

    // Takes an attempt for this email from this address at `now_ms`, counted
    // against both limits; nothing when the pair or the address is locked or
    // its attempts in progress and failed already reach the limit.
    std::optional<Attempt> begin(db::Connection& connection, const std::string& email, const std::string& address,
                                 std::int64_t now_ms) const;
    // Ends an attempt: a failed one keeps counting and locks what reached its
    // limit; a successful one no longer counts and clears the pair's failures.
    void finish(db::Connection& connection, const Attempt& attempt, bool failed, std::int64_t now_ms) const;

private:
    // Locks `key` when its counted attempts reach `limit`; true when it is locked.
    bool lock_when_full(db::Connection& connection, const char* kind, const std::string& key, std::size_t limit,
                        std::int64_t now_ms) const;
    std::size_t counted(db::Connection& connection, const char* kind, const std::string& key,
                        std::int64_t now_ms) const;

    std::string scope_;
    Limits limits_;
};

}  // namespace kov::auth
