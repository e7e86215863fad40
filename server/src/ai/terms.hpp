#pragma once
// The content words of a text as the AI sees them: the shared search tokenizer's
// words, without stop words and bare numbers, each with its Snowball stem and
// its place in the text.
#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace kov::ai {

struct Term {
    std::string stem;
    std::string lower;  // the word lower-cased (ё as е)
    std::size_t begin;  // byte range of the word in the text
    std::size_t end;
};

// The content words of `text`, in order.
std::vector<Term> content_terms(std::string_view text);

// How often each stem occurs.
using TermCounts = std::unordered_map<std::string, int>;
TermCounts count_stems(const std::vector<Term>& terms);

// True for the common function words of Russian and English (lower-cased).
bool is_stopword(std::string_view lower_word);

// The weight of each stem by how rare it is among the user's other notes.
using IdfTable = std::unordered_map<std::string, double>;

enum class Language { russian, english };
// Russian unless the text has more Latin letters than Cyrillic ones.
Language detect_language(std::string_view text);

}  // namespace kov::ai
