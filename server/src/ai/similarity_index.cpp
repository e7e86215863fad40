#include "ai/similarity_index.hpp"

#include <algorithm>
#include <cmath>
#include <mutex>

namespace kov::ai {
namespace {

float logTf(int count) { return 1.0f + std::log(static_cast<float>(count)); }

double idf(std::size_t notes, std::size_t withStem) {
    return std::log((static_cast<double>(notes) + 1.0) / (static_cast<double>(withStem) + 1.0)) + 1.0;
}

}  // namespace

std::uint32_t SimilarityIndex::termId(const std::string& stem) {
    auto [it, inserted] = termIds_.try_emplace(stem, static_cast<std::uint32_t>(documentFrequency_.size()));
    if (inserted) {
        documentFrequency_.push_back(0);
        postings_.emplace_back();
    }
    return it->second;
}

void SimilarityIndex::put(IndexedNote note) {
    std::unique_lock lock(mutex_);
    removeLocked(note.noteId);
    Document document{std::move(note.noteId), std::move(note.title), std::move(note.preview), {}, true};
    auto slot = static_cast<std::uint32_t>(documents_.size());
    document.terms.reserve(note.terms.size());
    for (const auto& [stem, count] : note.terms) {
        if (count <= 0) continue;
        auto id = termId(stem);
        float weight = logTf(count);
        document.terms.emplace_back(id, weight);
        postings_[id].emplace_back(slot, weight);
        ++documentFrequency_[id];
    }
    slots_.emplace(document.noteId, slot);
    documents_.push_back(std::move(document));
}

void SimilarityIndex::remove(const std::string& noteId) {
    std::unique_lock lock(mutex_);
    removeLocked(noteId);
}

void SimilarityIndex::removeLocked(const std::string& noteId) {
    auto found = slots_.find(noteId);
    if (found == slots_.end()) return;
    auto& document = documents_[found->second];
    for (const auto& [id, weight] : document.terms) --documentFrequency_[id];
    document.alive = false;
    document.terms.clear();
    document.terms.shrink_to_fit();
    slots_.erase(found);
    ++dead_;
    // Postings keep dead slots until they outnumber the living notes.
    if (dead_ > 64 && dead_ > slots_.size()) compactLocked();
}

void SimilarityIndex::compactLocked() {
    std::vector<Document> living;
    living.reserve(slots_.size());
    for (auto& document : documents_) {
        if (document.alive) living.push_back(std::move(document));
    }
    documents_ = std::move(living);
    slots_.clear();
    std::unordered_map<std::string, std::uint32_t> oldIds;
    oldIds.swap(termIds_);
    std::vector<std::string> stems(documentFrequency_.size());
    for (auto& [stem, id] : oldIds) stems[id] = stem;
    documentFrequency_.clear();
    postings_.clear();
    for (std::uint32_t slot = 0; slot < documents_.size(); ++slot) {
        auto& document = documents_[slot];
        slots_.emplace(document.noteId, slot);
        for (auto& [id, weight] : document.terms) {
            id = termId(stems[id]);
            postings_[id].emplace_back(slot, weight);
            ++documentFrequency_[id];
        }
    }
    dead_ = 0;
}

std::vector<SimilarMatch> SimilarityIndex::similar(const TermCounts& query, const std::string& excludeNoteId,
                                                   std::size_t limit) const {
    std::shared_lock lock(mutex_);
    std::size_t notes = slots_.size();
    if (notes == 0 || limit == 0) return {};

    // Each term's idf, computed when first needed.
    std::vector<double> idfs(documentFrequency_.size(), -1.0);
    auto idfOf = [&](std::uint32_t id) {
        if (idfs[id] < 0) idfs[id] = idf(notes, documentFrequency_[id]);
        return idfs[id];
    };

    double queryNorm = 0;
    std::vector<double> dots(documents_.size(), 0.0);
    for (const auto& [stem, count] : query) {
        if (count <= 0) continue;
        auto found = termIds_.find(stem);
        if (found == termIds_.end() || documentFrequency_[found->second] == 0) {
            double weight = logTf(count) * idf(notes, 0);
            queryNorm += weight * weight;
            continue;
        }
        double termIdf = idfOf(found->second);
        double weight = logTf(count) * termIdf;
        queryNorm += weight * weight;
        for (const auto& [slot, docWeight] : postings_[found->second]) dots[slot] += weight * docWeight * termIdf;
    }
    if (queryNorm <= 0) return {};
    queryNorm = std::sqrt(queryNorm);

    std::vector<std::pair<double, std::uint32_t>> scored;
    for (std::uint32_t slot = 0; slot < documents_.size(); ++slot) {
        const auto& document = documents_[slot];
        if (dots[slot] <= 0 || !document.alive || document.noteId == excludeNoteId) continue;
        double norm = 0;
        for (const auto& [id, weight] : document.terms) {
            double w = weight * idfOf(id);
            norm += w * w;
        }
        double similarity = dots[slot] / (queryNorm * std::sqrt(norm));
        scored.emplace_back(std::min(1.0, similarity), slot);
    }
    auto better = [this](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first > b.first;
        return documents_[a.second].noteId < documents_[b.second].noteId;
    };
    std::size_t keep = std::min(limit, scored.size());
    std::partial_sort(scored.begin(), scored.begin() + static_cast<std::ptrdiff_t>(keep), scored.end(), better);
    std::vector<SimilarMatch> matches;
    matches.reserve(keep);
    for (std::size_t i = 0; i < keep; ++i) {
        const auto& document = documents_[scored[i].second];
        matches.push_back({document.noteId, document.title, document.preview, scored[i].first});
    }
    return matches;
}

std::vector<CorpusFrequency> SimilarityIndex::frequencies(const std::vector<std::string>& stems,
                                                          const std::string& exceptNoteId) const {
    std::shared_lock lock(mutex_);
    const Document* excluded = nullptr;
    if (auto found = slots_.find(exceptNoteId); found != slots_.end()) excluded = &documents_[found->second];
    std::size_t notes = slots_.size() - (excluded ? 1 : 0);
    std::vector<CorpusFrequency> result;
    result.reserve(stems.size());
    for (const auto& stem : stems) {
        CorpusFrequency frequency{notes, 0};
        if (auto found = termIds_.find(stem); found != termIds_.end()) {
            frequency.withStem = documentFrequency_[found->second];
            if (excluded && std::any_of(excluded->terms.begin(), excluded->terms.end(),
                                        [&](const auto& term) { return term.first == found->second; })) {
                --frequency.withStem;
            }
        }
        result.push_back(frequency);
    }
    return result;
}

std::size_t SimilarityIndex::size() const {
    std::shared_lock lock(mutex_);
    return slots_.size();
}

}  // namespace kov::ai
