#include "ai/keywords.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>

#include "text/utf8.hpp"

namespace kov::ai {
namespace {

struct Candidate {
    std::string stem;
    int count = 0;
    std::size_t first = 0;
    // Forms as written, with their counts, in order of appearance.
    std::vector<std::pair<std::string, int>> forms;
    double score = 0;
};

// The most frequent lower-cased form, first on a tie; kept capitalised only when
// that form never appears in lower case.
std::string displayForm(const Candidate& candidate) {
    std::vector<std::pair<std::string, int>> lowerForms;
    for (const auto& [written, count] : candidate.forms) {
        auto lower = text::to_lower(written);
        auto found = std::find_if(lowerForms.begin(), lowerForms.end(), [&](const auto& f) { return f.first == lower; });
        if (found == lowerForms.end()) lowerForms.emplace_back(lower, count);
        else found->second += count;
    }
    auto best = std::max_element(lowerForms.begin(), lowerForms.end(),
                                 [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [written, count] : candidate.forms) {
        if (written == best->first) return written;
    }
    std::string capitalised;
    int most = 0;
    for (const auto& [written, count] : candidate.forms) {
        if (text::to_lower(written) == best->first && count > most) {
            capitalised = written;
            most = count;
        }
    }
    return capitalised;
}

}  // namespace

std::vector<std::string> extractKeywords(std::string_view text, const std::vector<Term>& terms, const IdfTable& idf) {
    std::vector<Candidate> candidates;
    std::unordered_map<std::string, std::size_t> byStem;
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const auto& term = terms[i];
        if (text::utf16_length(term.lower) < 3) continue;
        auto [it, inserted] = byStem.try_emplace(term.stem, candidates.size());
        if (inserted) candidates.push_back({term.stem, 0, i, {}, 0});
        auto& candidate = candidates[it->second];
        ++candidate.count;
        std::string written(text.substr(term.begin, term.end - term.begin));
        auto form = std::find_if(candidate.forms.begin(), candidate.forms.end(),
                                 [&](const auto& f) { return f.first == written; });
        if (form == candidate.forms.end()) candidate.forms.emplace_back(std::move(written), 1);
        else ++form->second;
    }
    for (auto& candidate : candidates) {
        auto found = idf.find(candidate.stem);
        candidate.score = (1.0 + std::log(static_cast<double>(candidate.count))) * (found == idf.end() ? 1.0 : found->second);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.score != b.score) return a.score > b.score;
        if (a.count != b.count) return a.count > b.count;
        return a.first < b.first;
    });
    std::vector<std::string> keywords;
    for (const auto& candidate : candidates) {
        if (keywords.size() == kMaxKeywords) break;
        auto form = displayForm(candidate);
        if (std::find(keywords.begin(), keywords.end(), form) == keywords.end()) keywords.push_back(std::move(form));
    }
    return keywords;
}

}  // namespace kov::ai
