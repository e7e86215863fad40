#pragma once
// Splitting a note's text into sentences: at line breaks and at sentence
// punctuation followed by a space and not by a lower-case letter, keeping
// initials and one-letter abbreviations ("А. С. Пушкин", "т. е.") whole.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kov::ai {

struct Sentence {
    std::string text;   // trimmed
    std::size_t begin;  // byte range in the text, before trimming
    std::size_t end;
};

// The sentences of `text` that hold at least one word, in order.
std::vector<Sentence> split_sentences(std::string_view text);

}  // namespace kov::ai
