/*
 * Splits UTF-8 text in one forward scan, keeping the byte where the current sentence began. A line
 * break always closes it, while punctuation closes it only after the following characters and the
 * word before it have been looked at. Pieces without a word are dropped.
 */
#include "ai/sentences.hpp"

#include "common/utf8.hpp"
#include "text/words.hpp"

namespace kov::ai {
namespace {

bool is_terminal(char32_t c) { return c == '.' || c == '!' || c == '?' || c == 0x2026; }
bool is_closing(char32_t c) {
    return c == '"' || c == '\'' || c == ')' || c == ']' || c == 0xBB || c == 0x201D || c == 0x2019;
}
// Upper-case letters are recognised by changing when lowered; lower-case ones only in a–z and the
// Cyrillic range U+0430–U+045F. Digits are not letters.
bool is_letter(char32_t c) { return common::to_lower(c) != c || (c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x45F); }
bool is_lower_letter(char32_t c) { return is_letter(c) && common::to_lower(c) == c; }

// True when the '.' at `dot` ends a one-letter word (an initial or an abbreviation).
bool after_single_letter(std::string_view text, std::size_t dot) {
    // Walks back from the dot to the first non-letter: "А." gives 1, "год." gives 3 and "5." gives
    // 0, so only the first is held together.
    std::size_t letters = 0;
    std::size_t pos = dot;
    while (pos > 0) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character, so stepping over them finds its
        // first byte.
        std::size_t start = pos - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        char32_t c = common::next_code_point(text, probe);
        if (!is_letter(c)) break;
        ++letters;
        pos = start;
    }
    return letters == 1;
}

void add_sentence(std::vector<Sentence>& out, std::string_view text, std::size_t begin, std::size_t end) {
    if (end <= begin) return;
    auto piece = text.substr(begin, end - begin);
    if (text::words(piece).empty()) return;
    out.push_back({common::trim(piece), begin, end});
}

}  // namespace

std::vector<Sentence> split_sentences(std::string_view text) {
    std::vector<Sentence> sentences;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t c = common::next_code_point(text, pos);
        if (c == '\n' || c == '\r') {
            add_sentence(sentences, text, start, at);
            start = pos;
            continue;
        }
        if (!is_terminal(c)) continue;
        bool single_dot = c == '.';
        std::size_t end = pos;
        // Takes in the whole run of punctuation and closing marks, so "?!" or "!»" stays with its
        // sentence. A second terminal clears `single_dot`, since an ellipsis is no abbreviation.
        while (end < text.size()) {
            std::size_t probe = end;
            char32_t next = common::next_code_point(text, probe);
            if (is_terminal(next))
                single_dot = false;
            else if (!is_closing(next))
                break;
            end = probe;
        }
        if (end < text.size()) {
            std::size_t probe = end;
            // Without a space after it the mark is inside a token, as in "3.14", and the scan goes
            // on.
            if (!common::is_space(common::next_code_point(text, probe))) continue;
            // The next visible character decides: a lower-case letter continues the sentence.
            std::size_t look = end;
            char32_t next = ' ';
            // Stops at a line break, which ends the sentence even if the next line starts in lower
            // case.
            while (look < text.size() && common::is_space(next) && next != '\n')
                next = common::next_code_point(text, look);
            if (is_lower_letter(next)) continue;
        }
        // In "А. С. Пушкин" capitals follow the dots, so only this test keeps the name whole. It
        // also joins a sentence ending in a one-letter word to the next.
        if (single_dot && after_single_letter(text, at)) continue;
        add_sentence(sentences, text, start, end);
        start = end;
        pos = end;
    }
    // The last sentence may lack final punctuation.
    add_sentence(sentences, text, start, text.size());
    return sentences;
}

}  // namespace kov::ai
