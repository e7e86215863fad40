// The database layer on both engines: values keep their exact form through a
// write and a read, constraint failures are told apart, a rolled-back
// transaction leaves nothing, and statements written with `?N` parameters
// reach PostgreSQL with their quoted texts untouched.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>
#include <vector>

#include "db/database.hpp"
#include "db/postgres_connection.hpp"
#include "support/postgres_cluster.hpp"
#include "support/server_process.hpp"

using namespace kov;

// The rows cover the number taken whole (?12 becomes $12, not $1 followed by 2), a doubled quote
// that leaves the scan inside the text, quoted names, a line comment that ends at its newline, a
// quote that is never closed, and a bare `?`, which stays as it is.
TEST(DbPlaceholders, NumberedParametersOutsideQuotesAndComments) {
    const std::pair<const char*, const char*> cases[] = {
        {"SELECT ?1, ?12", "SELECT $1, $12"},
        {"SELECT '?1', ?2", "SELECT '?1', $2"},
        {"SELECT 'it''s ?1' || ?2", "SELECT 'it''s ?1' || $2"},
        {"SELECT \"odd?1name\" FROM t WHERE x = ?1", "SELECT \"odd?1name\" FROM t WHERE x = $1"},
        {"SELECT 1 -- ?1 stays\nWHERE ?2", "SELECT 1 -- ?1 stays\nWHERE $2"},
        {"SELECT '?", "SELECT '?"},
        {"SELECT ? + 1", "SELECT ? + 1"},
    };
    for (const auto& [sql, expected] : cases) EXPECT_EQ(db::postgres_placeholders(sql), expected) << sql;
}

// The scheme picks the engine: a SQLite location yields the path after it, a PostgreSQL one keeps
// its URL whole, with either spelling of the scheme. A bare file name, an empty path, another
// scheme or a single slash after `postgresql:` throws.
TEST(DbLocation, SqlitePathsAndPostgresUrls) {
    EXPECT_EQ(db::parse_location("sqlite:/var/lib/kov/kov.db").file, "/var/lib/kov/kov.db");
    EXPECT_EQ(db::parse_location("postgresql://kov@db:5432/kov").engine, db::Engine::postgres);
    EXPECT_EQ(db::parse_location("postgres://kov@db/kov").url, "postgres://kov@db/kov");
    for (const char* bad : {"", "sqlite:", "kov.db", "mysql://kov@db/kov", "postgresql:/kov"})
        EXPECT_THROW(db::parse_location(bad), std::invalid_argument) << bad;
}

namespace {

// Runs each TEST_P once per engine. Every test gets a database of its own with an empty `items`
// table, so rows left by one cannot reach another.
class DbEngines : public ::testing::TestWithParam<db::Engine> {
protected:
    void SetUp() override {
        db::Migrations migrations;
        // The same step is registered once per engine because the types differ: SQLite's INTEGER
        // holds 64 bits and its REAL is a double, while PostgreSQL's INTEGER has 32 bits and its
        // REAL is single precision, which would spoil the large number and 0.1 below.
        migrations.add(db::Engine::sqlite, "test", 1,
                       "CREATE TABLE items (name TEXT PRIMARY KEY, size INTEGER, ratio REAL, bytes BLOB)");
        migrations.add(db::Engine::postgres, "test", 1,
                       "CREATE TABLE items (name TEXT PRIMARY KEY, size BIGINT, ratio DOUBLE PRECISION, bytes BYTEA)");
        if (GetParam() == db::Engine::sqlite) {
            database_ =
                std::make_unique<db::Database>(db::Database::Options{dir_.path() / "kov.db", {}, {}}, migrations);
            return;
        }
        if (!test::PostgresCluster::available()) GTEST_SKIP() << "PostgreSQL is not installed";
        // The cluster is shared by the tests of this process, so the counter gives each one a new
        // database name.
        static int counter = 0;
        const std::string name = "db_engines_" + std::to_string(++counter);
        test::PostgresCluster::shared().create_database(name);
        database_ = std::make_unique<db::Database>(
            db::Database::Options{{}, {}, test::PostgresCluster::shared().url(name)}, migrations);
    }

    // Declared before `database_` and so destroyed after it: the database closes its file before
    // the folder goes away.
    test::TempDir dir_;
    std::unique_ptr<db::Database> database_;
};

}  // namespace

TEST_P(DbEngines, ValuesComeBackAsTheyWereWritten) {
    auto connection = database_->acquire();
    // The explicit length is needed because the first byte is zero, which would otherwise end the
    // string at once. The seven bytes are 0, 1, 255 and then the four characters \x00, which look
    // like an escape but must come back as plain bytes.
    const std::string bytes("\0\x01\xff\\x00'", 7);
    // This number, 9223372036854775806, fits neither 32 bits nor a double exactly, so a detour
    // through either type would change it and fail the comparison.
    const std::int64_t big = std::numeric_limits<std::int64_t>::max() - 1;
    connection->prepare("INSERT INTO items (name, size, ratio, bytes) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, "ёжик «в тумане»")
        .bind(2, big)
        .bind(3, 0.1)
        .bind_blob(4, bytes)
        .run();
    connection->prepare("INSERT INTO items (name, size, ratio, bytes) VALUES (?1, ?2, ?3, ?4)")
        .bind(1, "empty")
        .bind(2, nullptr)
        .bind(3, nullptr)
        .bind(4, nullptr)
        .run();
    // Cyrillic letters have higher bytes in UTF-8 than Latin ones, so descending order reads the
    // filled row first and the row named "empty" second.
    auto read =
        connection->prepare("SELECT name, size, ratio, bytes, size IS NULL, size > 0 FROM items ORDER BY name DESC");
    ASSERT_TRUE(read.step());
    EXPECT_EQ(read.text(0), "ёжик «в тумане»");
    EXPECT_EQ(read.integer(1), big);
    EXPECT_EQ(read.real(2), 0.1);
    EXPECT_EQ(read.blob(3), bytes);
    EXPECT_EQ(read.integer(4), 0);  // a truth value reads as 0 or 1 on both engines
    EXPECT_EQ(read.integer(5), 1);
    ASSERT_TRUE(read.step());
    EXPECT_TRUE(read.is_null(1));
    EXPECT_FALSE(read.optional_text(2).has_value());
    EXPECT_FALSE(read.step());
}

TEST_P(DbEngines, ConstraintsRollbacksAndChanges) {
    auto connection = database_->acquire();
    connection->prepare("INSERT INTO items (name) VALUES (?1)").bind(1, "one").run();
    try {
        // The insert has to throw; reaching the next line is the failure.
        connection->prepare("INSERT INTO items (name) VALUES (?1)").bind(1, "one").run();
        ADD_FAILURE() << "a second row with the same key was taken";
    } catch (const db::DbError& error) {
        EXPECT_TRUE(error.is_constraint()) << error.what();
    }
    {
        // The block ends without `commit`, so the destructor rolls back. The step given to
        // `after_commit` must be dropped with it, or its ADD_FAILURE fires.
        db::Transaction transaction(*connection);
        connection->prepare("INSERT INTO items (name) VALUES (?1)").bind(1, "two").run();
        connection->after_commit([] { ADD_FAILURE() << "a rolled-back step ran"; });
    }
    // A failed statement inside a transaction ends it; the connection serves on.
    try {
        db::Transaction transaction(*connection);
        connection->prepare("INSERT INTO items (name) VALUES (?1)").bind(1, "one").run();
        transaction.commit();
    } catch (const db::DbError& error) {
        EXPECT_TRUE(error.is_constraint()) << error.what();
    }
    // With no WHERE the update touches all rows of the table, so its change count doubles as a row
    // count.
    connection->prepare("UPDATE items SET size = ?1").bind(1, 5).run();
    EXPECT_EQ(connection->changes(), 1);  // "two" was rolled back
    // A statement in use can be prepared again (nested reads).
    auto outer = connection->prepare("SELECT name FROM items");
    ASSERT_TRUE(outer.step());
    // `outer` is still in the middle of its rows here. Had both handles shared one running
    // statement, preparing or stepping the second would disturb the first, and its text would no
    // longer match.
    auto inner = connection->prepare("SELECT name FROM items");
    ASSERT_TRUE(inner.step());
    EXPECT_EQ(inner.text(0), outer.text(0));
}

// Whether a writer of `scope` begins while a writer of `held` is open on
// another connection (waiting up to `patience`), and that it begins once
// that one has committed.
bool begins_beside(db::Database& database, std::string_view held, std::string_view scope,
                   std::chrono::milliseconds patience) {
    auto first = database.acquire();
    db::Transaction holding(*first, db::Transaction::Kind::write, held);
    std::atomic<bool> begun{false};
    std::thread second([&] {
        auto connection = database.acquire();
        // The constructor is where the second writer waits: `begun` turns true only once the
        // transaction has really started.
        db::Transaction transaction(*connection, db::Transaction::Kind::write, scope);
        begun = true;
        transaction.commit();
    });
    auto deadline = std::chrono::steady_clock::now() + patience;
    while (!begun && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    // Sampled before the commit below, because afterwards the second writer gets through in either
    // case. The commit must also come before `join`: a writer that is waiting would otherwise
    // never finish, and the join would hang.
    bool beside = begun;
    holding.commit();
    second.join();
    EXPECT_TRUE(begun);
    return beside;
}

// An empty scope stands for a writer that excludes all others, so it waits for "u1" and "u1" waits
// for it. Two different scopes run side by side on PostgreSQL, while SQLite has a single writer
// whatever the scopes are.
TEST_P(DbEngines, WritersOfOneScopeWaitForEachOtherAndForUnscopedOnes) {
    const bool one_writer = GetParam() == db::Engine::sqlite;
    struct Case {
        const char* held;
        const char* scope;
        bool beside;
    };
    // The wait ends as soon as the second writer begins, so a long patience costs nothing where
    // that is expected. Where it is not, the full time passes, hence the short 300 ms.
    for (const Case& c : {Case{"u1", "u2", !one_writer}, Case{"u1", "u1", false}, Case{"", "u1", false},
                          Case{"u1", "", false}, Case{"", "", false}})
        EXPECT_EQ(begins_beside(*database_, c.held, c.scope,
                                c.beside ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(300)),
                  c.beside)
            << "'" << c.held << "' then '" << c.scope << "'";
}

// Six threads add 1 twenty-five times each, so the total must be 150. The sum holds only if a
// transaction keeps other writers out before its read: two threads that both read 7 would both
// write 8 and lose one.
TEST_P(DbEngines, ConcurrentWritersLoseNoIncrement) {
    database_->acquire()->prepare("INSERT INTO items (name, size) VALUES ('counter', 0)").run();
    std::vector<std::thread> writers;
    for (int w = 0; w < 6; ++w)
        writers.emplace_back([this] {
            for (int i = 0; i < 25; ++i) {
                auto connection = database_->acquire();
                db::Transaction transaction(*connection);
                auto read = connection->prepare("SELECT size FROM items WHERE name = 'counter'");
                // A failed ASSERT in this lambda returns from the lambda alone, so its thread
                // stops while the others go on and are still joined.
                ASSERT_TRUE(read.step());
                std::int64_t size = read.integer(0);
                connection->prepare("UPDATE items SET size = ?1 WHERE name = 'counter'").bind(1, size + 1).run();
                transaction.commit();
            }
        });
    for (auto& writer : writers) writer.join();
    auto total = database_->acquire()->prepare("SELECT size FROM items WHERE name = 'counter'");
    ASSERT_TRUE(total.step());
    EXPECT_EQ(total.integer(0), 150);
}

// The lambda gives the runs readable suffixes, /sqlite and /postgres, in place of /0 and /1, so a
// filter can pick one engine.
INSTANTIATE_TEST_SUITE_P(Engines, DbEngines, ::testing::Values(db::Engine::sqlite, db::Engine::postgres),
                         [](const auto& info) { return info.param == db::Engine::sqlite ? "sqlite" : "postgres"; });
