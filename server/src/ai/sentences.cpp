#include "ai/sentences.hpp"

#include "text/utf8.hpp"
#include "text/words.hpp"

namespace kov::ai {
namespace {

bool isTerminal(char32_t c) { return c == '.' || c == '!' || c == '?' || c == 0x2026; }
bool isClosing(char32_t c) {
    return c == '"' || c == '\'' || c == ')' || c == ']' || c == 0xBB || c == 0x201D || c == 0x2019;
}
bool isLetter(char32_t c) { return text::to_lower(c) != c || (c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x45F); }
bool isLowerLetter(char32_t c) { return isLetter(c) && text::to_lower(c) == c; }

// True when the '.' at `dot` ends a one-letter word (an initial or an abbreviation).
bool afterSingleLetter(std::string_view text, std::size_t dot) {
    std::size_t letters = 0;
    std::size_t pos = dot;
    while (pos > 0) {
        std::size_t start = pos - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        char32_t c = text::next_code_point(text, probe);
        if (!isLetter(c)) break;
        ++letters;
        pos = start;
    }
    return letters == 1;
}

void addSentence(std::vector<Sentence>& out, std::string_view text, std::size_t begin, std::size_t end) {
    if (end <= begin) return;
    auto piece = text.substr(begin, end - begin);
    if (text::count_words(piece) == 0) return;
    out.push_back({text::trim(piece), begin, end});
}

}  // namespace

std::vector<Sentence> splitSentences(std::string_view text) {
    std::vector<Sentence> sentences;
    std::size_t start = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t at = pos;
        char32_t c = text::next_code_point(text, pos);
        if (c == '\n' || c == '\r') {
            addSentence(sentences, text, start, at);
            start = pos;
            continue;
        }
        if (!isTerminal(c)) continue;
        bool singleDot = c == '.';
        std::size_t end = pos;
        while (end < text.size()) {
            std::size_t probe = end;
            char32_t next = text::next_code_point(text, probe);
            if (isTerminal(next)) singleDot = false;
            else if (!isClosing(next)) break;
            end = probe;
        }
        if (end < text.size()) {
            std::size_t probe = end;
            if (!text::is_space(text::next_code_point(text, probe))) continue;
            // The next visible character decides: a lower-case letter continues the sentence.
            std::size_t look = end;
            char32_t next = ' ';
            while (look < text.size() && text::is_space(next) && next != '\n') next = text::next_code_point(text, look);
            if (isLowerLetter(next)) continue;
        }
        if (singleDot && afterSingleLetter(text, at)) continue;
        addSentence(sentences, text, start, end);
        start = end;
        pos = end;
    }
    addSentence(sentences, text, start, text.size());
    return sentences;
}

}  // namespace kov::ai
