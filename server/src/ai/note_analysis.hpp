#pragma once
// The analysis of one note against the user's other notes.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "ai/analysis_request.hpp"
#include "ai/entity_candidates.hpp"
#include "ai/similarity_index.hpp"

namespace kov::ai {

struct NoteAnalysis {
    std::string summary;
    std::vector<std::string> keywords;
    std::vector<std::string> reflection_questions;
    std::vector<EntityCandidate> suggested_entities;
    std::string mood_insight;
};

// The name of the analysis model in `modelMeta`.
inline constexpr const char* kModelName = "kov-local-1";

// Texts shorter than this (UTF-16 units, trimmed) are not analysed.
inline constexpr std::size_t kMinAnalysisText = 10;

// Analyses the request's text (and title, unless it is the placeholder
// "Без названия") with word rarity taken from `index` leaving out the note
// itself. Texts in Russian get Russian answers, English texts English ones.
NoteAnalysis analyse_note(const AnalysisRequest& request, const SimilarityIndex& index);

// `{ summary, keywords, reflectionQuestions, suggestedEntities, moodInsight,
// modelMeta: { model, cached } }`; an empty summary is null.
nlohmann::json to_json(const NoteAnalysis& analysis, bool cached);

}  // namespace kov::ai
