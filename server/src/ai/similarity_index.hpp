#pragma once
// One user's notes as TF-IDF vectors of stems, kept up to date note by note,
// answering "which notes are most like this text" by cosine similarity.
// Thread-safe: queries share a lock, changes take it alone.
#include <cstddef>
#include <cstdint>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ai/terms.hpp"

namespace kov::ai {

struct IndexedNote {
    std::string note_id;
    std::string title;
    std::string preview;
    TermCounts terms;
};

struct SimilarMatch {
    std::string note_id;
    std::string title;
    std::string preview;
    double similarity = 0;  // in (0, 1]
};

// How common a stem is among the notes other than one.
struct CorpusFrequency {
    std::size_t notes = 0;      // notes other than the excluded one
    std::size_t with_stem = 0;  // of those, the notes holding the stem
};

class SimilarityIndex {
public:
    // Adds the note, or replaces the note with the same id.
    void put(IndexedNote note);
    // Forgets the note (nothing when it is not indexed).
    void remove(const std::string& note_id);

    // The notes most similar to a text with these stem counts, best first, at
    // most `limit`, leaving out `exclude_note_id` and notes sharing no stem.
    // Weights are (1 + ln tf) · idf with idf = ln((n + 1) / (df + 1)) + 1.
    std::vector<SimilarMatch> similar(const TermCounts& query, const std::string& exclude_note_id,
                                      std::size_t limit) const;

    // The frequency of each of `stems` among the notes other than `except_note_id`.
    std::vector<CorpusFrequency> frequencies(const std::vector<std::string>& stems,
                                             const std::string& except_note_id) const;

    std::size_t size() const;

private:
    struct Document {
        std::string note_id;
        std::string title;
        std::string preview;
        std::vector<std::pair<std::uint32_t, float>> terms;  // term id, 1 + ln tf
        bool alive = true;
    };

    std::uint32_t term_id(const std::string& stem);
    void remove_locked(const std::string& note_id);
    void compact_locked();

    mutable std::shared_mutex mutex_;
    std::unordered_map<std::string, std::uint32_t> term_ids_;
    std::vector<std::uint32_t> document_frequency_;
    std::vector<std::vector<std::pair<std::uint32_t, float>>> postings_;  // per term: document slot, 1 + ln tf
    std::vector<Document> documents_;
    std::unordered_map<std::string, std::uint32_t> slots_;
    std::size_t dead_ = 0;
};

}  // namespace kov::ai
