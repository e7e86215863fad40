#include "db/sqlite_connection.hpp"

#include <sqlite3.h>

#include "db/writer_turns.hpp"

namespace kov::db {
namespace {

DbError error_for(int code, const std::string& message) {
    const int primary = code & 0xff;
    if (primary == SQLITE_CONSTRAINT) return DbError(DbError::Kind::constraint, message);
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return DbError(DbError::Kind::busy, message);
    if (primary == SQLITE_FULL) return DbError(DbError::Kind::full, message);
    if (primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN)
        return DbError(DbError::Kind::unavailable, message);
    return DbError(DbError::Kind::other, message);
}

// Faults of the file rather than of one statement: a connection that met one
// may stay unable to write after the fault has passed, so it is dropped.
bool breaks_connection(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_READONLY || primary == SQLITE_IOERR || primary == SQLITE_FULL ||
           primary == SQLITE_CANTOPEN;
}

}  // namespace

// One prepared statement; kept in the connection's cache while `cached`, or
// freed after its single use when the cached one was busy (nested use).
class SqliteConnection::Cached final : public StatementCore {
public:
    // Takes over `statement`, which the destructor finalizes.
    Cached(SqliteConnection& connection, sqlite3_stmt* statement, bool cached)
        : connection_(connection), statement_(statement), cached_(cached) {}
    ~Cached() { sqlite3_finalize(statement_); }

    bool in_use = false;

    void bind_text(int index, std::string_view text) override {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call, so the view may end before
        // the statement is stepped.
        check(sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
    }
    void bind_integer(int index, std::int64_t value) override { check(sqlite3_bind_int64(statement_, index, value)); }
    void bind_real(int index, double value) override { check(sqlite3_bind_double(statement_, index, value)); }
    void bind_null(int index) override { check(sqlite3_bind_null(statement_, index)); }
    void bind_blob(int index, std::string_view bytes) override {
        check(sqlite3_bind_blob64(statement_, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT));
    }
    void bind_pointer(int index, void* pointer, const char* type) override {
        // The null destructor leaves ownership with the caller: the object must stay alive for as
        // long as it is bound.
        check(sqlite3_bind_pointer(statement_, index, pointer, type, nullptr));
    }
    bool step() override {
        const int rc = sqlite3_step(statement_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        // fail never returns, so no value is needed on this path.
        connection_.fail(rc);
    }
    bool is_null(int column) const override { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }
    std::int64_t integer(int column) const override { return sqlite3_column_int64(statement_, column); }
    double real(int column) const override { return sqlite3_column_double(statement_, column); }
    std::string_view text(int column) const override {
        // The text is fetched before its size because the first call may convert the value, and
        // the size must be that of the converted form. The view points into SQLite's memory and
        // ends with the next step or reset. A NULL column reads as empty; is_null tells the two
        // apart.
        const unsigned char* data = sqlite3_column_text(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return data ? std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string_view{};
    }
    std::string_view blob(int column) const override {
        const void* data = sqlite3_column_blob(statement_, column);
        const int size = sqlite3_column_bytes(statement_, column);
        return data ? std::string_view(static_cast<const char*>(data), static_cast<std::size_t>(size))
                    : std::string_view{};
    }
    // Ends one use. A reset keeps the bound values, so they are cleared separately, or the next
    // user would inherit them. The code returned by the reset is ignored because it only repeats a
    // failure that step has already reported. An uncached statement deletes itself here and must
    // not be touched afterwards.
    void release() override {
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        if (cached_)
            in_use = false;
        else
            delete this;
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK) connection_.fail(rc);
    }

    SqliteConnection& connection_;
    sqlite3_stmt* statement_;
    bool cached_;
};

SqliteConnection::SqliteConnection(const std::filesystem::path& file, std::shared_ptr<WriterTurns> writers)
    : writers_(std::move(writers)) {
    const int rc =
        sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        sqlite3_close(db_);
        db_ = nullptr;
        throw error_for(rc, "cannot open database " + file.string() + ": " + message);
    }
    // A file the server may not write is opened read-only without a word;
    // such a connection would refuse every write even after access returns.
    if (sqlite3_db_readonly(db_, "main") == 1) {
        sqlite3_close(db_);
        db_ = nullptr;
        throw DbError(
            DbError::Kind::unavailable,
            "the database " + file.string() + " is read-only: the server needs write access to it and to its folder");
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, 10000);
    // WAL with a full sync on every commit: an acknowledged write is on disk.
    execute_script("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;");
}

SqliteConnection::~SqliteConnection() {
    // Statements go first: sqlite3_close refuses to close a handle that still has unfinalized
    // ones.
    for (auto& [sql, cached] : cache_) delete cached;
    sqlite3_close(db_);
}

void SqliteConnection::fail(int code) const {
    if (breaks_connection(code)) broken_ = true;
    throw error_for(code, sqlite3_errmsg(db_));
}

StatementCore* SqliteConnection::prepare_core(const char* sql) {
    auto it = cache_.find(sql);
    // A cached statement still being stepped cannot be shared, since rebinding or resetting it
    // would disturb the outer loop. A nested use of the same SQL therefore falls through and
    // prepares a second statement.
    if (it != cache_.end() && !it->second->in_use) {
        it->second->in_use = true;
        return it->second;
    }
    sqlite3_stmt* statement = nullptr;
    const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    // The busy statement keeps its cache entry, so this one is marked uncached and is freed by its
    // release.
    if (it != cache_.end()) return new Cached(*this, statement, false);
    auto* cached = new Cached(*this, statement, true);
    cached->in_use = true;
    cache_.emplace(sql, cached);
    return cached;
}

namespace {
// Whether this thread holds its process's writing turn (through any
// connection): a writer it opens meanwhile must not wait for itself.
thread_local bool thread_holds_turn = false;
}  // namespace

void SqliteConnection::begin(TransactionKind kind, std::string_view) {
    if (kind == TransactionKind::read) {
        prepare("BEGIN").run();
        return;
    }
    // Writers wait their turn in the process, then take the write lock at
    // BEGIN so they never fail half-way on a lock upgrade.
    if (!thread_holds_turn) {
        writers_->take();
        holds_turn_ = thread_holds_turn = true;
    }
    try {
        prepare("BEGIN IMMEDIATE").run();
    } catch (...) {
        end_transaction();
        throw;
    }
}

void SqliteConnection::end_transaction() {
    if (!holds_turn_) return;
    holds_turn_ = thread_holds_turn = false;
    writers_->give_back();
}

void SqliteConnection::execute_script(const char* sql) {
    char* message = nullptr;
    // Execution stops at the first failing statement; earlier ones keep their effect unless the
    // script runs inside a transaction.
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
    if (rc != SQLITE_OK) {
        const std::string text = message ? message : sqlite3_errstr(rc);
        sqlite3_free(message);
        throw error_for(rc, text);
    }
}

// Counts the rows of the latest INSERT, UPDATE or DELETE. Other statements leave the number as it
// was, so read it before the next write.
std::int64_t SqliteConnection::changes() const { return sqlite3_changes64(db_); }

}  // namespace kov::db
