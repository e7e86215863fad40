// What a search result shows of its note: the text around the first word the
// search found, with every found word marked.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kov::storage {

// The words of a search as they are matched: each as a stem; the last one
// also as the beginning of a stem (it may still be being typed).
class SearchTerms {
public:
    explicit SearchTerms(std::string_view search);
    bool empty() const { return stems_.empty(); }
    // Whether a lower-cased word of a text is one the search looks for.
    bool matches(std::string_view lower_word) const;

private:
    std::vector<std::string> stems_;  // the last one matched as a prefix
};

// A preview with its marks: [begin, end) in UTF-16 code units of `text`.
struct MarkedPreview {
    std::string text;
    std::vector<std::pair<std::size_t, std::size_t>> marks;
};

// The preview of a found note: the stored preview when the first found word
// of `plain_text` lies within it (or none is found there: the search matched
// the title or an entity), otherwise the text from a little before that word,
// "…" where it is cut; either way with the found words marked.
MarkedPreview marked_preview(std::string_view plain_text, std::string_view stored_preview, const SearchTerms& terms);

}  // namespace kov::storage
