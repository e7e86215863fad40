/*
 * Runs work in transactions, brings the schema up to date and lends out pooled connections. The
 * Database constructor opens one connection, applies the migrations on it and puts it in the idle
 * list; acquire takes from that list or opens another, and the Lease hands it back when destroyed.
 * A Transaction marks its connection, so after_commit queues steps until commit runs them or the
 * destructor drops them. The per-thread commit count tells retry_on_lost_link whether repeating
 * work could apply it twice.
 */
#include "db/database.hpp"

#include <chrono>
#include <cstdio>
#include <exception>

#include "common/log.hpp"
#include "db/postgres_connection.hpp"
#include "db/sqlite_connection.hpp"
#include "db/writer_turns.hpp"

namespace kov::db {
namespace {

// The lock a PostgreSQL node holds while it brings the schema up to date, so
// that nodes starting together apply each migration once.
constexpr std::int64_t kSchemaLock = 0x6b6f76736368;  // "kovsch"

std::int64_t unix_seconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace

// ---- Committed work -----------------------------------------------------

namespace {
// Per thread, since a retry asks only about its own work; it only rises, so equal values before
// and after mean nothing was committed.
thread_local std::uint64_t committed_units = 0;
}  // namespace

std::uint64_t committed_on_this_thread() { return committed_units; }

void note_committed() { ++committed_units; }

// ---- Connection ---------------------------------------------------------

void Connection::after_commit(std::function<void()> step) {
    if (in_transaction_) {
        after_commit_.push_back(std::move(step));
        return;
    }
    // Steps that commit hands over also arrive here, one by one, so catching per step keeps a
    // failed one from making a successful commit look failed.
    try {
        step();
    } catch (const std::exception& error) {
        common::log_failure("an after-commit step", error.what());
    }
}

// ---- Transaction --------------------------------------------------------

Transaction::Transaction(Connection& connection, Kind kind, std::string_view scope) : connection_(connection) {
    // begin comes first: if it throws, the connection is not marked as in a transaction and no
    // destructor runs to roll back.
    connection_.begin(kind, scope);
    connection_.in_transaction_ = true;
    connection_.after_commit_.clear();
}

Transaction::~Transaction() {
    if (!open_) return;
    connection_.in_transaction_ = false;
    connection_.after_commit_.clear();
    try {
        connection_.prepare("ROLLBACK").run();
    } catch (const DbError&) {
        // The transaction is already gone (the engine rolled it back itself, or the link is lost).
    }
    connection_.end_transaction();
}

void Transaction::commit() {
    // Once COMMIT is sent the work may have been committed, even if no answer comes back.
    note_committed();
    // A COMMIT that fails leaves the transaction open: the destructor rolls it back and ends it.
    connection_.prepare("COMMIT").run();
    open_ = false;
    connection_.in_transaction_ = false;
    connection_.end_transaction();
    // The list is moved out before the loop because a step may open a transaction on this
    // connection, whose constructor clears after_commit_. With in_transaction_ already false,
    // after_commit runs the step at once.
    auto steps = std::move(connection_.after_commit_);
    connection_.after_commit_.clear();
    for (auto& step : steps) connection_.after_commit(std::move(step));
}

// ---- Migrations ---------------------------------------------------------

void Migrations::add(Engine engine, std::string module, int version, std::string sql) {
    migrations_.push_back({engine, std::move(module), version, std::move(sql), nullptr});
}

void Migrations::add(Engine engine, std::string module, int version, Step step) {
    migrations_.push_back({engine, std::move(module), version, {}, std::move(step)});
}

void Migrations::apply(Connection& connection) const {
    connection.execute_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " module TEXT NOT NULL, version INTEGER NOT NULL, applied_at BIGINT NOT NULL,"
        " PRIMARY KEY (module, version))");
    // Registration order decides, not the version number, so versions that build on each other
    // have to be added in ascending order.
    for (const Migration& migration : migrations_) {
        if (migration.engine != connection.engine()) continue;
        Transaction transaction(connection);
        auto done = connection.prepare("SELECT 1 FROM schema_migrations WHERE module = ?1 AND version = ?2");
        done.bind(1, migration.module).bind(2, migration.version);
        // Moving on here releases the statement first, then rolls back a transaction that changed
        // nothing.
        if (done.step()) continue;
        if (migration.step)
            migration.step(connection);
        else
            connection.execute_script(migration.sql.c_str());
        // Recorded in the same transaction as the change, so a migration that throws leaves no row
        // and is tried again at the next start.
        connection.prepare("INSERT INTO schema_migrations (module, version, applied_at) VALUES (?1, ?2, ?3)")
            .bind(1, migration.module)
            .bind(2, migration.version)
            .bind(3, unix_seconds())
            .run();
        transaction.commit();
    }
}

// ---- Location -----------------------------------------------------------

Location parse_location(std::string_view text) {
    if (text.starts_with("sqlite:")) {
        const auto path = text.substr(7);
        if (path.empty()) throw std::invalid_argument("sqlite: needs the path of the database file");
        return {Engine::sqlite, std::filesystem::path(path), {}};
    }
    if (text.starts_with("postgresql://") || text.starts_with("postgres://")) {
        return {Engine::postgres, {}, std::string(text)};
    }
    throw std::invalid_argument("a database is sqlite:PATH or a postgresql:// URL");
}

// ---- Database -----------------------------------------------------------

Database::Database(Options options, const Migrations& migrations)
    : options_(std::move(options)), sqlite_writers_(std::make_shared<WriterTurns>()) {
    auto connection = open_connection();
    if (auto* postgres = dynamic_cast<PostgresConnection*>(connection.get())) {
        postgres->lock(kSchemaLock);
        migrations.apply(*connection);
        postgres->unlock(kSchemaLock);
    } else {
        migrations.apply(*connection);
    }
    idle_.push_back({std::move(connection), std::chrono::steady_clock::now()});
}

Database::~Database() = default;

std::unique_ptr<Connection> Database::open_connection() {
    if (!options_.postgres_url.empty()) return std::make_unique<PostgresConnection>(options_.postgres_url);
    auto connection = std::make_unique<SqliteConnection>(options_.file, sqlite_writers_);
    for (const Setup& setup : options_.connection_setup) setup(*connection);
    return connection;
}

Database::Lease Database::acquire() {
    // A connection idle for longer than this is asked whether it still works.
    constexpr auto check_after = std::chrono::minutes(1);
    for (;;) {
        Idle idle;
        {
            // The mutex covers only the list: alive is a round trip and would otherwise hold up
            // other threads. A connection that fails the test is destroyed with idle before the
            // next pass.
            std::lock_guard lock(mutex_);
            if (idle_.empty()) break;
            idle = std::move(idle_.back());
            idle_.pop_back();
        }
        // After 30 seconds idle, usable is enough; after 90 seconds alive is asked as well.
        bool works = idle.connection->usable() &&
                     (std::chrono::steady_clock::now() - idle.since < check_after || idle.connection->alive());
        if (works) return Lease(*this, std::move(idle.connection));
    }
    return Lease(*this, open_connection());
}

void Database::give_back(std::unique_ptr<Connection> connection) {
    std::lock_guard lock(mutex_);
    // Connections still on lease are untouched by the clear; each is judged when it comes back.
    if (connection->usable())
        idle_.push_back({std::move(connection), std::chrono::steady_clock::now()});
    else
        idle_.clear();
}

Database::Lease::Lease(Database& owner, std::unique_ptr<Connection> connection)
    : owner_(&owner), connection_(std::move(connection)) {}

Database::Lease::~Lease() {
    // A moved-from lease holds null and returns nothing. The Database has to outlive its leases,
    // as owner_ is a plain pointer.
    if (connection_) owner_->give_back(std::move(connection_));
}

}  // namespace kov::db
