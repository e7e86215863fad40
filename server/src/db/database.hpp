// SQLite access: connections with cached prepared statements, transactions,
// versioned migrations per module, and a pool of connections (one database in
// WAL mode; each thread takes a connection for the length of one request).
//
// A service registers its tables with `migrations.add("module", version, sql)`
// (versions start at 1 and only grow; an applied version is never changed) and
// per-connection setup (SQL functions, FTS5 tokenizers) with
// `Database::Options::connection_setup`.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace kov::db {

// A failed SQLite call; `code()` is the extended result code.
class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    bool is_constraint() const;
    bool is_busy() const;

private:
    int code_;
};

class Connection;

// One prepared statement in use. Binding indexes start at 1, columns at 0.
// Destroying it resets the statement and clears its bindings.
class Statement {
public:
    Statement(Connection& connection, sqlite3_stmt* statement, bool owned);
    Statement(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;
    ~Statement();

    Statement& bind(int index, std::string_view text);
    Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, std::nullptr_t);
    Statement& bind(int index, const std::optional<std::string>& text);
    Statement& bind_blob(int index, std::string_view bytes);
    // Binds a pointer value for sqlite3_bind_pointer-aware functions.
    Statement& bind_pointer(int index, void* pointer, const char* type);

    // Steps once; true while a row is ready.
    bool step();
    // Steps to completion (statements that return no rows).
    void run();

    bool is_null(int column) const;
    std::int64_t integer(int column) const;
    double real(int column) const;
    std::string text(int column) const;
    // The column's bytes (a blob) without a copy; valid until the next step or reset.
    std::string_view blob(int column) const;
    std::optional<std::string> optional_text(int column) const;

private:
    Connection* connection_;
    sqlite3_stmt* statement_;
    bool owned_;
};

class Connection {
public:
    explicit Connection(const std::filesystem::path& file);
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    ~Connection();

    // A prepared statement for this SQL text, prepared once and cached.
    Statement prepare(const char* sql);
    // Runs constant SQL text holding several statements (migrations only).
    void execute_script(const char* sql);
    std::int64_t changes() const;
    std::int64_t last_insert_rowid() const;
    sqlite3* handle() const { return db_; }
    [[noreturn]] void fail(int code) const;

    // Runs `step` once the transaction open on this connection has committed;
    // a rollback drops it. Without an open transaction it runs at once. Steps
    // are side effects outside the database (notifications, in-memory
    // indexes); one that throws is logged and does not stop the others.
    void after_commit(std::function<void()> step);

private:
    friend class Statement;
    friend class Transaction;
    struct Cached {
        sqlite3_stmt* statement;
        bool in_use;
    };
    void release(sqlite3_stmt* statement);

    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Cached> cache_;
    bool in_transaction_ = false;
    std::vector<std::function<void()>> after_commit_;
};

// A transaction that rolls back unless committed. Writers take the write lock
// at BEGIN (IMMEDIATE) so they never fail half-way on a lock upgrade. After a
// successful COMMIT it runs the connection's after-commit steps, in order.
class Transaction {
public:
    enum class Kind { read, write };
    explicit Transaction(Connection& connection, Kind kind = Kind::write);
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    ~Transaction();
    void commit();

private:
    Connection& connection_;
    bool open_ = true;
};

// Schema changes of every module, applied in order at start-up.
class Migrations {
public:
    using Step = std::function<void(Connection&)>;
    void add(std::string module, int version, std::string sql);
    // A change that needs code (rewriting stored data, say); it runs on the
    // connection inside the version's transaction.
    void add(std::string module, int version, Step step);
    // Applies the versions not yet recorded, each in its own transaction.
    void apply(Connection& connection) const;

private:
    struct Migration {
        std::string module;
        int version;
        std::string sql;
        Step step;
    };
    std::vector<Migration> migrations_;
};

class Database {
public:
    using Setup = std::function<void(Connection&)>;
    struct Options {
        std::filesystem::path file;
        std::vector<Setup> connection_setup;
    };

    // Opens (creating when missing) the database and applies the migrations.
    Database(Options options, const Migrations& migrations);
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;
    ~Database();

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
    std::unique_ptr<Connection> open_connection();

    Options options_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace kov::db
