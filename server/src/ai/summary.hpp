#pragma once
// The extractive summary of a note: its most central sentences.
#include <string>
#include <vector>

#include "ai/sentences.hpp"
#include "ai/terms.hpp"

namespace kov::ai {

// The one (for up to three sentences) or two most central sentences, in text
// order, joined by a space; a sentence is as central as its TF-IDF vector is
// close (cosine) to the whole text's. Long sentences are cut at a word with
// "…". Empty when there are no sentences.
std::string summarize(const std::vector<Sentence>& sentences, const IdfTable& idf);

// The longest summary sentence, in UTF-16 code units.
inline constexpr std::size_t kSummarySentenceLimit = 280;

}  // namespace kov::ai
