/*
 * Adds one word at each step from whitespace, or the start, to a non-space code point; empty text
 * gives 0.
 */
#include "common/word_count.hpp"

#include "common/utf8.hpp"

namespace kov::common {

std::size_t count_words(std::string_view text) {
    std::size_t words = 0;
    bool in_word = false;
    for (std::size_t pos = 0; pos < text.size();) {
        bool space = is_space(next_code_point(text, pos));
        if (!space && !in_word) ++words;
        in_word = !space;
    }
    return words;
}

}  // namespace kov::common
