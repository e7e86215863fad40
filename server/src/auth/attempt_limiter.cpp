/*
 * Keeps failed attempts and lockouts as rows in two tables, keyed by scope, kind ('email' or
 * 'address') and key. A failure adds a row for each kind that has a limit, counts that key's rows
 * inside the window and, once the limit is reached, writes a lockout with an end time. The check
 * before an attempt reads only the lockouts, so the limits take effect only if callers ask first
 * and then report the outcome.
 */
#include "auth/attempt_limiter.hpp"

#include "db/database.hpp"

namespace kov::auth {

AttemptLimiter::AttemptLimiter(std::string scope) : AttemptLimiter(std::move(scope), Limits{}) {}

AttemptLimiter::AttemptLimiter(std::string scope, Limits limits) : scope_(std::move(scope)), limits_(limits) {}

// Both engines get the same SQL, so it has to stay within what SQLite and PostgreSQL both accept.
void AttemptLimiter::add_migrations(db::Migrations& migrations) {
    for (auto engine : {db::Engine::sqlite, db::Engine::postgres}) {
        migrations.add(engine, "auth-attempts", 1, R"(
            CREATE TABLE auth_attempts (
                scope TEXT NOT NULL,
                kind TEXT NOT NULL,
                key TEXT NOT NULL,
                at_ms BIGINT NOT NULL
            );
            CREATE INDEX auth_attempts_by_key ON auth_attempts (scope, kind, key, at_ms);
            CREATE INDEX auth_attempts_by_age ON auth_attempts (at_ms);
            CREATE TABLE auth_lockouts (
                scope TEXT NOT NULL,
                kind TEXT NOT NULL,
                key TEXT NOT NULL,
                until_ms BIGINT NOT NULL,
                PRIMARY KEY (scope, kind, key)
            );
        )");
    }
}

bool AttemptLimiter::locked(db::Connection& connection, const std::string& email, const std::string& address,
                            std::int64_t now_ms) const {
    // A lockout on either the email or the address is enough. The end is exclusive: with until_ms
    // 160000 an attempt is refused at 159999 and let through at 160000.
    auto statement = connection.prepare(
        "SELECT 1 FROM auth_lockouts WHERE scope = ?1 AND until_ms > ?4"
        " AND ((kind = 'email' AND key = ?2) OR (kind = 'address' AND key = ?3))");
    return statement.bind(1, scope_).bind(2, email).bind(3, address).bind(4, now_ms).step();
}

void AttemptLimiter::fail(db::Connection& connection, const char* kind, const std::string& key, std::size_t limit,
                          std::int64_t now_ms) const {
    // Zero switches this kind off. Without the return, a count of 1 would already reach the limit
    // and lock on the first attempt.
    if (limit == 0) return;
    connection.prepare("INSERT INTO auth_attempts (scope, kind, key, at_ms) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, scope_)
        .bind(2, kind)
        .bind(3, key)
        .bind(4, now_ms)
        .run();
    auto count = connection.prepare(
        "SELECT COUNT(*) FROM auth_attempts WHERE scope = ?1 AND kind = ?2 AND key = ?3 AND at_ms > ?4");
    // The row just inserted is counted too, so with a limit of 5 the fifth failure itself starts
    // the lockout.
    count.bind(1, scope_).bind(2, kind).bind(3, key).bind(4, now_ms - limits_.window_ms);
    if (!count.step() || static_cast<std::size_t>(count.integer(0)) < limit) return;
    // Each key has one lockout row, and a later failure moves its end forward. Attempts outlive
    // the lockout: after five failures and a minute's wait, a sixth inside the window counts 6 and
    // locks again at once.
    connection
        .prepare(
            "INSERT INTO auth_lockouts (scope, kind, key, until_ms) VALUES (?1, ?2, ?3, ?4)"
            " ON CONFLICT (scope, kind, key) DO UPDATE SET until_ms = excluded.until_ms")
        .bind(1, scope_)
        .bind(2, kind)
        .bind(3, key)
        .bind(4, now_ms + limits_.lockout_ms)
        .run();
}

void AttemptLimiter::record_failure(db::Connection& connection, const std::string& email, const std::string& address,
                                    std::int64_t now_ms) const {
    // Attempts older than the window and ended lockouts no longer count.
    connection.prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND at_ms <= ?2")
        .bind(1, scope_)
        .bind(2, now_ms - limits_.window_ms)
        .run();
    // Both deletes use <= where the queries use >, so they remove only rows that had already
    // stopped counting. They cover every key in the scope, not just the one failing now.
    connection.prepare("DELETE FROM auth_lockouts WHERE scope = ?1 AND until_ms <= ?2")
        .bind(1, scope_)
        .bind(2, now_ms)
        .run();
    fail(connection, "email", email, limits_.per_email, now_ms);
    fail(connection, "address", address, limits_.per_address, now_ms);
}

// The address's rows stay, so signing in to one account does not reset the count of failures
// against others from the same address.
void AttemptLimiter::record_success(db::Connection& connection, const std::string& email) const {
    for (const char* sql : {"DELETE FROM auth_attempts WHERE scope = ?1 AND kind = 'email' AND key = ?2",
                            "DELETE FROM auth_lockouts WHERE scope = ?1 AND kind = 'email' AND key = ?2"})
        connection.prepare(sql).bind(1, scope_).bind(2, email).run();
}

}  // namespace kov::auth
