// A connection to a PostgreSQL database through libpq. Statements are
// prepared once per connection under a name of their own, their `?N`
// parameters read as `$N`; every value travels as a bound parameter.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/database.hpp"

struct pg_conn;

namespace kov::db {

// The SQL text with each `?N` parameter written `$N` (quoted text, quoted
// names and comments are left alone).
std::string postgres_placeholders(std::string_view sql);

class PostgresConnection final : public Connection {
public:
    // Connects to `url` (a libpq connection URL or string); throws DbError.
    explicit PostgresConnection(const std::string& url);
    ~PostgresConnection() override;

    Engine engine() const override { return Engine::postgres; }
    void execute_script(const char* sql) override;
    std::int64_t changes() const override { return changes_; }
    bool usable() const override;
    bool alive() override;

    // Holds a lock on `key` that every connection to the database sees, for as
    // long as this connection is open or until `unlock`; waits for it.
    void lock(std::int64_t key);
    void unlock(std::int64_t key);

protected:
    StatementCore* prepare_core(const char* sql) override;
    void begin(TransactionKind kind, std::string_view scope) override;

private:
    class Use;
    pg_conn* connection_ = nullptr;
    std::unordered_map<std::string, std::string> prepared_;  // SQL text -> statement name
    std::int64_t changes_ = 0;
};

}  // namespace kov::db
