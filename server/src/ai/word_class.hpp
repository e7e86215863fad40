#pragma once
// A rough part of speech of a lower-cased word, read from its ending: enough to
// keep verbs, adverbs and adjectives out of a note's themes and to build
// questions only around things (nouns). Latin words count as nouns.
#include <string_view>

namespace kov::ai {

enum class WordClass { noun, verb, infinitive, adjective, adverb };

// The class the ending of `lower_word` (lower-cased, ё as е) suggests.
WordClass word_class(std::string_view lower_word);

// True for endings of the oblique cases and the plural (e.g. "-ой", "-ами",
// "-ы"), which a noun in its dictionary-like shape does not have.
bool has_oblique_ending(std::string_view lower_word);

}  // namespace kov::ai
