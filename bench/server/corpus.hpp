// A generated corpus of notes in Russian and English, the same on every run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kov::bench {

struct CorpusNote {
    std::string id;
    std::string title;
    std::string content;  // a note envelope
};

// The i-th note of the corpus (deterministic).
CorpusNote corpus_note(std::uint32_t index);
// A search of two words that matches a few hundred notes of 100,000.
std::string sample_search();

}  // namespace kov::bench
