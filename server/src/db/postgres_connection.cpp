/*
 * Runs SQL on PostgreSQL through libpq. prepare_core() prepares each distinct SQL text once,
 * remembers its name and hands out a new Use; the caller binds values, the first step() sends them
 * and fetches the whole result, later steps only move along its rows, and release() deletes the
 * Use. An execution also writes changes_ in its connection, which must therefore outlive the Use.
 * Failed commands go through checked() and error_for(), which sort them into DbError kinds.
 */
#include "db/postgres_connection.hpp"

#include <libpq-fe.h>
#include <poll.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace kov::db {
namespace {

constexpr Oid kByteaType = 17;
constexpr Oid kBoolType = 16;

// The key every write transaction locks at its start: writers run one at a
// time across all nodes, as they do on one SQLite file.
constexpr std::int64_t kWriterLock = 0x6b6f7677726974;  // "kovwrit"

struct ResultFree {
    void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultFree>;

// The link is judged first, so a broken connection wins over whatever the statement reported. A
// unique violation, 23505, falls in class 23 and becomes constraint; a deadlock, 40P01, becomes
// busy. Without a result there is no SQLSTATE and the message comes from the connection.
DbError error_for(const PGresult* result, pg_conn* connection) {
    const char* state = result != nullptr ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    std::string message = result != nullptr ? PQresultErrorMessage(result) : PQerrorMessage(connection);
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    const std::string_view code = state != nullptr ? state : "";
    // The server went away (restarted, shut down, the network broke) or is
    // not accepting work yet: the connection is of no further use.
    if (PQstatus(connection) != CONNECTION_OK || code.substr(0, 2) == "08" || code == "57P01" || code == "57P02" ||
        code == "57P03")
        return DbError(DbError::Kind::lost_link, message);
    if (code == "53100") return DbError(DbError::Kind::full, message);
    if (code.substr(0, 2) == "23") return DbError(DbError::Kind::constraint, message);
    if (code == "40001" || code == "40P01" || code == "55P03") return DbError(DbError::Kind::busy, message);
    return DbError(DbError::Kind::other, message);
}

// The result of a command that returns rows or nothing; throws otherwise.
Result checked(PGresult* raw, pg_conn* connection) {
    // Owned before the check, so the result is freed on the throwing path too; a null one counts
    // as a fatal error.
    Result result(raw);
    const auto status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) throw error_for(result.get(), connection);
    return result;
}

std::int64_t affected_rows(const PGresult* result) {
    const char* text = PQcmdTuples(const_cast<PGresult*>(result));
    std::int64_t rows = 0;
    // A command without a count gives an empty text, which leaves rows at 0; a DELETE of three
    // rows gives "3".
    if (text != nullptr) std::from_chars(text, text + std::char_traits<char>::length(text), rows);
    return rows;
}

}  // namespace

// Turns "a = ?1 AND b = '?2'" into "a = $1 AND b = '?2'". Only the question mark is replaced, and
// the digits are copied by the passes that follow; a ? with no digit after it stays.
std::string postgres_placeholders(std::string_view sql) {
    std::string out;
    out.reserve(sql.size() + 8);
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == '\'' || c == '"') {
            // A quoted text or name runs to its closing quote (a doubled quote stays inside).
            std::size_t end = i + 1;
            while (end < sql.size()) {
                if (sql[end] == c) {
                    if (end + 1 < sql.size() && sql[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // Steps past the closing quote; when the quote never closes, end is already the text's
            // size and min keeps it there.
            end = std::min(end + 1, sql.size());
            out.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = std::min(sql.find('\n', i), sql.size());
            out.append(sql.substr(i, end - i));
            i = end;
        } else if (c == '?' && i + 1 < sql.size() && sql[i + 1] >= '0' && sql[i + 1] <= '9') {
            out.push_back('$');
            ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

// One use of a prepared statement: the bound values, then the rows it returned.
class PostgresConnection::Use final : public StatementCore {
public:
    Use(PostgresConnection& connection, std::string name) : connection_(connection), name_(std::move(name)) {}

    void bind_text(int index, std::string_view text) override { slot(index) = Value{std::string(text), false}; }
    void bind_integer(int index, std::int64_t value) override { slot(index) = Value{std::to_string(value), false}; }
    void bind_real(int index, double value) override {
        char buffer[32];
        // The shortest form that reads back as the same double, 0.1 as "0.1"; 24 characters at
        // most, so the buffer holds it.
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
        slot(index) = Value{std::string(buffer, end), false};
    }
    void bind_null(int index) override { slot(index).reset(); }
    void bind_blob(int index, std::string_view bytes) override { slot(index) = Value{std::string(bytes), true}; }
    void bind_pointer(int, void*, const char*) override {
        throw DbError(DbError::Kind::other, "pointer values exist only in SQLite");
    }

    // The result is fetched once, so values bound after the first step have no effect. With two
    // rows row_ goes 0, 1, 2 and the third call returns false; a command without rows returns
    // false at once.
    bool step() override {
        if (!result_) execute();
        ++row_;
        return row_ < PQntuples(result_.get());
    }

    bool is_null(int column) const override { return PQgetisnull(result_.get(), row_, column) != 0; }
    // Results come as text, a boolean as t or f. NULL reads as an empty text and gives 0, so only
    // is_null() tells the two apart.
    std::int64_t integer(int column) const override {
        const std::string_view value = text(column);
        if (value == "t") return 1;
        if (value == "f") return 0;
        std::int64_t number = 0;
        std::from_chars(value.data(), value.data() + value.size(), number);
        return number;
    }
    double real(int column) const override {
        const std::string value(text(column));
        return std::strtod(value.c_str(), nullptr);
    }
    std::string_view text(int column) const override {
        // The view points into result_ and ends with this Use at release().
        return {PQgetvalue(result_.get(), row_, column),
                static_cast<std::size_t>(PQgetlength(result_.get(), row_, column))};
    }
    std::string_view blob(int column) const override {
        if (PQftype(result_.get(), column) != kByteaType) return text(column);
        std::size_t size = 0;
        unsigned char* bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(result_.get(), row_, column)), &size);
        if (bytes == nullptr) throw DbError(DbError::Kind::other, "unreadable bytes in a result");
        // One buffer serves all columns: the next blob() that decodes bytes overwrites it and ends
        // the earlier view. The text \x6869 becomes the two bytes "hi".
        unescaped_.assign(reinterpret_cast<const char*>(bytes), size);
        PQfreemem(bytes);
        return unescaped_;
    }
    void release() override { delete this; }

private:
    struct Value {
        std::string bytes;
        bool binary;
    };

    // Parameters count from 1. Binding 3 first grows the list to three entries, and those still
    // empty at execution are sent as NULL.
    std::optional<Value>& slot(int index) {
        if (index < 1) throw DbError(DbError::Kind::other, "parameter index out of range");
        if (values_.size() < static_cast<std::size_t>(index)) values_.resize(static_cast<std::size_t>(index));
        return values_[static_cast<std::size_t>(index) - 1];
    }

    void execute() {
        std::vector<const char*> pointers;
        std::vector<int> lengths, formats;
        for (const auto& value : values_) {
            pointers.push_back(value ? value->bytes.c_str() : nullptr);
            lengths.push_back(value ? static_cast<int>(value->bytes.size()) : 0);
            // Blobs go in binary with their length, so zero bytes survive; other values go as
            // text.
            formats.push_back(value && value->binary ? 1 : 0);
        }
        // The last argument, 0, asks for results as text, which the column readers above depend
        // on.
        result_ = checked(PQexecPrepared(connection_.connection_, name_.c_str(), static_cast<int>(values_.size()),
                                         pointers.data(), lengths.data(), formats.data(), 0),
                          connection_.connection_);
        // Overwritten by each execution on this connection, so changes() must be read before the
        // next statement runs.
        connection_.changes_ = affected_rows(result_.get());
        // A write outside a transaction is committed as it returns; a read commits nothing.
        const std::string_view command = PQcmdStatus(result_.get());
        // A read of five rows has the tag "SELECT 5", an insert of one row "INSERT 0 1".
        if (!connection_.in_transaction() && command.substr(0, 7) != "SELECT ") note_committed();
        row_ = -1;
    }

    PostgresConnection& connection_;
    std::string name_;
    std::vector<std::optional<Value>> values_;
    Result result_;
    int row_ = -1;
    mutable std::string unescaped_;
};

PostgresConnection::PostgresConnection(const std::string& url) {
    connection_ = PQconnectdb(url.c_str());
    if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
        std::string message = connection_ != nullptr ? PQerrorMessage(connection_) : "out of memory";
        while (!message.empty() && message.back() == '\n') message.pop_back();
        // The destructor does not run when the constructor throws, so the failed handle is freed
        // here, after its message was copied.
        PQfinish(connection_);
        connection_ = nullptr;
        throw DbError(DbError::Kind::unavailable, "cannot connect to the database: " + message);
    }
    // Notices (an object that already exists, say) are not errors; keep them off stderr.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
    execute_script("SET client_min_messages = warning; SET TIME ZONE 'UTC'");
}

PostgresConnection::~PostgresConnection() { PQfinish(connection_); }

bool PostgresConnection::usable() const {
    if (PQstatus(connection_) != CONNECTION_OK) return false;
    // An idle connection has nothing to read unless the server ended it (a
    // restart, an administrator): then the end is read here, without a round trip.
    pollfd ready{PQsocket(connection_), POLLIN, 0};
    // The timeout of 0 looks without waiting. Input that is not an end, such as a notice, is
    // consumed and leaves the connection usable.
    if (::poll(&ready, 1, 0) > 0 && (PQconsumeInput(connection_) == 0 || PQstatus(connection_) != CONNECTION_OK))
        return false;
    // A connection still inside a transaction, even a failed one, does not count as usable.
    return PQtransactionStatus(connection_) == PQTRANS_IDLE;
}

bool PostgresConnection::alive() {
    if (!usable()) return false;
    try {
        prepare("SELECT 1").run();
        return true;
    } catch (const DbError&) {
        return false;
    }
}

StatementCore* PostgresConnection::prepare_core(const char* sql) {
    auto it = prepared_.find(sql);
    if (it == prepared_.end()) {
        std::string name = "kov" + std::to_string(prepared_.size() + 1);
        const std::string text = postgres_placeholders(sql);
        // Throws before the cache is touched, so a refused text leaves no entry. The server infers
        // the parameter types, as none are given.
        checked(PQprepare(connection_, name.c_str(), text.c_str(), 0, nullptr), connection_);
        it = prepared_.emplace(sql, std::move(name)).first;
    }
    return new Use(*this, it->second);
}

void PostgresConnection::begin(TransactionKind kind, std::string_view scope) {
    if (kind == TransactionKind::read) {
        // One snapshot for every statement of the reader.
        prepare("BEGIN ISOLATION LEVEL REPEATABLE READ").run();
        return;
    }
    prepare("BEGIN").run();
    if (scope.empty()) {
        // Taken after BEGIN because the lock lasts until the transaction ends; outside one it
        // would be gone as soon as the statement finished. Commit or rollback frees it, so there
        // is no unlock to call.
        prepare("SELECT pg_advisory_xact_lock(?1)").bind(1, kWriterLock).run();
        return;
    }
    // A scoped writer shares the writers' lock (so an unscoped one excludes
    // it) and holds its scope's own.
    prepare(
        "SELECT pg_advisory_xact_lock_shared(CAST(?1 AS BIGINT)),"
        " pg_advisory_xact_lock(CAST(?1 AS BIGINT) # hashtextextended(CAST(?2 AS TEXT), 0))")
        .bind(1, kWriterLock)
        .bind(2, scope)
        .run();
}

// Belongs to the session, not to a transaction: a rollback keeps it, the same connection must
// unlock it, and a key locked twice needs two unlocks. Keys share one space with the writers'
// locks, so kWriterLock itself would hold up writers.
void PostgresConnection::lock(std::int64_t key) { prepare("SELECT pg_advisory_lock(?1)").bind(1, key).run(); }

void PostgresConnection::unlock(std::int64_t key) { prepare("SELECT pg_advisory_unlock(?1)").bind(1, key).run(); }

// PQexec takes several statements separated by semicolons, which a prepared statement cannot. The
// text goes out as written, so ?N parameters are not translated here.
void PostgresConnection::execute_script(const char* sql) {
    checked(PQexec(connection_, sql), connection_);
    changes_ = 0;
}

}  // namespace kov::db
