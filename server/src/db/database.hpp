// Database access on either engine: SQLite (one file in WAL mode, the default)
// or PostgreSQL (a database several kov-server processes share). Connections
// keep their prepared statements, transactions run after-commit steps, each
// module's schema is a list of versioned migrations per engine, and a pool
// lends each thread a connection for the length of one request.
//
// Statements are written with numbered parameters (`?1`, `?2`, ...) in the SQL
// both engines speak; where the engines differ a statement gives one text per
// engine (`Sql`). A service registers its tables with
// `migrations.add(Engine::sqlite, "module", version, sql)` and the same for
// PostgreSQL (versions start at 1 and only grow; an applied version is never
// changed).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kov::db {

enum class Engine { sqlite, postgres };

// One statement's text per engine, for the statements whose SQL differs.
struct Sql {
    const char* sqlite;
    const char* postgres;
};

// A failed database call. `is_constraint()`: a unique or foreign key refused
// the write; `is_busy()`: the database was locked or the transaction lost a
// race and may be retried; `is_lost_link()`: the connection to the database
// server broke (the connection is dropped); `is_full()`: the disk is full;
// `is_unavailable()`: the database cannot be written or read now (read-only,
// an I/O error, a lost link), which may pass.
class DbError : public std::runtime_error {
public:
    enum class Kind { constraint, busy, lost_link, full, unavailable, other };
    DbError(Kind kind, const std::string& message) : std::runtime_error(message), kind_(kind) {}
    bool is_constraint() const { return kind_ == Kind::constraint; }
    bool is_busy() const { return kind_ == Kind::busy; }
    bool is_lost_link() const { return kind_ == Kind::lost_link; }
    bool is_full() const { return kind_ == Kind::full; }
    bool is_unavailable() const { return kind_ == Kind::unavailable || kind_ == Kind::lost_link; }

private:
    Kind kind_;
};

// How many units of work this thread has committed so far (transactions whose
// COMMIT was sent, writes that succeeded outside a transaction).
std::uint64_t committed_on_this_thread();
// Counts one committed unit of work of this thread.
void note_committed();

// Runs `work`; when it fails on a lost database link before this thread
// committed anything of it, runs it once more (the pool has dropped the
// broken connection, so it runs on a fresh one).
template <class Work>
auto retry_on_lost_link(Work&& work) -> decltype(work()) {
    const std::uint64_t before = committed_on_this_thread();
    try {
        return work();
    } catch (const DbError& error) {
        if (!error.is_lost_link() || committed_on_this_thread() != before) throw;
    }
    return work();
}

// The engine's side of one prepared statement in use. Binding indexes start
// at 1, columns at 0; text and blob views stay valid until the next step.
class StatementCore {
public:
    virtual void bind_text(int index, std::string_view text) = 0;
    virtual void bind_integer(int index, std::int64_t value) = 0;
    virtual void bind_real(int index, double value) = 0;
    virtual void bind_null(int index) = 0;
    virtual void bind_blob(int index, std::string_view bytes) = 0;
    virtual void bind_pointer(int index, void* pointer, const char* type) = 0;
    virtual bool step() = 0;
    virtual bool is_null(int column) const = 0;
    virtual std::int64_t integer(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual std::string_view text(int column) const = 0;
    virtual std::string_view blob(int column) const = 0;
    // Ends this use of the statement: it is reset for the next one or freed.
    virtual void release() = 0;

protected:
    ~StatementCore() = default;
};

// One prepared statement in use. Destroying it resets the statement and
// clears its bindings.
class Statement {
public:
    explicit Statement(StatementCore* core) : core_(core) {}
    Statement(Statement&& other) noexcept : core_(other.core_) { other.core_ = nullptr; }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement() {
        if (core_ != nullptr) core_->release();
    }

    Statement& bind(int index, std::string_view text) {
        core_->bind_text(index, text);
        return *this;
    }
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value) {
        core_->bind_integer(index, value);
        return *this;
    }
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value) {
        core_->bind_real(index, value);
        return *this;
    }
    Statement& bind(int index, std::nullptr_t) {
        core_->bind_null(index);
        return *this;
    }
    Statement& bind(int index, const std::optional<std::string>& text) {
        return text ? bind(index, std::string_view(*text)) : bind(index, nullptr);
    }
    Statement& bind_blob(int index, std::string_view bytes) {
        core_->bind_blob(index, bytes);
        return *this;
    }
    // Binds a pointer value for sqlite3_bind_pointer-aware functions (SQLite only).
    Statement& bind_pointer(int index, void* pointer, const char* type) {
        core_->bind_pointer(index, pointer, type);
        return *this;
    }

    // Steps once; true while a row is ready.
    bool step() { return core_->step(); }
    // Steps to completion (statements that return no rows).
    void run() {
        while (step()) {
        }
    }

    bool is_null(int column) const { return core_->is_null(column); }
    std::int64_t integer(int column) const { return core_->integer(column); }
    double real(int column) const { return core_->real(column); }
    std::string text(int column) const { return std::string(core_->text(column)); }
    // The column's bytes (a blob) without a copy; valid until the next step or reset.
    std::string_view blob(int column) const { return core_->blob(column); }
    std::optional<std::string> optional_text(int column) const {
        if (is_null(column)) return std::nullopt;
        return text(column);
    }

private:
    StatementCore* core_;
};

class Transaction;
class WriterTurns;

// One connection to the database, used by one thread at a time.
class Connection {
public:
    enum class TransactionKind { read, write };

    Connection() = default;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    virtual ~Connection() = default;

    virtual Engine engine() const = 0;
    // A prepared statement for this SQL text, prepared once per connection.
    Statement prepare(const char* sql) { return Statement(prepare_core(sql)); }
    // The statement in this connection's engine's words.
    Statement prepare(const Sql& sql) { return prepare(engine() == Engine::sqlite ? sql.sqlite : sql.postgres); }
    // Runs constant SQL text holding several statements (migrations only).
    virtual void execute_script(const char* sql) = 0;
    // Rows changed by the last statement that wrote.
    virtual std::int64_t changes() const = 0;
    // False once the connection cannot serve any more (the link to the
    // database server is lost, the file failed): the pool drops it.
    virtual bool usable() const { return true; }
    // Asks the database whether the connection still works (a round trip);
    // for connections that have been idle a while.
    virtual bool alive() { return usable(); }

    // Runs `step` once the transaction open on this connection has committed;
    // a rollback drops it. Without an open transaction it runs at once. Steps
    // are side effects outside the database (notifications, in-memory
    // indexes); one that throws is logged and does not stop the others.
    void after_commit(std::function<void()> step);

protected:
    bool in_transaction() const { return in_transaction_; }
    virtual StatementCore* prepare_core(const char* sql) = 0;
    // Opens a transaction. Writers are serialised from their start, so that
    // what a writer reads stays true until it commits, on either engine:
    // writers of one `scope` (a user) one at a time, and a writer without a
    // scope apart from every other (an engine with one writer at a time
    // serialises them all).
    virtual void begin(TransactionKind kind, std::string_view scope) = 0;
    // The transaction begun last has ended (committed or rolled back).
    virtual void end_transaction() {}

private:
    friend class Transaction;
    bool in_transaction_ = false;
    std::vector<std::function<void()>> after_commit_;
};

// A transaction that rolls back unless committed. After a successful COMMIT it
// runs the connection's after-commit steps, in order.
class Transaction {
public:
    using Kind = Connection::TransactionKind;
    // A writer with a `scope` (the user whose data it changes, and nobody
    // else's) waits only for writers of that scope and for unscoped ones.
    explicit Transaction(Connection& connection, Kind kind = Kind::write, std::string_view scope = {});
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

// Schema changes of every module, one list per engine, applied in order at
// start-up.
class Migrations {
public:
    using Step = std::function<void(Connection&)>;
    void add(Engine engine, std::string module, int version, std::string sql);
    // A change that needs code (rewriting stored data, say); it runs on the
    // connection inside the version's transaction.
    void add(Engine engine, std::string module, int version, Step step);
    // Applies the versions of the connection's engine not yet recorded, each in
    // its own transaction.
    void apply(Connection& connection) const;

private:
    struct Migration {
        Engine engine;
        std::string module;
        int version;
        std::string sql;
        Step step;
    };
    std::vector<Migration> migrations_;
};

// Where the data is: `sqlite:PATH` or a PostgreSQL URL
// (`postgresql://` or `postgres://`, read by libpq).
struct Location {
    Engine engine = Engine::sqlite;
    std::filesystem::path file;  // SQLite
    std::string url;             // PostgreSQL
};

// Reads a `--database` value; throws std::invalid_argument on anything else.
Location parse_location(std::string_view text);

class Database {
public:
    using Setup = std::function<void(Connection&)>;
    struct Options {
        std::filesystem::path file;
        // Run on each new SQLite connection (SQL functions, FTS5 tokenizers).
        std::vector<Setup> connection_setup;
        // When set, the database is this PostgreSQL one and `file` is unused.
        std::string postgres_url;
    };

    // Opens (creating when missing) the database and applies the migrations;
    // on PostgreSQL one node at a time applies them.
    Database(Options options, const Migrations& migrations);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

    Engine engine() const { return options_.postgres_url.empty() ? Engine::sqlite : Engine::postgres; }

    // A connection held until the lease is destroyed.
    class Lease {
    public:
        Lease(Database& owner, std::unique_ptr<Connection> connection);
        Lease(Lease&&) noexcept = default;
        ~Lease();
        Connection& operator*() const { return *connection_; }
        Connection* operator->() const { return connection_.get(); }

    private:
        Database* owner_;
        std::unique_ptr<Connection> connection_;
    };
    Lease acquire();

private:
    struct Idle {
        std::unique_ptr<Connection> connection;
        std::chrono::steady_clock::time_point since;
    };
    std::unique_ptr<Connection> open_connection();
    // Takes back a connection after its lease: kept when it still serves;
    // otherwise every idle one is dropped too, as they likely share its fault
    // (a restarted database server, a file that failed).
    void give_back(std::unique_ptr<Connection> connection);

    Options options_;
    std::mutex mutex_;
    std::vector<Idle> idle_;
    // SQLite's writers of this process wait their turn here, in order, rather
    // than in the engine's sleeps between retries of a busy lock.
    std::shared_ptr<WriterTurns> sqlite_writers_;
};

}  // namespace kov::db
