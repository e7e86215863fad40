#pragma once
// The emotional tone of a text from small Russian and English lists of
// positive and negative words, matched by Snowball stem; a word right after a
// negation ("не", "not", "never", ...) counts for the other side.
#include <string_view>

namespace kov::ai {

struct Tone {
    int positive = 0;
    int negative = 0;
};

Tone measure_tone(std::string_view text);

enum class ToneKind { neutral, positive, negative, mixed };
// neutral without tone words; positive or negative when one side has at least
// twice the other; mixed otherwise.
ToneKind classify_tone(const Tone& tone);

}  // namespace kov::ai
