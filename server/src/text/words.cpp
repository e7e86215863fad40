/*
 * Splits UTF-8 text into lower-cased words and reduces them to stems. One scan, for_each_word,
 * finds the words, and the functions that return lists are built on it. The stemmer is chosen per
 * word from its letters, and the stemmer objects live as long as the thread that first needed
 * them.
 */
#include "text/words.hpp"

#include <libstemmer.h>

#include <memory>

#include "common/utf8.hpp"

namespace kov::text {

// Letters and digits: ASCII, and every code point outside the blocks of
// punctuation, symbols and spaces.
static bool is_word_char(char32_t c) {
    if (c < 0x80) return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // Of the characters from 0x80 to 0xBF only ª, µ and º count as letters.
    if (c < 0xC0) return c == 0xAA || c == 0xB5 || c == 0xBA;
    // The signs × and ÷ sit in the middle of the accented Latin letters.
    if (c == 0xD7 || c == 0xF7) return false;
    if (c >= 0x2000 && c <= 0x2BFF) return false;  // punctuation, symbols, arrows, shapes
    if (c >= 0x3000 && c <= 0x303F) return false;  // CJK punctuation
    if (c >= 0xFE30 && c <= 0xFE4F) return false;
    if (c >= 0xFF00 && c <= 0xFF0F) return false;
    if (c >= 0x1F000 && c <= 0x1FAFF) return false;  // emoji and pictographs
    if (c == 0xFFFD || c == 0xFEFF || (c >= 0xE000 && c <= 0xF8FF)) return false;
    return !common::is_space(c);
}

// The same Word object is reused for each call, so a visitor must copy what it wants to keep. For
// "Ёж, 12" it sees "еж" with bytes 0 to 4, then "12" with bytes 6 to 8; `end` is one past the last
// byte.
void for_each_word(std::string_view text, const std::function<void(const Word&)>& visit) {
    Word word;
    bool in_word = false;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t start = pos;
        // This moves `pos` past the character, which is why its first byte was saved in `start`.
        char32_t cp = common::next_code_point(text, pos);
        if (is_word_char(cp)) {
            if (!in_word) {
                word.lower.clear();
                word.begin = start;
                in_word = true;
            }
            char32_t lower = common::to_lower(cp);
            common::append_utf8(word.lower, lower == 0x451 ? char32_t{0x435} : lower);  // ё → е
            word.end = pos;
        } else if (in_word) {
            visit(word);
            in_word = false;
        }
    }
    // A text that ends inside a word has no separator to trigger the visit above.
    if (in_word) visit(word);
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> out;
    for_each_word(text, [&](const Word& word) { out.push_back(word.lower); });
    return out;
}

namespace {

struct StemmerDeleter {
    void operator()(sb_stemmer* stemmer) const { sb_stemmer_delete(stemmer); }
};
using StemmerPtr = std::unique_ptr<sb_stemmer, StemmerDeleter>;

// A Snowball stemmer is not thread-safe: each thread keeps its own pair.
struct Stemmers {
    StemmerPtr russian{sb_stemmer_new("russian", "UTF_8")};
    StemmerPtr english{sb_stemmer_new("english", "UTF_8")};
};

Stemmers& thread_stemmers() {
    thread_local Stemmers stemmers;
    return stemmers;
}

// The result lies in a buffer owned by the stemmer that its next call overwrites, so it is copied
// at once. If the stemmer could not be created or returns null, the word comes back unchanged.
std::string run_stemmer(sb_stemmer* stemmer, std::string_view word) {
    if (!stemmer) return std::string(word);
    const sb_symbol* stemmed =
        sb_stemmer_stem(stemmer, reinterpret_cast<const sb_symbol*>(word.data()), static_cast<int>(word.size()));
    if (!stemmed) return std::string(word);
    return std::string(reinterpret_cast<const char*>(stemmed), static_cast<std::size_t>(sb_stemmer_length(stemmer)));
}

}  // namespace

std::string stem(std::string_view word) {
    bool cyrillic = false, latin = false;
    for (std::size_t pos = 0; pos < word.size();) {
        char32_t cp = common::next_code_point(word, pos);
        // Digits set neither flag, so "2024" is returned as it is.
        if (cp >= 0x400 && cp <= 0x4FF)
            cyrillic = true;
        else if ((cp >= 'a' && cp <= 'z') || (cp >= 0xC0 && cp <= 0x24F))
            latin = true;
    }
    Stemmers& stemmers = thread_stemmers();
    // Cyrillic is tested first, so a word mixing both alphabets gets the Russian stemmer.
    if (cyrillic) return run_stemmer(stemmers.russian.get(), word);
    if (latin) return run_stemmer(stemmers.english.get(), word);
    return std::string(word);
}

std::vector<std::string> stemmed_words(std::string_view text) {
    std::vector<std::string> out;
    for_each_word(text, [&](const Word& word) { out.push_back(stem(word.lower)); });
    return out;
}

}  // namespace kov::text
