/*
 * Search text is cut into stems once, when a SearchTerms is made, and each word of a note is then
 * tested against them. marked_preview looks for the first matching word of the plain text and uses
 * its place to choose between the stored preview and a new cut that starts shortly before it. The
 * marks are worked out last, on the chosen text itself, so their offsets fit what is returned.
 */
#include "storage/search_preview.hpp"

#include <optional>

#include "common/utf8.hpp"
#include "storage/note_content.hpp"
#include "text/words.hpp"

namespace kov::storage {
namespace {

// How much of the text before the first found word a preview keeps.
constexpr std::size_t lead_units = 50;

char32_t first_code_point(std::string_view text) {
    std::size_t pos = 0;
    return text.empty() ? 0 : common::next_code_point(text, pos);
}

std::vector<std::pair<std::size_t, std::size_t>> marks_in(std::string_view text, const SearchTerms& terms) {
    std::vector<std::pair<std::size_t, std::size_t>> marks;
    text::for_each_word(text, [&](const text::Word& word) {
        if (!terms.matches(word.lower)) return;
        // Word ranges are in bytes but marks count UTF-16 units: in "Мой дом" the second word is
        // bytes 7 to 13 and its mark is [4, 7).
        std::size_t begin = common::utf16_length(text.substr(0, word.begin));
        marks.emplace_back(begin, begin + common::utf16_length(text.substr(word.begin, word.end - word.begin)));
    });
    return marks;
}

}  // namespace

SearchTerms::SearchTerms(std::string_view search) {
    for (const std::string& word : text::words(search)) stems_.push_back(text::stem(word));
}

bool SearchTerms::matches(std::string_view lower_word) const {
    // A stem begins with its word's first letter: most words are told apart
    // without stemming them.
    const char32_t first = first_code_point(lower_word);
    std::optional<std::string> stemmed;
    for (std::size_t i = 0; i < stems_.size(); ++i) {
        const std::string& term = stems_[i];
        if (first_code_point(term) != first) continue;
        // Stemmed at most once per call, and not at all when no term shares the first letter.
        if (!stemmed) stemmed = text::stem(lower_word);
        const bool last = i + 1 == stems_.size();
        if (last ? stemmed->starts_with(term) : *stemmed == term) return true;
    }
    return false;
}

MarkedPreview marked_preview(std::string_view plain_text, std::string_view stored_preview, const SearchTerms& terms) {
    std::optional<std::size_t> start;
    std::size_t found_end = 0;
    std::vector<std::size_t> starts;  // of the words before the first found one
    text::for_each_word(plain_text, [&](const text::Word& word) {
        // The visitor cannot stop the walk, so the words after the first found one are passed over
        // here.
        if (start) return;
        if (!terms.matches(word.lower)) {
            starts.push_back(word.begin);
            return;
        }
        // The earliest word within the lead before it.
        std::size_t from = word.begin;
        // Goes back from the found word until the distance exceeds the lead. With the found word
        // at unit 120 and earlier words at 60, 72 and 100, the distances 20 and 48 fit and 60 does
        // not, so the text starts at 72.
        for (auto it = starts.rbegin(); it != starts.rend(); ++it) {
            if (common::utf16_length(plain_text.substr(*it, word.begin - *it)) > lead_units) break;
            from = *it;
        }
        start = from;
        found_end = word.end;
    });
    // The found word has to end within the stored preview's length, so a word cut in half by its
    // end does not count. Lengths alone are compared, which takes the preview for the beginning of
    // the plain text.
    const bool within_stored =
        !start || common::utf16_length(plain_text.substr(0, found_end)) <= common::utf16_length(stored_preview);
    if (within_stored) {
        std::string text(stored_preview);
        return {text, marks_in(text, terms)};
    }
    std::string rest = common::collapse_whitespace(plain_text.substr(*start));
    // Two less than the limit leaves room for an ellipsis at either end.
    std::string text = "…" + preview_text({rest}, preview_limit - 2);
    if (text.size() - std::string_view("…").size() < rest.size()) text += "…";
    return {text, marks_in(text, terms)};
}

}  // namespace kov::storage
