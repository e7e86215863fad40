#pragma once
// The themes of a note: its most distinctive stems against the user's other
// notes, each shown in the form it most often takes in the text.
#include <string>
#include <string_view>
#include <vector>

#include "ai/terms.hpp"

namespace kov::ai {

inline constexpr std::size_t kMaxKeywords = 8;

// Up to `kMaxKeywords` themes of `text` (whose content words are `terms`),
// ranked by (1 + ln tf) · idf, then by count, then by first appearance. Words
// shorter than three letters are left out. A theme is shown lower-cased unless
// it only ever appears capitalised and is so inside a sentence (a name), then
// as written.
std::vector<std::string> extract_keywords(std::string_view text, const std::vector<Term>& terms, const IdfTable& idf);

}  // namespace kov::ai
