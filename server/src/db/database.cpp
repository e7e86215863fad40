#include "db/database.hpp"

#include <sqlite3.h>

#include <cstdio>
#include <exception>

namespace kov::db {

bool DbError::is_constraint() const { return (code_ & 0xff) == SQLITE_CONSTRAINT; }
bool DbError::is_busy() const { return (code_ & 0xff) == SQLITE_BUSY || (code_ & 0xff) == SQLITE_LOCKED; }

// ---- Statement ----------------------------------------------------------

Statement::Statement(Connection& connection, sqlite3_stmt* statement, bool owned)
    : connection_(&connection), statement_(statement), owned_(owned) {}

Statement::Statement(Statement&& other) noexcept
    : connection_(other.connection_), statement_(other.statement_), owned_(other.owned_) {
    other.statement_ = nullptr;
}

Statement::~Statement() {
    if (!statement_) return;
    if (owned_) {
        sqlite3_finalize(statement_);
    } else {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        connection_->release(statement_);
    }
}

Statement& Statement::bind(int index, std::string_view text) {
    int rc = sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
    if (rc != SQLITE_OK) connection_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value) {
    int rc = sqlite3_bind_int64(statement_, index, value);
    if (rc != SQLITE_OK) connection_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, double value) {
    int rc = sqlite3_bind_double(statement_, index, value);
    if (rc != SQLITE_OK) connection_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, std::nullptr_t) {
    int rc = sqlite3_bind_null(statement_, index);
    if (rc != SQLITE_OK) connection_->fail(rc);
    return *this;
}

Statement& Statement::bind(int index, const std::optional<std::string>& text) {
    return text ? bind(index, std::string_view(*text)) : bind(index, nullptr);
}

Statement& Statement::bind_blob(int index, std::string_view bytes) {
    int rc = sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
    if (rc != SQLITE_OK) connection_->fail(rc);
    return *this;
}

Statement& Statement::bind_pointer(int index, void* pointer, const char* type) {
    int rc = sqlite3_bind_pointer(statement_, index, pointer, type, nullptr);
    if (rc != SQLITE_OK) connection_->fail(rc);
    return *this;
}

bool Statement::step() {
    int rc = sqlite3_step(statement_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    connection_->fail(rc);
}

void Statement::run() {
    while (step()) {
    }
}

bool Statement::is_null(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
std::int64_t Statement::integer(int column) const { return sqlite3_column_int64(statement_, column); }
double Statement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::string Statement::text(int column) const {
    const unsigned char* data = sqlite3_column_text(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size)) : std::string{};
}

std::string_view Statement::blob(int column) const {
    const void* data = sqlite3_column_blob(statement_, column);
    int size = sqlite3_column_bytes(statement_, column);
    return data ? std::string_view(static_cast<const char*>(data), static_cast<size_t>(size)) : std::string_view{};
}

std::optional<std::string> Statement::optional_text(int column) const {
    if (is_null(column)) return std::nullopt;
    return text(column);
}

// ---- Connection ---------------------------------------------------------

Connection::Connection(const std::filesystem::path& file) {
    int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(rc, "cannot open database " + file.string() + ": " + message);
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    // WAL with a full sync on every commit: an acknowledged write is on disk.
    execute_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

Connection::~Connection() {
    for (auto& [sql, cached] : cache_) sqlite3_finalize(cached.statement);
    sqlite3_close(db_);
}

void Connection::fail(int code) const { throw DbError(code, sqlite3_errmsg(db_)); }

Statement Connection::prepare(const char* sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end() && !it->second.in_use) {
        it->second.in_use = true;
        return Statement(*this, it->second.statement, false);
    }
    sqlite3_stmt* statement = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    if (it != cache_.end()) return Statement(*this, statement, true);  // the cached one is busy (nested use)
    cache_.emplace(sql, Cached{statement, true});
    return Statement(*this, statement, false);
}

void Connection::release(sqlite3_stmt* statement) {
    auto it = cache_.find(sqlite3_sql(statement));
    if (it != cache_.end() && it->second.statement == statement) it->second.in_use = false;
}

void Connection::execute_script(const char* sql) {
    char* message = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw DbError(rc, text);
    }
}

std::int64_t Connection::changes() const { return sqlite3_changes64(db_); }
std::int64_t Connection::last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }

void Connection::after_commit(std::function<void()> step) {
    if (in_transaction_) {
        after_commit_.push_back(std::move(step));
        return;
    }
    try {
        step();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "after-commit step failed: %s\n", error.what());
    }
}

// ---- Transaction --------------------------------------------------------

Transaction::Transaction(Connection& connection, Kind kind) : connection_(connection) {
    connection_.prepare(kind == Kind::write ? "BEGIN IMMEDIATE" : "BEGIN").run();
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
        // The transaction is already gone (SQLite rolled it back itself).
    }
}

void Transaction::commit() {
    connection_.prepare("COMMIT").run();
    open_ = false;
    connection_.in_transaction_ = false;
    auto steps = std::move(connection_.after_commit_);
    connection_.after_commit_.clear();
    for (auto& step : steps) connection_.after_commit(std::move(step));
}

// ---- Migrations ---------------------------------------------------------

void Migrations::add(std::string module, int version, std::string sql) {
    migrations_.push_back({std::move(module), version, std::move(sql), nullptr});
}

void Migrations::add(std::string module, int version, Step step) {
    migrations_.push_back({std::move(module), version, {}, std::move(step)});
}

void Migrations::apply(Connection& connection) const {
    connection.execute_script(
        "CREATE TABLE IF NOT EXISTS schema_migrations ("
        " module TEXT NOT NULL, version INTEGER NOT NULL, applied_at INTEGER NOT NULL,"
        " PRIMARY KEY (module, version))");
    for (const Migration& migration : migrations_) {
        Transaction transaction(connection);
        auto done = connection.prepare("SELECT 1 FROM schema_migrations WHERE module = ?1 AND version = ?2");
        done.bind(1, migration.module).bind(2, migration.version);
        bool applied = done.step();
        if (applied) continue;
        if (migration.step)
            migration.step(connection);
        else
            connection.execute_script(migration.sql.c_str());
        connection.prepare("INSERT INTO schema_migrations (module, version, applied_at) VALUES (?1, ?2, unixepoch())")
            .bind(1, migration.module)
            .bind(2, migration.version)
            .run();
        transaction.commit();
    }
}

// ---- Database -----------------------------------------------------------

Database::Database(Options options, const Migrations& migrations) : options_(std::move(options)) {
    auto connection = open_connection();
    migrations.apply(*connection);
    idle_.push_back(std::move(connection));
}

Database::~Database() = default;

std::unique_ptr<Connection> Database::open_connection() {
    auto connection = std::make_unique<Connection>(options_.file);
    for (const Setup& setup : options_.connection_setup) setup(*connection);
    return connection;
}

Database::Lease Database::acquire() {
    {
        std::lock_guard lock(mutex_);
        if (!idle_.empty()) {
            auto connection = std::move(idle_.back());
            idle_.pop_back();
            return Lease(*this, std::move(connection));
        }
    }
    return Lease(*this, open_connection());
}

Database::Lease::Lease(Database& owner, std::unique_ptr<Connection> connection)
    : owner_(&owner), connection_(std::move(connection)) {}

Database::Lease::~Lease() {
    if (!connection_) return;
    std::lock_guard lock(owner_->mutex_);
    owner_->idle_.push_back(std::move(connection_));
}

}  // namespace kov::db
