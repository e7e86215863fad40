// The AI service: similar notes and note analysis over the user's own notes.
#include <cmath>
#include <memory>

#include "ai/analysis_cache.hpp"
#include "ai/note_analysis.hpp"
#include "ai/note_indexes.hpp"
#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"

namespace kov::app {
namespace {

constexpr int kDefaultSimilarLimit = 3;
constexpr int kMaxSimilarLimit = 50;

int read_similar_limit(const http::json& body) {
    auto limit = body.find("limit");
    if (limit == body.end() || limit->is_null()) return kDefaultSimilarLimit;
    // is_number() must come first, since get<double>() throws on other JSON types. Whole values
    // written as fractions pass (2.0), while 2.5, 0 and 51 are refused. The range check also keeps
    // the conversion to int below in range.
    if (!limit->is_number() || !std::isfinite(limit->get<double>()) ||
        limit->get<double>() != std::floor(limit->get<double>()) || limit->get<double>() < 1 ||
        limit->get<double>() > kMaxSimilarLimit) {
        http::bad_request("Поле limit должно быть целым числом от 1 до 50.");
    }
    return limit->get<int>();
}

// A missing or null field gives an empty string, the same result as sending "".
std::string read_exclude(const http::json& body) {
    auto exclude = body.find("excludeNoteId");
    if (exclude == body.end() || exclude->is_null()) return {};
    if (!exclude->is_string()) http::bad_request("Поле excludeNoteId должно быть строкой.");
    return exclude->get<std::string>();
}

// `analysis` must already hold "keywords" and "suggestedEntities": operator[] on a const JSON
// object does not insert a missing key, and its behaviour is then undefined.
std::string analysis_body(const ai::AnalysisRequest& request, const http::json& analysis) {
    std::string title = request.title.empty() ? "Без названия" : request.title;
    return "Заметка «" + title + "»: тем — " + std::to_string(analysis["keywords"].size()) +
           ", предложенных связей — " + std::to_string(analysis["suggestedEntities"].size()) + ".";
}

}  // namespace

void register_ai_migrations(db::Migrations& migrations) { ai::add_analysis_cache_migrations(migrations); }

// The handlers keep `services` by reference, so it must outlive the router. The indexes are held
// by shared_ptr, and each handler's copy keeps them alive after this function returns.
void register_ai_routes(http::Router& router, Services& services) {
    auto indexes = std::make_shared<ai::NoteIndexes>(services.broadcast);
    {
        // The inner scope gives the connection up as soon as loading ends, before the
        // subscriptions and routes are set up.
        auto connection = services.database.acquire();
        indexes->load(*connection);
    }
    services.note_events.subscribe(indexes);
    ai::follow_other_nodes(indexes, services.broadcast, services.database);

    router.add(http::ServiceId::ai, "POST", "/ai/similar", [&services, indexes](http::Request& request) {
        auto user = services.require_user(request);
        auto body = http::parse_json_object(request);
        const auto& text = http::require_string(body, "text");
        auto exclude = read_exclude(body);
        auto limit = read_similar_limit(body);
        // The limit is at least 1 here, so the cast to an unsigned size cannot wrap.
        auto matches = indexes->for_user(user)->similar(ai::count_stems(ai::content_terms(text)), exclude,
                                                        static_cast<std::size_t>(limit));
        auto list = http::json::array();
        for (const auto& match : matches) {
            // Similarity is rounded to four decimals: 0.123456 becomes 1234.56, then 1235, then
            // 0.1235.
            list.push_back({{"noteId", match.note_id},
                            {"title", match.title},
                            {"preview", match.preview},
                            {"similarity", std::round(match.similarity * 10000.0) / 10000.0}});
        }
        return http::json_ok({{"matches", std::move(list)}});
    });

    router.add(http::ServiceId::ai, "POST", "/ai/analyze", [&services, indexes](http::Request& request) {
        auto user = services.require_user(request);
        auto body = http::parse_json_object(request);
        ai::AnalysisRequest analysis_request;
        try {
            analysis_request = ai::read_analysis_request(body);
        } catch (const std::invalid_argument& error) {
            http::bad_request(error.what());
        }
        // The length is counted in UTF-16 units after trimming, so padding with spaces does not
        // help a short text, and a character outside the basic plane counts as two. Only this
        // check uses the trimmed text; the hash and the analysis get the request as read.
        if (common::utf16_length(common::trim(analysis_request.text)) < ai::kMinAnalysisText) {
            throw http::HttpError(400, "text_too_short",
                                  "Текст заметки слишком короткий для анализа (нужно от 10 символов).");
        }
        // The hash is made from the request alone, so the lookup adds the user to keep one user's
        // result from answering another's. A hit returns early, with no new analysis, store or
        // notification.
        auto hash = ai::request_hash(analysis_request);
        auto connection = services.database.acquire();
        if (auto cached = ai::cached_analysis(*connection, user, hash)) {
            (*cached)["modelMeta"] = {{"model", ai::kModelName}, {"cached", true}};
            return http::json_ok(*cached);
        }
        // The analysis is computed before the transaction opens, so the transaction spans only the
        // writes.
        auto analysis = ai::to_json(ai::analyse_note(analysis_request, *indexes->for_user(user)), false);
        // The cached result and its notification share one transaction and are committed together.
        // If either call throws, commit() is not reached and the client gets no success answer.
        db::Transaction transaction(*connection);
        ai::store_analysis(*connection, user, hash, analysis, common::now_ms());
        services.notifier.notify(*connection, user, "ai_suggestion", "Анализ заметки готов",
                                 analysis_body(analysis_request, analysis));
        transaction.commit();
        return http::json_ok(analysis);
    });
}

}  // namespace kov::app
