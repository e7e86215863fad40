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
// A search of two words (each note that holds both matches).
std::string sample_search();
// The same search with its last word half typed.
std::string sample_typed_search();

}  // namespace kov::bench
