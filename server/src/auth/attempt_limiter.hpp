// Limits password guessing: after 5 failed attempts for one email, or 20 from
// one address, within 15 minutes, further attempts are refused for a minute.
// Other limits serve other costly attempts (registrations count each one).
// The counts live in the database, so every node sharing it counts together.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::auth {

class AttemptLimiter {
public:
    struct Limits {
        std::size_t per_email = 5;  // 0: emails are not counted
        std::size_t per_address = 20;
        std::int64_t window_ms = 15 * 60 * 1000;
        std::int64_t lockout_ms = 60 * 1000;
    };

    // The tables of every limiter.
    static void add_migrations(db::Migrations& migrations);

    // `scope` keeps the counts of different limiters apart.
    explicit AttemptLimiter(std::string scope);
    AttemptLimiter(std::string scope, Limits limits);

    // Whether an attempt for this email from this address is refused at `now_ms`.
    bool locked(db::Connection& connection, const std::string& email, const std::string& address,
                std::int64_t now_ms) const;
    // Counts an attempt against both limits.
    void record_failure(db::Connection& connection, const std::string& email, const std::string& address,
                        std::int64_t now_ms) const;
    // A successful sign-in clears the email's failures.
    void record_success(db::Connection& connection, const std::string& email) const;

private:
    void fail(db::Connection& connection, const char* kind, const std::string& key, std::size_t limit,
              std::int64_t now_ms) const;

    std::string scope_;
    Limits limits_;
};

}  // namespace kov::auth
