/*
 * Reduces the word lists once to two sets of stems, then stems each word of a text, looks it up
 * and counts the hits per side. A single flag carries a negation from one word to the next and
 * flips that word's side. measure_tone yields the raw counts; classify_tone turns them into a
 * verdict by their ratio.
 */
#include "ai/tone.hpp"

#include <string>
#include <unordered_set>

#include "text/words.hpp"

namespace kov::ai {
namespace {

const char* const kPositive[] = {
    // Russian
    "радость", "рад", "радостно", "счастье", "счастлив", "счастливый", "хорошо", "хороший", "отлично", "отличный",
    "прекрасно", "прекрасный", "замечательно", "замечательный", "люблю", "любовь", "нравится", "спокойно",
    "спокойствие", "уютно", "уют", "светло", "светлый", "вдохновение", "вдохновляет", "успех", "удача", "удачно",
    "получилось", "гордость", "горжусь", "благодарность", "благодарна", "благодарен", "весело", "веселье", "интересно",
    "восторг", "восхитительно", "лёгкость", "энергия", "отдохнула", "отдохнул", "улыбка", "смех", "красиво", "красота",
    "приятно", "мечта", "надежда", "победа", "свобода", "поддержка", "ясность", "бодрость", "идеально", "чудесно",
    // English
    "happy", "happiness", "joy", "glad", "good", "great", "excellent", "wonderful", "love", "enjoy", "calm", "peaceful",
    "cozy", "bright", "inspired", "inspiration", "success", "proud", "grateful", "thankful", "fun", "interesting",
    "excited", "delight", "energy", "rested", "smile", "laugh", "beautiful", "pleasant", "hope", "win", "freedom",
    "support", "relaxed", "perfect", "amazing", "awesome"};

const char* const kNegative[] = {
    // Russian
    "грусть", "грустно", "печаль", "печально", "тоска", "тревога", "тревожно", "страх", "страшно", "боюсь", "злость",
    "злюсь", "раздражение", "раздражает", "устала", "устал", "усталость", "плохо", "плохой", "ужасно", "ужасный",
    "тяжело", "тяжёлый", "больно", "боль", "болезнь", "стресс", "одиноко", "одиночество", "обида", "обидно",
    "разочарование", "провал", "неудача", "скучно", "скука", "слёзы", "плакала", "плакал", "паника", "напряжение",
    "выгорание", "апатия", "беспокойство", "волнуюсь", "бесит", "пустота", "вина", "стыд", "отчаяние", "сложно",
    // English
    "sad", "sadness", "unhappy", "anxious", "anxiety", "worry", "worried", "fear", "afraid", "scared", "angry", "anger",
    "annoyed", "irritated", "tired", "exhausted", "bad", "awful", "terrible", "hard", "painful", "pain", "sick",
    "stress", "stressed", "lonely", "loneliness", "hurt", "disappointed", "disappointment", "failure", "failed",
    "bored", "boring", "tears", "cry", "cried", "panic", "tension", "burnout", "apathy", "guilt", "shame", "empty",
    "despair"};

// Compared with the whole lower-cased word, not its stem, so another form of a negation has to be
// listed here itself.
const std::unordered_set<std::string_view> kNegations{"не", "нет", "ни", "никогда", "not", "no", "never", "t"};

// List entries go through the same text::stem as the measured text, so inflected forms can meet;
// entries that share a stem collapse into one.
std::unordered_set<std::string> stems(const char* const* words, std::size_t count) {
    std::unordered_set<std::string> out;
    for (std::size_t i = 0; i < count; ++i) {
        for (const auto& word : text::words(words[i])) out.insert(text::stem(word));
    }
    return out;
}

}  // namespace

Tone measure_tone(std::string_view text) {
    // Built on the first call and kept; the initialisation of local statics is thread-safe.
    static const auto positive = stems(kPositive, std::size(kPositive));
    static const auto negative = stems(kNegative, std::size(kNegative));
    Tone tone;
    bool negated = false;
    text::for_each_word(text, [&](const text::Word& word) {
        auto stem = text::stem(word.lower);
        // Positive is looked up first, so a stem present in both sets counts as positive.
        int side = positive.contains(stem) ? 1 : negative.contains(stem) ? -1 : 0;
        if (negated) side = -side;
        if (side > 0) ++tone.positive;
        if (side < 0) ++tone.negative;
        // Set anew after each word, so a negation reaches just the next one: "not happy" counts as
        // negative, but in "not very happy" the word "very" clears the flag.
        negated = kNegations.contains(word.lower);
    });
    return tone;
}

ToneKind classify_tone(const Tone& tone) {
    // Must come first: with both counts zero the next test, 0 >= 0, would say positive.
    if (tone.positive == 0 && tone.negative == 0) return ToneKind::neutral;
    // 3 to 1 is positive (3 >= 2) and 1 to 2 negative (2 >= 2); 3 to 2 fails both tests (3 < 4, 2
    // < 6) and is mixed.
    if (tone.positive >= 2 * tone.negative) return ToneKind::positive;
    if (tone.negative >= 2 * tone.positive) return ToneKind::negative;
    return ToneKind::mixed;
}

}  // namespace kov::ai
