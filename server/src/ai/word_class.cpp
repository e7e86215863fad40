/*
 * Guesses a word's part of speech by testing lists of Russian endings in a fixed order, where the
 * first match decides and noun is what remains. Nouns that merely look like verbs are held back by
 * lists of their own and fall through to the later tests. Endings are compared as UTF-8 bytes but
 * lengths as letters, and the lists hold only lower-case forms.
 */
#include "ai/word_class.hpp"

#include <unordered_set>

#include "common/utf8.hpp"

namespace kov::ai {
namespace {

bool ends_with_any(std::string_view word, std::initializer_list<std::string_view> endings) {
    for (auto ending : endings) {
        if (word.ends_with(ending)) return true;
    }
    return false;
}

bool is_cyrillic(std::string_view word) {
    std::size_t pos = 0;
    char32_t first = common::next_code_point(word, pos);
    return first >= 0x400 && first <= 0x4FF;
}

// Nouns whose ending looks like an infinitive's ("радость", "путь", "память").
bool is_noun_ending_in_ть(std::string_view word) {
    // The views point at string literals, which live as long as the program, so the set needs no
    // copies. "кровать" ends in "ать" and would count as an infinitive if it were not listed.
    static const std::unordered_set<std::string_view> nouns{
        "путь",  "суть", "ртуть",     "мать",  "тетрадь", "кровать", "печать",  "память", "сеть",
        "треть", "нить", "благодать", "прыть", "плеть",   "знать",   "пятьсот", "власть", "ведомость"};
    return nouns.contains(word) || ends_with_any(word, {"ость", "есть", "сть", "рть"});
}

// Nouns (and their case forms) whose ending looks like a verb's past tense:
// "канал", "журнала", "материалы", "раздел".
bool is_noun_like_past_tense(std::string_view word) {
    return ends_with_any(word, {"нал", "иал", "зал", "нала", "иала", "зала", "налы", "дел", "дела", "пел", "зел", "рел",
                                "отел", "стул", "караул"});
}

}  // namespace

WordClass word_class(std::string_view word) {
    if (!is_cyrillic(word)) return WordClass::noun;
    // A Cyrillic letter is one UTF-16 unit but two bytes in UTF-8: "дом" gives 3 here, where
    // size() would give 6, and so stays a noun by the next test.
    auto letters = common::utf16_length(word);
    if (letters < 4) return WordClass::noun;
    // Reflexive verbs and participles: "встречались", "улыбнулся", "учусь".
    if (ends_with_any(word, {"ться", "тся", "лся", "лась", "лось", "лись", "юсь", "усь", "вшись"})) {
        return word.ends_with("ться") ? WordClass::infinitive : WordClass::verb;
    }
    if (ends_with_any(word, {"ать", "ять", "еть", "ить", "уть", "ыть", "оть"}) && !is_noun_ending_in_ть(word)) {
        return WordClass::infinitive;
    }
    // The past tense: "заняла", "думал", "пошли".
    if (letters >= 5 && !is_noun_like_past_tense(word) &&
        ends_with_any(word, {"ал",  "ял",  "ел",  "ил",  "ыл",  "ул",  "ала", "яла", "ела", "ила", "ула", "ыла",
                             "али", "яли", "ели", "или", "ули", "ыли", "ало", "яло", "ело", "ило", "уло", "ыло"})) {
        // "сила" and "мыло" end like past tenses too, but the minimum of five letters leaves them
        // nouns.
        return WordClass::verb;
    }
    // The present tense of the second person, which a note addressed to oneself uses.
    if (ends_with_any(word, {"ешь", "ишь", "ете", "ите", "ется", "ются", "ятся", "ится"})) return WordClass::verb;
    // Adverbs made from adjectives: "спокойно", "радостно", "отлично".
    if (letters >= 5 && ends_with_any(word, {"йно", "тно", "сно", "чно", "нно", "ьно", "жно", "вно", "шно", "ско"})) {
        return WordClass::adverb;
    }
    if (ends_with_any(word, {"ый",  "ая",  "яя",  "ое",   "ые",   "ого",  "ых",   "ым",   "ыми",
                             "ими", "ую",  "юю",  "ская", "ский", "цкий", "жий",  "чий",  "ший",
                             "щий", "кий", "гий", "хий",  "ной",  "ской", "ному", "ного", "ними"})) {
        return WordClass::adjective;
    }
    if (letters >= 5 && ends_with_any(word, {"ее", "ие"}) &&
        !ends_with_any(word, {"ние", "тие", "вие", "дие", "жие", "лие", "чие", "сие", "рие"})) {
        // "хорошие" gets here, while "здание" ends in "ние" and stays a noun.
        return WordClass::adjective;
    }
    return WordClass::noun;
}

bool has_oblique_ending(std::string_view word) {
    // Short words and words that do not start with a Cyrillic letter give false whatever their
    // ending: "дом" is false here, "книги" goes on and is true.
    if (!is_cyrillic(word) || common::utf16_length(word) < 4) return false;
    return ends_with_any(word, {"ой", "ей", "ом", "ем", "ам", "ям", "ах", "ях", "ою", "ею", "ами", "ями", "ов", "ев",
                                "у", "ю", "ии", "ы", "и"});
}

}  // namespace kov::ai
