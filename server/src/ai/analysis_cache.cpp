/*
 * Keeps finished analyses in one table per database engine, so a repeated request can be answered
 * by a lookup. A request is reduced to a hash, and that hash together with the user id forms the
 * row's primary key: the lookup reads by the pair, the store writes by it. Storing also trims the
 * user's rows to a fixed number, so the table stays bounded without a separate cleanup job. Both
 * sides must be given the hash from the same function, or stored rows are not found again.
 */
#include "ai/analysis_cache.hpp"

#include <nlohmann/json.hpp>

#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::ai {

// The two schemas differ only in created_at: the stored time is a 64-bit integer, which SQLite's
// INTEGER can hold, while Postgres's INTEGER has 32 bits and needs BIGINT.
void add_analysis_cache_migrations(db::Migrations& migrations) {
    migrations.add(db::Engine::sqlite, "ai", 1, R"sql(
        CREATE TABLE ai_analysis_cache (
            user_id TEXT NOT NULL,
            request_hash TEXT NOT NULL,
            analysis TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            PRIMARY KEY (user_id, request_hash)
        );
        CREATE INDEX ai_analysis_cache_by_age ON ai_analysis_cache (user_id, created_at);
    )sql");
    migrations.add(db::Engine::postgres, "ai", 1, R"sql(
        CREATE TABLE ai_analysis_cache (
            user_id TEXT NOT NULL,
            request_hash TEXT NOT NULL,
            analysis TEXT NOT NULL,
            created_at BIGINT NOT NULL,
            PRIMARY KEY (user_id, request_hash)
        );
        CREATE INDEX ai_analysis_cache_by_age ON ai_analysis_cache (user_id, created_at);
    )sql");
}

std::string request_hash(const AnalysisRequest& request) {
    auto entities = nlohmann::json::array();
    // Entities become [name, type] pairs in an array, so their order is part of the hash: the same
    // entities listed in another order give a different one.
    for (const auto& entity : request.entities) entities.push_back({entity.name, entity.type});
    // A nlohmann::json object keeps its keys sorted, so the order of the fields here does not
    // affect the hash. Renaming a key or adding a field does, and rows stored before such a change
    // would no longer match.
    nlohmann::json canonical{
        {"noteId", request.note_id},
        {"title", request.title},
        {"text", request.text},
        {"mood", request.mood ? nlohmann::json{request.mood->value, request.mood->label} : nlohmann::json(nullptr)},
        {"entities", std::move(entities)}};
    // With the replace handler, invalid UTF-8 becomes U+FFFD, where the default handler would
    // throw.
    return crypto::hex_encode(crypto::sha256(canonical.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace)));
}

std::optional<nlohmann::json> cached_analysis(db::Connection& connection, const std::string& user_id,
                                              const std::string& hash) {
    auto statement =
        connection.prepare("SELECT analysis FROM ai_analysis_cache WHERE user_id = ?1 AND request_hash = ?2");
    statement.bind(1, user_id).bind(2, hash);
    if (!statement.step()) return std::nullopt;
    // Parsing without exceptions turns a damaged row, or one that is not an object, into a miss;
    // the next store under that hash overwrites it.
    auto parsed = nlohmann::json::parse(statement.text(0), nullptr, false);
    if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
    return parsed;
}

void store_analysis(db::Connection& connection, const std::string& user_id, const std::string& hash,
                    const nlohmann::json& analysis, std::int64_t now_ms) {
    // Storing a hash again replaces its analysis and renews its age. Lookups leave created_at
    // alone, so rows age by when they were stored, not by when they were last read.
    connection
        .prepare(
            "INSERT INTO ai_analysis_cache (user_id, request_hash, analysis, created_at) VALUES (?1, ?2, ?3, ?4) "
            "ON CONFLICT (user_id, request_hash) DO UPDATE SET analysis = excluded.analysis, "
            "created_at = excluded.created_at")
        .bind(1, user_id)
        .bind(2, hash)
        .bind(3, analysis.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace))
        .bind(4, now_ms)
        .run();
    // Runs after the insert so that the new row is counted: with 200 rows kept, storing a 201st
    // hash removes the one with the oldest created_at. Other users' rows are untouched.
    connection
        .prepare(
            "DELETE FROM ai_analysis_cache WHERE user_id = ?1 AND request_hash NOT IN ("
            "SELECT request_hash FROM ai_analysis_cache WHERE user_id = ?1 ORDER BY created_at DESC LIMIT ?2)")
        .bind(1, user_id)
        .bind(2, kCachedAnalysesPerUser)
        .run();
}

}  // namespace kov::ai
