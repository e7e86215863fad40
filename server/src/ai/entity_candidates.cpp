#include "ai/entity_candidates.hpp"

#include <algorithm>
#include <unordered_set>

#include "ai/sentences.hpp"
#include "text/utf8.hpp"
#include "text/words.hpp"

namespace kov::ai {
namespace {

struct Reasons {
    const char* book;
    const char* person;
    const char* compoundProject;
    const char* acronym;
    const char* mixedCase;
    const char* latin;
    const char* other;
};

constexpr Reasons kRussian{"Название в кавычках", "Имя из нескольких слов с заглавной буквы",
                           "Название с аббревиатурой или цифрами", "Аббревиатура", "Название со смешанным регистром",
                           "Название латиницей", "Имя собственное внутри предложения"};
constexpr Reasons kEnglish{"Title in quotes", "Several capitalised words in a row", "Name with an acronym or digits",
                           "Acronym", "Mixed-case name", "Latin-script name", "Proper name inside a sentence"};

// Capitalised words English writes for reasons other than names.
const std::unordered_set<std::string_view> kCalendarWords{
    "i", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday", "sunday", "january", "february",
    "march", "april", "june", "july", "august", "september", "october", "november", "december"};

struct Quoted {
    std::size_t outerBegin, outerEnd;  // with the quote marks
    std::string content;
};

// The closing mark of an opening quote mark, or 0.
char32_t closingQuote(char32_t open) {
    switch (open) {
        case 0xAB: return 0xBB;      // « »
        case 0x201C: return 0x201D;  // “ ”
        case 0x201E: return 0x201C;  // „ “
        case '"': return '"';
        default: return 0;
    }
}

std::vector<Quoted> findQuoted(std::string_view text) {
    std::vector<Quoted> found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = pos;
        char32_t c = text::next_code_point(text, pos);
        char32_t close = closingQuote(c);
        if (!close) continue;
        int depth = 1;
        std::size_t scan = pos;
        std::size_t contentEnd = std::string_view::npos;
        while (scan < text.size()) {
            std::size_t at = scan;
            char32_t d = text::next_code_point(text, scan);
            if (d == '\n') break;
            if (d == close && --depth == 0) {
                contentEnd = at;
                break;
            }
            if (d == c && c != close) ++depth;
        }
        if (contentEnd == std::string_view::npos) continue;
        auto content = text::collapse_whitespace(text.substr(pos, contentEnd - pos));
        auto words = text::count_words(content);
        if (words >= 1 && words <= 10 && text::utf16_length(content) <= 100) found.push_back({open, scan, content});
        pos = scan;
    }
    return found;
}

struct WordInfo {
    std::size_t begin, end;
    std::string written, lower, stem;
    bool capitalised = false, acronym = false, mixedCase = false, digit = false, latin = false;
    bool sentenceStart = false;
};

WordInfo describe(std::string_view text, const text::Word& word) {
    WordInfo info{word.begin, word.end, std::string(text.substr(word.begin, word.end - word.begin)), word.lower,
                  text::stem(word.lower)};
    int letters = 0, upper = 0;
    bool first = true, laterUpper = false;
    for (std::size_t pos = 0; pos < info.written.size();) {
        char32_t c = text::next_code_point(info.written, pos);
        if (c >= '0' && c <= '9') info.digit = true;
        bool isUpper = text::to_lower(c) != c;
        bool isLetter = isUpper || (c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x45F) || c >= 0xDF;
        if (isLetter) {
            ++letters;
            if (isUpper) ++upper;
            if (first) {
                info.capitalised = isUpper;
                info.latin = c < 0x250;
            } else if (isUpper) {
                laterUpper = true;
            }
            first = false;
        }
    }
    info.acronym = letters >= 2 && upper == letters;
    info.mixedCase = info.capitalised && laterUpper && !info.acronym;
    return info;
}

std::string stemKey(std::string_view name) {
    std::string key;
    for (const auto& stem : text::stemmed_words(name)) {
        if (!key.empty()) key += ' ';
        key += stem;
    }
    return key;
}

struct Candidate {
    std::string key;
    std::string type;
    std::string reason;
    std::size_t first;
    std::vector<std::pair<std::string, int>> forms;
    bool compound;  // a quoted title or a name of several words
};

void addCandidate(std::vector<Candidate>& out, std::string key, std::string type, std::string reason,
                  std::size_t first, std::string form, bool compound) {
    auto found = std::find_if(out.begin(), out.end(), [&](const Candidate& c) { return c.key == key; });
    if (found == out.end()) {
        out.push_back({std::move(key), std::move(type), std::move(reason), first, {{std::move(form), 1}}, compound});
        return;
    }
    auto existing = std::find_if(found->forms.begin(), found->forms.end(), [&](const auto& f) { return f.first == form; });
    if (existing == found->forms.end()) found->forms.emplace_back(std::move(form), 1);
    else ++existing->second;
}

}  // namespace

std::vector<EntityCandidate> findEntityCandidates(std::string_view text, const std::vector<EntityRef>& existing,
                                                  Language language) {
    const Reasons& reasons = language == Language::russian ? kRussian : kEnglish;
    std::vector<Candidate> candidates;

    auto quoted = findQuoted(text);
    for (const auto& quote : quoted) {
        addCandidate(candidates, "book:" + stemKey(quote.content), "book", reasons.book, quote.outerBegin,
                     quote.content, true);
    }
    auto insideQuote = [&](std::size_t at) {
        return std::any_of(quoted.begin(), quoted.end(),
                           [at](const Quoted& q) { return at >= q.outerBegin && at < q.outerEnd; });
    };

    std::vector<WordInfo> words;
    text::for_each_word(text, [&](const text::Word& word) { words.push_back(describe(text, word)); });
    auto sentences = splitSentences(text);
    std::size_t nextWord = 0;
    for (const auto& sentence : sentences) {
        while (nextWord < words.size() && words[nextWord].begin < sentence.begin) ++nextWord;
        if (nextWord < words.size() && words[nextWord].begin < sentence.end) words[nextWord].sentenceStart = true;
    }
    std::unordered_set<std::string> namesInside;  // stems seen capitalised inside a sentence
    for (const auto& word : words) {
        if (word.capitalised && !word.sentenceStart) namesInside.insert(word.stem);
    }

    auto usable = [&](const WordInfo& word) {
        return word.capitalised && !insideQuote(word.begin) && !kCalendarWords.contains(word.lower);
    };
    auto joined = [&](const WordInfo& a, const WordInfo& b) {
        auto gap = text.substr(a.end, b.begin - a.end);
        return gap == "-" || (!gap.empty() && std::all_of(gap.begin(), gap.end(), [](char c) { return c == ' '; }));
    };
    for (std::size_t i = 0; i < words.size();) {
        if (!usable(words[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < words.size() && usable(words[end]) && joined(words[end - 1], words[end])) ++end;
        std::size_t start = i;
        if (words[start].sentenceStart && !namesInside.contains(words[start].stem)) ++start;
        i = end;
        if (start == end) continue;
        std::string written(text.substr(words[start].begin, words[end - 1].end - words[start].begin));
        std::string key;
        bool technical = false;
        for (std::size_t w = start; w < end; ++w) {
            key += (key.empty() ? "" : " ") + words[w].stem;
            technical = technical || words[w].acronym || words[w].digit;
        }
        const auto& word = words[start];
        if (end - start >= 2) {
            addCandidate(candidates, "name:" + key, technical ? "project" : "person",
                         technical ? reasons.compoundProject : reasons.person, word.begin, written,
                         true);
        } else if (word.acronym) {
            addCandidate(candidates, "name:" + key, "project", reasons.acronym, word.begin, written, false);
        } else if (word.mixedCase) {
            addCandidate(candidates, "name:" + key, "project", reasons.mixedCase, word.begin, written, false);
        } else if (word.latin && language == Language::russian) {
            addCandidate(candidates, "name:" + key, "project", reasons.latin, word.begin, written, false);
        } else {
            addCandidate(candidates, "name:" + key, "other", reasons.other, word.begin, written, false);
        }
    }

    // A single word that belongs to a longer name, or anything the note already has, goes.
    std::unordered_set<std::string> partOfLonger;
    for (const auto& candidate : candidates) {
        if (!candidate.compound) continue;
        for (const auto& stem : text::stemmed_words(candidate.key.substr(candidate.key.find(':') + 1))) {
            partOfLonger.insert(stem);
        }
    }
    std::unordered_set<std::string> known;
    for (const auto& entity : existing) known.insert(stemKey(entity.name));

    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) { return a.first < b.first; });
    std::vector<EntityCandidate> result;
    for (const auto& candidate : candidates) {
        if (result.size() == kMaxEntityCandidates) break;
        auto stems = candidate.key.substr(candidate.key.find(':') + 1);
        if (known.contains(stems)) continue;
        if (!candidate.compound && partOfLonger.contains(stems)) continue;
        auto best = std::max_element(candidate.forms.begin(), candidate.forms.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        result.push_back({best->first, candidate.type, candidate.reason});
    }
    return result;
}

}  // namespace kov::ai
