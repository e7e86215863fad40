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

IdfTable idfFor(const std::vector<Term>& terms, const std::string& noteId, const SimilarityIndex& index) {
    std::vector<std::string> stems;
    std::unordered_set<std::string> seen;
    for (const auto& term : terms) {
        if (seen.insert(term.stem).second) stems.push_back(term.stem);
    }
    auto frequencies = index.frequencies(stems, noteId);
    IdfTable idf;
    for (std::size_t i = 0; i < stems.size(); ++i) {
        const auto& f = frequencies[i];
        idf[stems[i]] = std::log((static_cast<double>(f.notes) + 1.0) / (static_cast<double>(f.withStem) + 1.0)) + 1.0;
    }
    return idf;
}

}  // namespace

NoteAnalysis analyseNote(const AnalysisRequest& request, const SimilarityIndex& index) {
    std::string whole = request.title.empty() || request.title == kUntitled ? request.text
                                                                             : request.title + "\n" + request.text;
    auto language = detectLanguage(whole);
    auto terms = contentTerms(whole);
    auto idf = idfFor(terms, request.noteId, index);

    NoteAnalysis analysis;
    analysis.summary = summarize(splitSentences(request.text), idf);
    analysis.keywords = extractKeywords(whole, terms, idf);
    analysis.reflectionQuestions = reflectionQuestions(analysis.keywords, request.mood, language);
    analysis.suggestedEntities = findEntityCandidates(request.text, request.entities, language);
    analysis.moodInsight = moodInsight(request.mood, measureTone(request.text), language);
    return analysis;
}

nlohmann::json toJson(const NoteAnalysis& analysis, bool cached) {
    auto entities = nlohmann::json::array();
    for (const auto& entity : analysis.suggestedEntities) {
        entities.push_back({{"name", entity.name}, {"type", entity.type}, {"reason", entity.reason}});
    }
    return {{"summary", analysis.summary.empty() ? nlohmann::json(nullptr) : nlohmann::json(analysis.summary)},
            {"keywords", analysis.keywords},
            {"reflectionQuestions", analysis.reflectionQuestions},
            {"suggestedEntities", std::move(entities)},
            {"moodInsight", analysis.moodInsight},
            {"modelMeta", {{"model", kModelName}, {"cached", cached}}}};
}

}  // namespace kov::ai
