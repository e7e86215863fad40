#pragma once
// The themes of a note: its most distinctive content words against the user's
// other notes, each in a dictionary-like form.
#include <string>
#include <string_view>
#include <vector>

#include "ai/terms.hpp"

namespace kov::ai {

inline constexpr std::size_t kMaxKeywords = 8;
// A text with fewer content words than this is too short to have themes.
inline constexpr std::size_t kMinThemeTerms = 6;

struct Theme {
    std::string text;
    bool noun = false;  // a thing, which a question can be asked about
};

// Up to `kMaxKeywords` themes of `text` (whose content words are `terms`),
// ranked by (1 + ln tf) · idf, then by count, then by first appearance; none
// for a text of fewer than `kMinThemeTerms` content words. Words shorter than
// three letters, adjectives, adverbs and verbs seen only inflected are left
// out; a verb is shown by its infinitive. A noun is shown in its most frequent
// form (on a tie the one without an oblique case ending), lower-cased unless it
// only ever appears capitalised and is so inside a sentence (a name), then as
// written.
std::vector<Theme> extract_themes(std::string_view text, const std::vector<Term>& terms, const IdfTable& idf);

}  // namespace kov::ai
