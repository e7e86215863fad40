/*
 * Scores each sentence by the cosine between its stem counts and those of all sentences together,
 * weighted by the caller's idf table. The best one or two are put back in text order, clipped and
 * joined.
 */
#include "ai/summary.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "common/utf8.hpp"

namespace kov::ai {
namespace {

// A stem missing from the table weighs as if its idf were 1. The count must be at least 1 for the
// logarithm, which `count_stems` ensures.
double weight_of(const IdfTable& idf, const std::string& stem, int count) {
    auto found = idf.find(stem);
    return (1.0 + std::log(static_cast<double>(count))) * (found == idf.end() ? 1.0 : found->second);
}

double cosine(const TermCounts& a, const TermCounts& b, const IdfTable& idf) {
    double dot = 0, norm_a = 0, norm_b = 0;
    for (const auto& [stem, count] : a) {
        double w = weight_of(idf, stem, count);
        norm_a += w * w;
        if (auto other = b.find(stem); other != b.end()) dot += w * weight_of(idf, stem, other->second);
    }
    for (const auto& [stem, count] : b) {
        double w = weight_of(idf, stem, count);
        norm_b += w * w;
    }
    // A sentence of stopwords alone has no terms and scores 0 instead of dividing by zero.
    return norm_a > 0 && norm_b > 0 ? dot / std::sqrt(norm_a * norm_b) : 0;
}

std::string clip(const std::string& sentence) {
    if (common::utf16_length(sentence) <= kSummarySentenceLimit) return sentence;
    // One unit is held back for the "…". The cut moves to the last space only if that lies past
    // the middle, so one very long word does not cost most of the sentence.
    std::string_view head = common::utf16_prefix(sentence, kSummarySentenceLimit - 1);
    if (auto space = head.find_last_of(' '); space != std::string_view::npos && space > head.size() / 2) {
        head = head.substr(0, space);
    }
    return common::trim(head) + "…";
}

}  // namespace

std::string summarize(const std::vector<Sentence>& sentences, const IdfTable& idf) {
    if (sentences.empty()) return {};
    std::vector<TermCounts> vectors;
    TermCounts whole;
    for (const auto& sentence : sentences) {
        vectors.push_back(count_stems(content_terms(sentence.text)));
        for (const auto& [stem, count] : vectors.back()) whole[stem] += count;
    }
    std::vector<double> scores;
    for (const auto& vector : vectors) scores.push_back(cosine(vector, whole, idf));
    std::vector<std::size_t> order(sentences.size());
    std::iota(order.begin(), order.end(), 0);
    // Stable, so among equal scores the earlier sentence wins; when all score 0 the first is
    // taken.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return scores[a] > scores[b]; });
    // Three sentences give one, four give two, so the order never grows.
    order.resize(sentences.size() <= 3 ? 1 : 2);
    std::sort(order.begin(), order.end());
    std::string summary;
    for (auto index : order) {
        if (!summary.empty()) summary += ' ';
        summary += clip(sentences[index].text);
    }
    return summary;
}

}  // namespace kov::ai
