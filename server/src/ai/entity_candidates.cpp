/*
 * Proposes entities for a note from typography alone, without a dictionary of names. Quoted titles
 * are collected first, and their spans are then closed to the search for names, so a title's words
 * are not proposed a second time. The remaining capitalised words are grouped into runs and
 * classified by shape. Both kinds go into one candidate list keyed by stems, which merges
 * inflected forms. A last pass drops parts of longer names and entities already known, then
 * returns the survivors in text order.
 */
#include "ai/entity_candidates.hpp"

#include <algorithm>
#include <unordered_set>

#include "ai/sentences.hpp"
#include "common/utf8.hpp"
#include "common/word_count.hpp"
#include "text/words.hpp"

namespace kov::ai {
namespace {

// One set of explanations per language. The constants below fill it by position, so a new field
// must be added at the same place in both.
struct Reasons {
    const char* book;
    const char* person;
    const char* compound_project;
    const char* acronym;
    const char* mixed_case;
    const char* latin;
    const char* other;
};

constexpr Reasons kRussian{"Название в кавычках",
                           "Имя из нескольких слов с заглавной буквы",
                           "Название с аббревиатурой или цифрами",
                           "Аббревиатура",
                           "Название со смешанным регистром",
                           "Название латиницей",
                           "Имя собственное внутри предложения"};
constexpr Reasons kEnglish{"Title in quotes",
                           "Several capitalised words in a row",
                           "Name with an acronym or digits",
                           "Acronym",
                           "Mixed-case name",
                           "Latin-script name",
                           "Proper name inside a sentence"};

// Capitalised words English writes for reasons other than names.
const std::unordered_set<std::string_view> kCalendarWords{
    "i",     "monday", "tuesday", "wednesday", "thursday", "friday",    "saturday", "sunday",   "january", "february",
    "march", "april",  "june",    "july",      "august",   "september", "october",  "november", "december"};

// Offsets are bytes in the note, with outer_end just past the closing mark. The content has its
// whitespace collapsed, so it may differ from the text between the offsets.
struct Quoted {
    std::size_t outer_begin, outer_end;  // with the quote marks
    std::string content;
};

// The closing mark of an opening quote mark, or 0.
char32_t closing_quote(char32_t open) {
    switch (open) {
        case 0xAB: return 0xBB;      // « »
        case 0x201C: return 0x201D;  // “ ”
        case 0x201E: return 0x201C;  // „ “
        case '"': return '"';
        default: return 0;
    }
}

// Scans for an opening mark, then for the mark that closes it at the same depth, and returns the
// accepted spans in text order without overlaps.
std::vector<Quoted> find_quoted(std::string_view text) {
    std::vector<Quoted> found;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t open = pos;
        char32_t c = common::next_code_point(text, pos);
        char32_t close = closing_quote(c);
        if (!close) continue;
        // Counts nested pairs of the same marks: in «a «b» c» the depth goes 1, 2, 1, 0, so the
        // outer title is taken whole. Straight quotes open and close with the same character, so
        // they cannot nest and the next one closes.
        int depth = 1;
        std::size_t scan = pos;
        std::size_t content_end = std::string_view::npos;
        while (scan < text.size()) {
            std::size_t at = scan;
            char32_t d = common::next_code_point(text, scan);
            // A quotation may not cross a line break, so a stray opening mark cannot swallow the
            // following paragraphs.
            if (d == '\n') break;
            if (d == close && --depth == 0) {
                content_end = at;
                break;
            }
            if (d == c && c != close) ++depth;
        }
        // With no closing mark, pos still stands just after the opening one, so the search goes on
        // inside the text that was just scanned.
        if (content_end == std::string_view::npos) continue;
        auto content = common::collapse_whitespace(text.substr(pos, content_end - pos));
        // One to ten words, at least one of them with a letter or digit.
        auto words = common::count_words(content);
        if (words >= 1 && words <= 10 && !text::words(content).empty() && common::utf16_length(content) <= 100) {
            found.push_back({open, scan, content});
        }
        // Continues after the closing mark even when the content was rejected, so quotes nested in
        // an overlong quotation are not tried on their own.
        pos = scan;
    }
    return found;
}

// A word of the note with the typographic traits that decide its type. Only sentence_start depends
// on the surroundings and is filled in later by the caller.
struct WordInfo {
    std::size_t begin, end;
    std::string written, lower, stem;
    bool capitalised = false, acronym = false, mixed_case = false, digit = false, latin = false;
    bool sentence_start = false;
};

// Derives the traits from the letters of the written form. "NASA" is an acronym, "GitHub" is mixed
// case, and "iPhone" is neither capitalised nor mixed case because its first letter is small.
WordInfo describe(std::string_view text, const text::Word& word) {
    WordInfo info{word.begin, word.end, std::string(text.substr(word.begin, word.end - word.begin)), word.lower,
                  text::stem(word.lower)};
    int letters = 0, upper = 0;
    bool first = true, later_upper = false;
    for (std::size_t pos = 0; pos < info.written.size();) {
        char32_t c = common::next_code_point(info.written, pos);
        if (c >= '0' && c <= '9') info.digit = true;
        // A character counts as upper case when lower-casing changes it, which covers Cyrillic and
        // accented letters without a table.
        bool is_upper = common::to_lower(c) != c;
        bool is_letter = is_upper || (c >= 'a' && c <= 'z') || (c >= 0x430 && c <= 0x45F) || c >= 0xDF;
        if (is_letter) {
            ++letters;
            if (is_upper) ++upper;
            // The first letter, not the first character, decides capitalisation and script, so
            // "3D" counts as capitalised and also has a digit.
            if (first) {
                info.capitalised = is_upper;
                info.latin = c < 0x250;
            } else if (is_upper) {
                later_upper = true;
            }
            first = false;
        }
    }
    // One capital letter alone is not an acronym; otherwise "I" or a one-letter initial would
    // become a project.
    info.acronym = letters >= 2 && upper == letters;
    info.mixed_case = info.capitalised && later_upper && !info.acronym;
    return info;
}

// Gives names a comparable form: their stems joined by single spaces. Keys built from runs of
// words below use the same layout, which lets them be compared with existing entities.
std::string stem_key(std::string_view name) {
    std::string key;
    for (const auto& stem : text::stemmed_words(name)) {
        if (!key.empty()) key += ' ';
        key += stem;
    }
    return key;
}

// A proposed entity with its sightings merged. The key is "book:" or "name:" followed by the
// stems, so a title and a name with equal stems remain separate until the final filtering. The
// first offset decides the order of the result.
struct Candidate {
    std::string key;
    std::string type;
    std::string reason;
    std::size_t first;
    std::vector<std::pair<std::string, int>> forms;
    bool compound;  // a quoted title or a name of several words
};

// Type, reason, offset and the compound flag come from the first sighting; later ones with the
// same key only add to the counts of the written forms. Forms stay in order of appearance, which
// settles ties when one is chosen.
void add_candidate(std::vector<Candidate>& out, std::string key, std::string type, std::string reason,
                   std::size_t first, std::string form, bool compound) {
    auto found = std::find_if(out.begin(), out.end(), [&](const Candidate& c) { return c.key == key; });
    if (found == out.end()) {
        out.push_back({std::move(key), std::move(type), std::move(reason), first, {{std::move(form), 1}}, compound});
        return;
    }
    auto existing =
        std::find_if(found->forms.begin(), found->forms.end(), [&](const auto& f) { return f.first == form; });
    if (existing == found->forms.end())
        found->forms.emplace_back(std::move(form), 1);
    else
        ++existing->second;
}

}  // namespace

std::vector<EntityCandidate> find_entity_candidates(std::string_view text, const std::vector<EntityRef>& existing,
                                                    Language language) {
    const Reasons& reasons = language == Language::russian ? kRussian : kEnglish;
    std::vector<Candidate> candidates;

    auto quoted = find_quoted(text);
    for (const auto& quote : quoted) {
        add_candidate(candidates, "book:" + stem_key(quote.content), "book", reasons.book, quote.outer_begin,
                      quote.content, true);
    }
    auto inside_quote = [&](std::size_t at) {
        return std::any_of(quoted.begin(), quoted.end(),
                           [at](const Quoted& q) { return at >= q.outer_begin && at < q.outer_end; });
    };

    std::vector<WordInfo> words;
    text::for_each_word(text, [&](const text::Word& word) { words.push_back(describe(text, word)); });
    // Marks the first word of each sentence. One index runs through all sentences, which relies on
    // words and sentences both being in text order.
    auto sentences = split_sentences(text);
    std::size_t next_word = 0;
    for (const auto& sentence : sentences) {
        while (next_word < words.size() && words[next_word].begin < sentence.begin) ++next_word;
        if (next_word < words.size() && words[next_word].begin < sentence.end) words[next_word].sentence_start = true;
    }
    // A capital at the start of a sentence proves nothing, so this set collects the better
    // evidence. It must be complete before the runs are formed, because the proof may come later
    // in the note than the sentence start it supports.
    std::unordered_set<std::string> names_inside;  // stems seen capitalised inside a sentence
    for (const auto& word : words) {
        if (word.capitalised && !word.sentence_start) names_inside.insert(word.stem);
    }

    auto usable = [&](const WordInfo& word) {
        return word.capitalised && !inside_quote(word.begin) && !kCalendarWords.contains(word.lower);
    };
    // Two words belong to one run only across a single hyphen or plain spaces. A comma, a full
    // stop or a line break between them ends the run.
    auto joined = [&](const WordInfo& a, const WordInfo& b) {
        auto gap = text.substr(a.end, b.begin - a.end);
        return gap == "-" || (!gap.empty() && std::all_of(gap.begin(), gap.end(), [](char c) { return c == ' '; }));
    };
    // Takes the longest run of usable words starting at i, trims it, and records it as one
    // candidate.
    for (std::size_t i = 0; i < words.size();) {
        if (!usable(words[i])) {
            ++i;
            continue;
        }
        std::size_t end = i + 1;
        while (end < words.size() && usable(words[end]) && joined(words[end - 1], words[end])) ++end;
        std::size_t start = i;
        // In "Yesterday Anna Smith called" the run starts with "Yesterday"; unless that stem is
        // also capitalised inside a sentence, it is cut off and "Anna Smith" remains.
        if (words[start].sentence_start && !names_inside.contains(words[start].stem)) ++start;
        // Moves on before the check for an empty run; otherwise a lone sentence opener would be
        // examined forever.
        i = end;
        if (start == end) continue;
        std::string written(text.substr(words[start].begin, words[end - 1].end - words[start].begin));
        std::string key;
        bool technical = false;
        for (std::size_t w = start; w < end; ++w) {
            // The key joins stems with single spaces whatever stood between the words, so a hyphen
            // or extra spaces do not create a second candidate.
            key += (key.empty() ? "" : " ") + words[w].stem;
            technical = technical || words[w].acronym || words[w].digit;
        }
        const auto& word = words[start];
        // The order of the tests sets the reason: an acronym in a Russian note is reported as an
        // acronym, though it may be Latin too. Digits matter only for names of several words.
        if (end - start >= 2) {
            add_candidate(candidates, "name:" + key, technical ? "project" : "person",
                          technical ? reasons.compound_project : reasons.person, word.begin, written, true);
        } else if (word.acronym) {
            add_candidate(candidates, "name:" + key, "project", reasons.acronym, word.begin, written, false);
        } else if (word.mixed_case) {
            add_candidate(candidates, "name:" + key, "project", reasons.mixed_case, word.begin, written, false);
        } else if (word.latin && language == Language::russian) {
            add_candidate(candidates, "name:" + key, "project", reasons.latin, word.begin, written, false);
        } else {
            add_candidate(candidates, "name:" + key, "other", reasons.other, word.begin, written, false);
        }
    }

    // A single word that belongs to a longer name, or anything the note already has, goes.
    std::unordered_set<std::string> part_of_longer;
    // Quoted titles count as compound even with one word, so a title also displaces the same name
    // written without quotes.
    for (const auto& candidate : candidates) {
        if (!candidate.compound) continue;
        for (const auto& stem : text::stemmed_words(candidate.key.substr(candidate.key.find(':') + 1))) {
            part_of_longer.insert(stem);
        }
    }
    std::unordered_set<std::string> known;
    for (const auto& entity : existing) known.insert(stem_key(entity.name));

    // Titles were added before names, so the list is not yet in text order. Offsets cannot tie,
    // because names inside quotes were never added.
    std::sort(candidates.begin(), candidates.end(),
              [](const Candidate& a, const Candidate& b) { return a.first < b.first; });
    std::vector<EntityCandidate> result;
    for (const auto& candidate : candidates) {
        // Checked against accepted results, so dropped candidates do not use up places.
        if (result.size() == kMaxEntityCandidates) break;
        auto stems = candidate.key.substr(candidate.key.find(':') + 1);
        // The prefix is removed before comparing, so a known entity hides both a title and a name
        // with its stems, whatever type it has.
        if (known.contains(stems)) continue;
        if (!candidate.compound && part_of_longer.contains(stems)) continue;
        // max_element returns the first of equal counts, so on a tie the form seen earliest is
        // shown.
        auto best = std::max_element(candidate.forms.begin(), candidate.forms.end(),
                                     [](const auto& a, const auto& b) { return a.second < b.second; });
        result.push_back({best->first, candidate.type, candidate.reason});
    }
    return result;
}

}  // namespace kov::ai
