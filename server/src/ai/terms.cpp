/*
 * Reduces text to the stemmed content words that the weights, the themes and the similarity index
 * are built on, and decides which language a note is answered in. Each word is filtered in its
 * lower-cased form, then stemmed and kept with its byte range in the source. Indexed notes and the
 * note being analysed pass through the same filter, which is what makes their stems comparable, so
 * a change to the filter or the word list affects both sides.
 */
#include "ai/terms.hpp"

#include <unordered_set>

#include "common/utf8.hpp"
#include "text/words.hpp"

namespace kov::ai {
namespace {

// The set is built once, on the first call, and its views point at string literals, which live as
// long as the program. Lookup is exact and comes before stemming, so each inflected form needs its
// own entry: "неделя", "недели" and "неделю" are listed, while "неделей" is not and counts as a
// content word. New entries must be in lower case.
const std::unordered_set<std::string_view>& stopwords() {
    static const std::unordered_set<std::string_view> words{
        // Russian
        "а", "без", "более", "бы", "был", "была", "были", "было", "быть", "в", "вам", "вас", "весь", "во", "вот", "все",
        "всего", "всех", "вы", "где", "да", "даже", "для", "до", "его", "ее", "если", "есть", "еще", "же", "за",
        "здесь", "и", "из", "или", "им", "их", "к", "как", "какой", "когда", "кто", "ли", "либо", "мне", "меня", "мой",
        "моя", "мы", "на", "над", "надо", "наш", "не", "него", "нее", "нет", "ни", "них", "но", "ну", "о", "об",
        "однако", "он", "она", "они", "оно", "от", "очень", "по", "под", "после", "потом", "потому", "при", "про", "с",
        "сам", "себе", "себя", "со", "так", "также", "такой", "там", "тебя", "тем", "то", "того", "тоже", "той",
        "только", "том", "ты", "у", "уже", "хотя", "чего", "чей", "чем", "что", "чтобы", "чуть", "эта", "эти", "это",
        "этого", "этой", "этом", "этот", "я", "мои", "мое", "свой", "своя", "свои", "ему", "ей", "нам", "нас", "вами",
        "ними", "ним", "ней", "тут", "этих", "тех", "эту", "ту", "тот", "те", "та", "какая", "какие", "какое",
        "который", "которая", "которые", "которое", "чтоб", "ведь", "вдруг", "лишь", "можно", "нужно", "будет", "буду",
        "будем", "раз", "уж", "разве", "ничего", "нибудь", "между", "через", "перед", "всегда", "иногда", "моих",
        "моим",
        // Russian numerals and words of time, which say nothing of a topic
        "один", "одна", "одно", "два", "две", "три", "четыре", "пять", "шесть", "семь", "восемь", "девять", "десять",
        "двадцать", "тридцать", "сорок", "пятьдесят", "сто", "тысяча", "первый", "второй", "третий", "четвертый",
        "пятый", "шестой", "день", "дня", "дней", "сегодня", "вчера", "завтра", "сейчас", "теперь", "час", "часа",
        "часов", "часу", "минута", "минуты", "минут", "минуту", "неделя", "недели", "неделю", "месяц", "месяца", "год",
        "года", "лет", "раза", "утром", "вечером", "днем", "ночью", "время", "времени", "полчаса",
        // Adverbs, particles and pronouns that carry no topic
        "опять", "снова", "почти", "совсем", "просто", "наверное", "конечно", "вообще", "тогда", "сразу", "долго",
        "быстро", "много", "мало", "немного", "слишком", "вместе", "никогда", "часто", "редко", "давно", "недавно",
        "рано", "поздно", "затем", "пока", "зачем", "почему", "сколько", "столько", "нельзя", "хорошо", "плохо", "вся",
        "всю", "всем", "всему", "всеми", "каждый", "каждая", "каждое", "каждую", "каждого", "другой", "другая",
        "другие", "другого", "свою", "своей", "своего", "своим", "моей", "моего", "моему", "мою", "твой", "твоя",
        "кажется", "правда", "именно", "вроде", "будто", "словно", "около", "вокруг", "кто-то", "что-то", "где-то",
        "как-то", "когда-то", "куда", "туда", "сюда", "оттуда", "отсюда", "нечто", "никто", "весьма", "вполне",
        "действительно", "особенно", "совершенно", "абсолютно", "наконец", "впрочем",
        // English
        "a", "about", "after", "again", "all", "am", "an", "and", "any", "are", "as", "at", "be", "because", "been",
        "before", "being", "but", "by", "can", "could", "did", "do", "does", "doing", "down", "for", "from", "had",
        "has", "have", "having", "he", "her", "here", "hers", "him", "his", "how", "i", "if", "in", "into", "is", "it",
        "its", "just", "me", "more", "most", "my", "no", "nor", "not", "now", "of", "off", "on", "once", "only", "or",
        "other", "our", "out", "over", "own", "same", "she", "should", "so", "some", "such", "than", "that", "the",
        "their", "them", "then", "there", "these", "they", "this", "those", "through", "to", "too", "under", "until",
        "up", "very", "was", "we", "were", "what", "when", "where", "which", "while", "who", "whom", "why", "will",
        "with", "would", "you", "your", "yours", "also", "s", "t", "don", "doesn", "didn", "isn", "wasn", "im", "ive",
        "let", "get", "got", "us",
        // English numerals and words of time
        "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten", "twenty", "thirty", "forty",
        "fifty", "hundred", "thousand", "first", "second", "third", "fourth", "fifth", "day", "days", "today",
        "yesterday", "tomorrow"};
    return words;
}

// Accepts ASCII digits alone: "2024" is a number and is dropped, while "3d" is not and stays. An
// empty word also passes as a number.
bool is_number(std::string_view word) {
    for (char c : word) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

}  // namespace

// Expects a word already in lower case; "The" would not be found.
bool is_stopword(std::string_view lower_word) { return stopwords().contains(lower_word); }

// Terms keep the order of the text and repeat as often as the word does, since both the counts and
// the minimum length for themes depend on repeats. The byte ranges refer to `text`, so whoever
// cuts out the written form must use that same string.
std::vector<Term> content_terms(std::string_view text) {
    std::vector<Term> terms;
    text::for_each_word(text, [&](const text::Word& word) {
        if (is_number(word.lower) || is_stopword(word.lower)) return;
        // Length is measured in UTF-16 units because a single Cyrillic letter takes two bytes in
        // UTF-8 and would pass a test on the byte size.
        if (common::utf16_length(word.lower) < 2) return;
        // The lower-cased word is kept beside its stem because themes are shown as real word
        // forms, and the stem alone could not give them back.
        terms.push_back({text::stem(word.lower), word.lower, word.begin, word.end});
    });
    return terms;
}

// Forms that share a stem add up under one key, so the counts sum to the number of terms.
TermCounts count_stems(const std::vector<Term>& terms) {
    TermCounts counts;
    for (const auto& term : terms) ++counts[term.stem];
    return counts;
}

// Compares the number of letters, not words: "Купил iPhone" has 5 Cyrillic letters against 6 Latin
// ones and is taken as English. Digits, punctuation and accented Latin letters count for neither
// side.
Language detect_language(std::string_view text) {
    std::size_t cyrillic = 0, latin = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        // This call moves `pos` past the character it reads; the loop has no other step.
        char32_t cp = common::next_code_point(text, pos);
        // The range is the basic Cyrillic block of Unicode, which includes ё and Ё.
        if (cp >= 0x400 && cp <= 0x4FF)
            ++cyrillic;
        else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z'))
            ++latin;
    }
    // A tie goes to Russian, and so does a text with no letters at all, such as an empty one.
    return latin > cyrillic ? Language::english : Language::russian;
}

}  // namespace kov::ai
