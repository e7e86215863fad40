#pragma once
// Analyses already made, kept per user under a hash of their request, so the
// same request is answered again without analysing.
#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "ai/analysis_request.hpp"

namespace kov::db {
class Connection;
class Migrations;
}  // namespace kov::db

namespace kov::ai {

// How many analyses each user keeps; older ones are dropped.
inline constexpr int kCachedAnalysesPerUser = 200;

void add_analysis_cache_migrations(db::Migrations& migrations);

// SHA-256 (hex) of the request's note id, title, text, mood and entities.
std::string request_hash(const AnalysisRequest& request);

// The stored analysis JSON of that request, if any.
std::optional<nlohmann::json> cached_analysis(db::Connection& connection, const std::string& user_id,
                                              const std::string& hash);
void store_analysis(db::Connection& connection, const std::string& user_id, const std::string& hash,
                    const nlohmann::json& analysis, std::int64_t now_ms);

}  // namespace kov::ai
