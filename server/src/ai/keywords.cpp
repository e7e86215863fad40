#include "ai/keywords.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>

#include "ai/word_class.hpp"
#include "common/utf8.hpp"

namespace kov::ai {
namespace {

// One stem with its occurrences. The first field is an index into the terms, not a byte offset,
// and serves only to settle equal ranks.
struct Candidate {
    std::string stem;
    int count = 0;
    std::size_t first = 0;
    // Forms as written, with their counts, in order of appearance.
    std::vector<std::pair<std::string, int>> forms;
    bool capitalised_inside = false;  // written capitalised inside a sentence
    double score = 0;
};

// True when only spaces, opening quotes or brackets stand between `at` and the
// start of the text, a line break or sentence punctuation.
bool at_sentence_start(std::string_view text, std::size_t at) {
    while (at > 0) {
        // Steps back over UTF-8 continuation bytes (10xxxxxx) to the start of the previous
        // character, so that a Cyrillic letter or a quote mark is decoded whole.
        std::size_t start = at - 1;
        while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
        std::size_t probe = start;
        char32_t c = common::next_code_point(text, probe);
        if (c == '\n' || c == '.' || c == '!' || c == '?' || c == 0x2026) return true;
        // Hyphens and em dashes are passed over too, so the first word of a list item or a line of
        // dialogue counts as a sentence start. In ". «Anna" the quote and the space are skipped
        // and the full stop gives true.
        if (!common::is_space(c) && c != '"' && c != '(' && c != 0xAB && c != 0x201C && c != 0x201E && c != '-' &&
            c != 0x2014) {
            return false;
        }
        at = start;
    }
    return true;
}

// The lower-cased forms of a candidate with their counts, in order of appearance.
std::vector<std::pair<std::string, int>> lower_forms_of(const Candidate& candidate) {
    std::vector<std::pair<std::string, int>> lower_forms;
    for (const auto& [written, count] : candidate.forms) {
        auto lower = common::to_lower(written);
        auto found =
            std::find_if(lower_forms.begin(), lower_forms.end(), [&](const auto& f) { return f.first == lower; });
        if (found == lower_forms.end())
            lower_forms.emplace_back(lower, count);
        else
            found->second += count;
    }
    return lower_forms;
}

// The class most of the candidate's occurrences have.
WordClass class_of(const std::vector<std::pair<std::string, int>>& lower_forms) {
    std::map<WordClass, int> votes;
    for (const auto& [form, count] : lower_forms) votes[word_class(form)] += count;
    return std::max_element(votes.begin(), votes.end(),
                            [](const auto& a, const auto& b) { return a.second < b.second; })
        ->first;
}

// The form shown for a noun: the most frequent lower-cased form, on a tie one
// without an oblique case ending, then the shorter, then the first; kept
// capitalised only when that form never appears in lower case and is
// capitalised inside a sentence.
std::string display_form(const Candidate& candidate, const std::vector<std::pair<std::string, int>>& lower_forms) {
    auto rank = [](const std::pair<std::string, int>& form) {
        return std::make_tuple(form.second, !has_oblique_ending(form.first), -static_cast<long>(form.first.size()));
    };
    auto best = lower_forms.begin();
    for (auto it = lower_forms.begin(); it != lower_forms.end(); ++it) {
        if (rank(*it) > rank(*best)) best = it;
    }
    for (const auto& [written, count] : candidate.forms) {
        if (written == best->first) return written;
    }
    if (!candidate.capitalised_inside) return best->first;
    std::string capitalised;
    int most = 0;
    for (const auto& [written, count] : candidate.forms) {
        if (common::to_lower(written) == best->first && count > most) {
            capitalised = written;
            most = count;
        }
    }
    return capitalised;
}

// The theme a candidate gives, if any: a noun in its shown form, a verb by its
// infinitive when the text holds one; adjectives, adverbs and verbs only seen
// inflected give none.
std::optional<Theme> theme_of(const Candidate& candidate) {
    auto lower_forms = lower_forms_of(candidate);
    switch (class_of(lower_forms)) {
        case WordClass::noun: return Theme{display_form(candidate, lower_forms), true};
        case WordClass::verb:
        case WordClass::infinitive:
            for (const auto& [form, count] : lower_forms) {
                if (word_class(form) == WordClass::infinitive) return Theme{form, false};
            }
            return std::nullopt;
        case WordClass::adjective:
        case WordClass::adverb: return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::vector<Theme> extract_themes(std::string_view text, const std::vector<Term>& terms, const IdfTable& idf) {
    if (terms.size() < kMinThemeTerms) return {};
    std::vector<Candidate> candidates;
    std::unordered_map<std::string, std::size_t> by_stem;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const auto& term = terms[i];
        if (common::utf16_length(term.lower) < 3) continue;
        auto [it, inserted] = by_stem.try_emplace(term.stem, candidates.size());
        if (inserted) candidates.push_back({term.stem, 0, i, {}, false, 0});
        auto& candidate = candidates[it->second];
        ++candidate.count;
        std::string written(text.substr(term.begin, term.end - term.begin));
        if (written != term.lower && !at_sentence_start(text, term.begin)) candidate.capitalised_inside = true;
        auto form = std::find_if(candidate.forms.begin(), candidate.forms.end(),
                                 [&](const auto& f) { return f.first == written; });
        if (form == candidate.forms.end())
            candidate.forms.emplace_back(std::move(written), 1);
        else
            ++form->second;
    }
    for (auto& candidate : candidates) {
        auto found = idf.find(candidate.stem);
        candidate.score =
            (1.0 + std::log(static_cast<double>(candidate.count))) * (found == idf.end() ? 1.0 : found->second);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.count != b.count) return a.count > b.count;
        return a.first < b.first;
    });
    std::vector<Theme> themes;
    for (const auto& candidate : candidates) {
        if (themes.size() == kMaxKeywords) break;
        auto theme = theme_of(candidate);
        if (!theme) continue;
        if (std::none_of(themes.begin(), themes.end(), [&](const Theme& t) { return t.text == theme->text; })) {
            themes.push_back(std::move(*theme));
        }
    }
    return themes;
}

}  // namespace kov::ai
