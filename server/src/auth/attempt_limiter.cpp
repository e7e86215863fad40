/*
 * Limits password attempts per email-and-address pair and per address, with all state in the
 * database so that nodes sharing it share the counts. begin refuses a locked or full key, or else
 * records the attempt under both keys before the password is checked. finish then either leaves
 * those rows as failures and locks a key that has reached its limit, or removes them after a
 * success. Rows carry the limiter's scope, so limiters with different scopes use the same tables
 * without mixing counts. A limit of zero turns that kind of counting off.
 */
#include "auth/attempt_limiter.hpp"

#include <algorithm>

#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::auth {
namespace {

// These values are also written out as literals in the SQL of begin and finish, so they have to
// change together.
constexpr const char* kPair = "pair";
constexpr const char* kAddress = "address";

// An email never holds a space (normalise_email), so the pair's key is unambiguous.
std::string pair_key(const std::string& email, const std::string& address) { return email + " " + address; }

}  // namespace

AttemptLimiter::AttemptLimiter(std::string scope) : AttemptLimiter(std::move(scope), Limits{}) {}

AttemptLimiter::AttemptLimiter(std::string scope, Limits limits) : scope_(std::move(scope)), limits_(limits) {}

void AttemptLimiter::add_migrations(db::Migrations& migrations) {
    // Both engines get the same SQL, so it has to stay within what SQLite and PostgreSQL both
    // accept.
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
        // Attempts are taken before they are checked (a successful one is
        // removed by its id), and repeated lockouts grow longer.
        migrations.add(engine, "auth-attempt-pairs", 1, R"(
            ALTER TABLE auth_attempts ADD COLUMN attempt TEXT;
            CREATE INDEX auth_attempts_by_attempt ON auth_attempts (attempt);
            ALTER TABLE auth_lockouts ADD COLUMN strikes INTEGER NOT NULL DEFAULT 0;
        )");
    }
}

std::size_t AttemptLimiter::counted(db::Connection& connection, const char* kind, const std::string& key,
                                    std::int64_t now_ms) const {
    auto count = connection.prepare(
        "SELECT COUNT(*) FROM auth_attempts WHERE scope = ?1 AND kind = ?2 AND key = ?3 AND at_ms > ?4");
    // A row exactly window_ms old is no longer counted, which agrees with the "<=" of the cleanup
    // in begin.
    count.bind(1, scope_).bind(2, kind).bind(3, key).bind(4, now_ms - limits_.window_ms);
    return count.step() ? static_cast<std::size_t>(count.integer(0)) : 0;
}

std::optional<AttemptLimiter::Attempt> AttemptLimiter::begin(db::Connection& connection, const std::string& email,
                                                             const std::string& address, std::int64_t now_ms) const {
    // One transaction from the count to the insert: attempts of every node
    // are taken one at a time, so parallel ones cannot all see room left.
    db::Transaction transaction(connection);
    // Attempts older than the window no longer count; a lockout is remembered
    // for the length of the longest one, so that the next is longer.
    connection.prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND at_ms <= ?2")
        .bind(1, scope_)
        .bind(2, now_ms - limits_.window_ms)
        .run();
    connection.prepare("DELETE FROM auth_lockouts WHERE scope = ?1 AND until_ms <= ?2")
        .bind(1, scope_)
        .bind(2, now_ms - limits_.max_lockout_ms)
        .run();
    std::string pair = pair_key(email, address);
    auto locked = connection.prepare(
        "SELECT 1 FROM auth_lockouts WHERE scope = ?1 AND until_ms > ?4"
        " AND ((kind = 'pair' AND key = ?2) OR (kind = 'address' AND key = ?3))");
    // Either lock is enough to refuse: a locked address blocks every email tried from it, while a
    // locked pair leaves the same email open from other addresses.
    if (locked.bind(1, scope_).bind(2, pair).bind(3, address).bind(4, now_ms).step()) return std::nullopt;
    // Attempts in progress count as failures until they end.
    auto full = [&](const char* kind, const std::string& key, std::size_t limit) {
        return limit > 0 && counted(connection, kind, key, now_ms) >= limit;
    };
    // With a limit of 5, four counted rows let a fifth attempt in, and a sixth is refused even
    // while the first five are still being checked. This refusal writes no lockout; only finish
    // does that.
    if (full(kPair, pair, limits_.per_pair) || full(kAddress, address, limits_.per_address)) return std::nullopt;
    // The pair row and the address row share this id, which lets finish remove both with one
    // statement.
    Attempt attempt{crypto::hex_encode(crypto::random_bytes(12)), email, address};
    auto insert = [&](const char* kind, const std::string& key, std::size_t limit) {
        if (limit == 0) return;
        connection.prepare("INSERT INTO auth_attempts (scope, kind, key, at_ms, attempt) VALUES (?1, ?2, ?3, ?4, ?5)")
            .bind(1, scope_)
            .bind(2, kind)
            .bind(3, key)
            .bind(4, now_ms)
            .bind(5, attempt.id)
            .run();
    };
    insert(kPair, pair, limits_.per_pair);
    insert(kAddress, address, limits_.per_address);
    transaction.commit();
    return attempt;
}

bool AttemptLimiter::lock_when_full(db::Connection& connection, const char* kind, const std::string& key,
                                    std::size_t limit, std::int64_t now_ms) const {
    // The failing attempt's own row is already in the count, put there by begin, so with a limit
    // of 5 the fifth failure locks. Attempts still in progress count as well and can bring the
    // lock forward.
    if (limit == 0 || counted(connection, kind, key, now_ms) < limit) return false;
    auto previous =
        connection.prepare("SELECT until_ms, strikes FROM auth_lockouts WHERE scope = ?1 AND kind = ?2 AND key = ?3");
    previous.bind(1, scope_).bind(2, kind).bind(3, key);
    std::int64_t strikes = 0;
    if (previous.step()) {
        // A lock that is still running keeps its end and its strikes, so further failures do not
        // extend it.
        if (previous.integer(0) > now_ms) return true;  // locked already
        // An expired lockout that begin has not yet cleaned up makes this one a repeat. With no
        // such row, strikes stays 0 and the lock has the basic length.
        strikes = previous.integer(1) + 1;
    }
    std::int64_t length = limits_.lockout_ms;
    // Doubles once per strike. If lockout_ms were 60000 and the maximum 300000, strikes 0, 1 and 2
    // would give 60000, 120000 and 240000, and strike 3 would reach 480000 and be cut to 300000
    // below. Stopping at the maximum also keeps a large strike count from doubling without end.
    for (std::int64_t i = 0; i < strikes && length < limits_.max_lockout_ms; ++i) length *= 2;
    length = std::min(length, limits_.max_lockout_ms);
    // The primary key allows one lockout per key, so a repeat overwrites the expired row with the
    // new end and strike count.
    connection
        .prepare(
            "INSERT INTO auth_lockouts (scope, kind, key, until_ms, strikes) VALUES (?1, ?2, ?3, ?4, ?5)"
            " ON CONFLICT (scope, kind, key) DO UPDATE SET until_ms = excluded.until_ms, strikes = excluded.strikes")
        .bind(1, scope_)
        .bind(2, kind)
        .bind(3, key)
        .bind(4, now_ms + length)
        .bind(5, strikes)
        .run();
    // The failures that earned the lock are spent: after it the key starts afresh.
    connection.prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND kind = ?2 AND key = ?3")
        .bind(1, scope_)
        .bind(2, kind)
        .bind(3, key)
        .run();
    return true;
}

void AttemptLimiter::finish(db::Connection& connection, const Attempt& attempt, bool failed,
                            std::int64_t now_ms) const {
    // Counting, locking and deleting spent rows form one transaction, so a lockout is not stored
    // without its failures being cleared.
    db::Transaction transaction(connection);
    if (failed) {
        // Nothing is inserted for the failure, since the rows from begin already stand for it. The
        // two keys are judged separately, so one failure may lock the pair, the address, both or
        // neither.
        lock_when_full(connection, kPair, pair_key(attempt.email, attempt.address), limits_.per_pair, now_ms);
        lock_when_full(connection, kAddress, attempt.address, limits_.per_address, now_ms);
    } else {
        // Removes this attempt's rows of both kinds by their shared id.
        connection.prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND attempt = ?2")
            .bind(1, scope_)
            .bind(2, attempt.id)
            .run();
        // A success also clears the pair's earlier failures. The address keeps the rows of its
        // other attempts, so signing in to one account does not reset the count for guesses at
        // others. Lockout rows stay too, so earlier strikes still lengthen a later lock until
        // begin cleans them up.
        connection.prepare("DELETE FROM auth_attempts WHERE scope = ?1 AND kind = 'pair' AND key = ?2")
            .bind(1, scope_)
            .bind(2, pair_key(attempt.email, attempt.address))
            .run();
    }
    transaction.commit();
}

}  // namespace kov::auth
