// A connection to a SQLite file: WAL, a full sync on every commit, foreign
// keys on, statements cached per connection.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>

#include "db/database.hpp"

struct sqlite3;
struct sqlite3_stmt;

namespace kov::db {

class WriterTurns;

class SqliteConnection final : public Connection {
public:
    // `writers`: the turn every writing transaction of the process's
    // connections to this file waits for before BEGIN IMMEDIATE.
    SqliteConnection(const std::filesystem::path& file, std::shared_ptr<WriterTurns> writers);
    ~SqliteConnection() override;

    Engine engine() const override { return Engine::sqlite; }
    void execute_script(const char* sql) override;
    std::int64_t changes() const override;
    bool usable() const override { return !broken_; }
    // Throws the DbError for a SQLite result code.
    [[noreturn]] void fail(int code) const;

protected:
    StatementCore* prepare_core(const char* sql) override;
    void begin(TransactionKind kind, std::string_view scope) override;
    void end_transaction() override;

private:
    class Cached;
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, Cached*> cache_;
    mutable bool broken_ = false;
    std::shared_ptr<WriterTurns> writers_;
    bool holds_turn_ = false;  // met a fault of the file (read-only, I/O, full)
};

}  // namespace kov::db
