// The word tokenizer shared by search and the AI: splits text into words
// (letters and digits of any script), lower-cases them (ё as е) and stems
// Russian and English words with Snowball.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kov::text {

// One word of a text: its lower-cased form and its byte range in the text.
struct Word {
    std::string lower;
    std::size_t begin;
    std::size_t end;
};

// Calls `visit` for every word of `text`, in order.
void for_each_word(std::string_view text, const std::function<void(const Word&)>& visit);
// Every word of `text`, lower-cased, unstemmed.
std::vector<std::string> words(std::string_view text);

// The Snowball stem of a lower-cased word: Russian for words with Cyrillic
// letters, English for Latin ones; other words are returned unchanged.
// Thread-safe.
std::string stem(std::string_view lower_word);
// Every word of `text`, stemmed.
std::vector<std::string> stemmed_words(std::string_view text);

}  // namespace kov::text
