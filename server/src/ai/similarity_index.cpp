/*
 * Stores notes in numbered slots and, for each term, a posting list of the slots that hold it, so
 * a query touches only the lists of its own stems. Adding appends a slot; removing only marks one
 * dead, and compaction later drops the dead and renumbers both slots and terms. Stored weights
 * cover the counts within a note alone, while idf is worked out at query time because it shifts
 * with each change to the collection. The methods ending in `_locked`, and `term_id`, rely on the
 * caller holding the exclusive lock.
 */
#include "ai/similarity_index.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kov::ai {
namespace {

// Needs a positive count, which is why callers skip the others first. One occurrence weighs 1,
// three weigh 1 + ln 3 ≈ 2.10.
float log_tf(int count) { return 1.0f + std::log(static_cast<float>(count)); }

// At least 1, because `with_stem` never exceeds `notes`. For 3 notes, a stem in one of them gets
// ln(4/2) + 1 ≈ 1.69, and an unseen one ln(4/1) + 1 ≈ 2.39.
double idf(std::size_t notes, std::size_t with_stem) {
    return std::log((static_cast<double>(notes) + 1.0) / (static_cast<double>(with_stem) + 1.0)) + 1.0;
}

}  // namespace

// Ids are dense and index both `document_frequency_` and `postings_`, so the two vectors must grow
// together. A term whose last note is gone keeps its id until the next compaction.
std::uint32_t SimilarityIndex::term_id(const std::string& stem) {
    auto [it, inserted] = term_ids_.try_emplace(stem, static_cast<std::uint32_t>(document_frequency_.size()));
    if (inserted) {
        document_frequency_.push_back(0);
        postings_.emplace_back();
    }
    return it->second;
}

void SimilarityIndex::put(IndexedNote note) {
    std::unique_lock lock(mutex_);
    // Must come before the new slot is chosen: the removal may compact, which shortens
    // `documents_` and renumbers the slots.
    remove_locked(note.note_id);
    Document document{std::move(note.note_id), std::move(note.title), std::move(note.preview), {}, true};
    auto slot = static_cast<std::uint32_t>(documents_.size());
    document.terms.reserve(note.terms.size());
    for (const auto& [stem, count] : note.terms) {
        if (count <= 0) continue;
        auto id = term_id(stem);
        float weight = log_tf(count);
        document.terms.emplace_back(id, weight);
        // The weight is kept twice: the postings serve the dot products, the document's own list
        // serves its norm and its later removal.
        postings_[id].emplace_back(slot, weight);
        ++document_frequency_[id];
    }
    slots_.emplace(document.note_id, slot);
    documents_.push_back(std::move(document));
}

void SimilarityIndex::remove(const std::string& note_id) {
    std::unique_lock lock(mutex_);
    remove_locked(note_id);
}

void SimilarityIndex::remove_locked(const std::string& note_id) {
    auto found = slots_.find(note_id);
    if (found == slots_.end()) return;
    auto& document = documents_[found->second];
    // The frequencies drop at once, so idf counts living notes only, although the postings still
    // name the dead slot.
    for (const auto& [id, weight] : document.terms) --document_frequency_[id];
    document.alive = false;
    document.terms.clear();
    document.terms.shrink_to_fit();
    slots_.erase(found);
    ++dead_;
    // Postings keep dead slots until they outnumber the living notes.
    if (dead_ > 64 && dead_ > slots_.size()) compact_locked();
}

void SimilarityIndex::compact_locked() {
    std::vector<Document> living;
    living.reserve(slots_.size());
    for (auto& document : documents_) {
        if (document.alive) living.push_back(std::move(document));
    }
    documents_ = std::move(living);
    slots_.clear();
    std::unordered_map<std::string, std::uint32_t> old_ids;
    // `term_id` hands out ids from the current map and vector sizes, so the old map is set aside
    // and the vectors cleared before terms are numbered anew. Terms without a living note vanish
    // here.
    old_ids.swap(term_ids_);
    std::vector<std::string> stems(document_frequency_.size());
    for (auto& [stem, id] : old_ids) stems[id] = stem;
    document_frequency_.clear();
    postings_.clear();
    for (std::uint32_t slot = 0; slot < documents_.size(); ++slot) {
        auto& document = documents_[slot];
        slots_.emplace(document.note_id, slot);
        for (auto& [id, weight] : document.terms) {
            // The old id is used to find the stem before the new id overwrites it.
            id = term_id(stems[id]);
            postings_[id].emplace_back(slot, weight);
            ++document_frequency_[id];
        }
    }
    dead_ = 0;
}

// Adds up the dot products through the postings, then computes norms only for the notes reached.
// For one note {a: 1} and the query {a: 1, b: 1}, idf is 1 for a and 1.69 for b, so the query norm
// is √(1 + 2.87) ≈ 1.97 and the similarity 1 / 1.97 ≈ 0.51.
std::vector<SimilarMatch> SimilarityIndex::similar(const TermCounts& query, const std::string& exclude_note_id,
                                                   std::size_t limit) const {
    std::shared_lock lock(mutex_);
    std::size_t notes = slots_.size();
    if (notes == 0 || limit == 0) return {};

    // Each term's idf, computed when first needed.
    std::vector<double> idfs(document_frequency_.size(), -1.0);
    // A real idf is at least 1, so -1 can mark one not yet computed.
    auto idf_of = [&](std::uint32_t id) {
        if (idfs[id] < 0) idfs[id] = idf(notes, document_frequency_[id]);
        return idfs[id];
    };

    double query_norm = 0;
    std::vector<double> dots(documents_.size(), 0.0);
    for (const auto& [stem, count] : query) {
        if (count <= 0) continue;
        auto found = term_ids_.find(stem);
        // A stem that no living note holds cannot match, but it still lengthens the query vector,
        // so text full of unknown words scores lower.
        if (found == term_ids_.end() || document_frequency_[found->second] == 0) {
            double weight = log_tf(count) * idf(notes, 0);
            query_norm += weight * weight;
            continue;
        }
        double term_idf = idf_of(found->second);
        double weight = log_tf(count) * term_idf;
        query_norm += weight * weight;
        // idf enters twice, once in the query's weight and once in the note's. Dead slots collect
        // values too and are skipped when scoring.
        for (const auto& [slot, doc_weight] : postings_[found->second]) dots[slot] += weight * doc_weight * term_idf;
    }
    if (query_norm <= 0) return {};
    query_norm = std::sqrt(query_norm);

    std::vector<std::pair<double, std::uint32_t>> scored;
    for (std::uint32_t slot = 0; slot < documents_.size(); ++slot) {
        const auto& document = documents_[slot];
        // A positive dot product means a shared term, so the norm below cannot be zero when it
        // divides.
        if (dots[slot] <= 0 || !document.alive || document.note_id == exclude_note_id) continue;
        double norm = 0;
        for (const auto& [id, weight] : document.terms) {
            double w = weight * idf_of(id);
            norm += w * w;
        }
        double similarity = dots[slot] / (query_norm * std::sqrt(norm));
        // Rounding can lift identical texts slightly above 1.
        scored.emplace_back(std::min(1.0, similarity), slot);
    }
    auto better = [this](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        // Ties go by note id, so the order does not depend on slots, which change with compaction.
        return documents_[a.second].note_id < documents_[b.second].note_id;
    };
    std::size_t keep = std::min(limit, scored.size());
    // Only the first `keep` places need sorting.
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end(), better);
    std::vector<SimilarMatch> matches;
    matches.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) {
        const auto& document = documents_[scored[i].second];
        matches.push_back({document.note_id, document.title, document.preview, scored[i].first});
    }
    return matches;
}

// Results stand in the order of `stems`, and an unknown stem gets a count of 0. If 4 notes hold a
// stem and the excluded one is among them, the answer is 3; an excluded id that is not indexed
// changes nothing.
std::vector<CorpusFrequency> SimilarityIndex::frequencies(const std::vector<std::string>& stems,
                                                          const std::string& except_note_id) const {
    std::shared_lock lock(mutex_);
    const Document* excluded = nullptr;
    if (auto found = slots_.find(except_note_id); found != slots_.end()) excluded = &documents_[found->second];
    std::size_t notes = slots_.size() - (excluded ? 1 : 0);
    std::vector<CorpusFrequency> result;
    result.reserve(stems.size());
    for (const auto& stem : stems) {
        CorpusFrequency frequency{notes, 0};
        if (auto found = term_ids_.find(stem); found != term_ids_.end()) {
            frequency.with_stem = document_frequency_[found->second];
            if (excluded && std::any_of(excluded->terms.begin(), excluded->terms.end(),
                                        [&](const auto& term) { return term.first == found->second; })) {
                --frequency.with_stem;
            }
        }
        result.push_back(frequency);
    }
    return result;
}

// Counts living notes only, not the dead slots still in `documents_`.
std::size_t SimilarityIndex::size() const {
    std::shared_lock lock(mutex_);
    return slots_.size();
}

}  // namespace kov::ai
