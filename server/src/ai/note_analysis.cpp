/*
 * Builds the whole analysis of one note and turns it into the JSON answer. Title and text are
 * joined and reduced to content terms, whose stems are weighted by rarity among the user's other
 * notes. That one weight table drives both the summary and the themes, and the themes then supply
 * the keywords and the questions. Entities and the mood sentence are read from the text without
 * the title.
 */
#include "ai/note_analysis.hpp"

#include <cmath>
#include <unordered_set>

#include <nlohmann/json.hpp>

#include "ai/keywords.hpp"
#include "ai/mood_insight.hpp"
#include "ai/reflection_questions.hpp"
#include "ai/sentences.hpp"
#include "ai/summary.hpp"
#include "ai/tone.hpp"

namespace kov::ai {
namespace {

constexpr std::string_view kUntitled = "Без названия";

// Each stem is asked for once, however often it occurs, and the answers are matched to `stems` by
// position, so the two lists must keep the same order.
IdfTable idf_for(const std::vector<Term>& terms, const std::string& note_id, const SimilarityIndex& index) {
    std::vector<std::string> stems;
    std::unordered_set<std::string> seen;
    for (const auto& term : terms) {
        if (seen.insert(term.stem).second) stems.push_back(term.stem);
    }
    auto frequencies = index.frequencies(stems, note_id);
    IdfTable idf;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        const auto& f = frequencies[i];
        // The added ones keep the result finite when no other note has the stem. With 9 other
        // notes, a stem in none of them weighs ln(10/1) + 1 ≈ 3.30 and a stem in all 9 weighs
        // ln(10/10) + 1 = 1.
        idf[stems[i]] = std::log((static_cast<double>(f.notes) + 1.0) / (static_cast<double>(f.with_stem) + 1.0)) + 1.0;
    }
    return idf;
}

}  // namespace

NoteAnalysis analyse_note(const AnalysisRequest& request, const SimilarityIndex& index) {
    std::string whole =
        request.title.empty() || request.title == kUntitled ? request.text : request.title + "\n" + request.text;
    auto language = detect_language(whole);
    auto terms = content_terms(whole);
    auto idf = idf_for(terms, request.note_id, index);

    NoteAnalysis analysis;
    // Sentences come from the text alone, so the summary does not quote the title.
    analysis.summary = summarize(split_sentences(request.text), idf);
    auto themes = extract_themes(whole, terms, idf);
    for (const auto& theme : themes) analysis.keywords.push_back(theme.text);
    analysis.reflection_questions = reflection_questions(themes, request.mood, language);
    analysis.suggested_entities = find_entity_candidates(request.text, request.entities, language);
    analysis.mood_insight = mood_insight(request.mood, measure_tone(request.text), language);
    return analysis;
}

nlohmann::json to_json(const NoteAnalysis& analysis, bool cached) {
    auto entities = nlohmann::json::array();
    for (const auto& entity : analysis.suggested_entities) {
        entities.push_back({{"name", entity.name}, {"type", entity.type}, {"reason", entity.reason}});
    }
    return {{"summary", analysis.summary.empty() ? nlohmann::json(nullptr) : nlohmann::json(analysis.summary)},
            {"keywords", analysis.keywords},
            {"reflectionQuestions", analysis.reflection_questions},
            {"suggestedEntities", std::move(entities)},
            {"moodInsight", analysis.mood_insight},
            {"modelMeta", {{"model", kModelName}, {"cached", cached}}}};
}

}  // namespace kov::ai
