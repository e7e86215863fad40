/*
 * Picks ready-made questions in the note's language and puts its noun themes into them. The themes
 * arrive ranked, so the first noun is the main theme and the first two are linked. The mood, or
 * its absence, chooses the last question, and each step has a wording for a note without nouns.
 */
#include "ai/reflection_questions.hpp"

namespace kov::ai {
namespace {

// Both tables below fill these fields by position, so a new or moved field must change in both of
// them at the same place.
struct Phrases {
    const char* theme;    // %1 the main theme
    const char* link;     // %1 and %2 the first two themes
    const char* general;  // no themes
    const char* low;      // a low mood; %1 the main theme
    // Also asked for a low mood when there is no theme to name.
    const char* middle;
    const char* high;
    const char* no_mood;  // %1 the main theme
    const char* no_mood_general;
};

constexpr Phrases kRussian{
    "Что для вас сейчас главное в теме «%1»?",
    "Какая связь между «%1» и «%2» в вашей жизни сейчас?",
    "Что из написанного хочется обдумать подробнее?",
    "Что в теме «%1» забирает больше всего сил и что могло бы немного поддержать вас?",
    "Что сделало бы этот день чуть лучше?",
    "Что помогло вам чувствовать себя так хорошо и как сохранить это состояние?",
    "Какой следующий маленький шаг вы могли бы сделать в теме «%1»?",
    "Что вы чувствуете, перечитывая эту заметку?",
};

constexpr Phrases kEnglish{
    "What matters most to you about “%1” right now?",
    "How are “%1” and “%2” connected in your life at the moment?",
    "What in this note would you like to think through further?",
    "What about “%1” takes the most energy, and what could support you a little?",
    "What would make this day a little better?",
    "What helped you feel this good, and how could you keep it?",
    "What small next step could you take with “%1”?",
    "How do you feel reading this note again?",
};

// Replaces the first %1 and the first %2 with the first two keywords. A marker without a keyword
// stays in the text, so callers check how many keywords there are before choosing a pattern.
std::string fill(std::string pattern, const std::vector<std::string>& keywords) {
    for (std::size_t i = 0; i < 2; ++i) {
        std::string marker = i == 0 ? "%1" : "%2";
        if (auto at = pattern.find(marker); at != std::string::npos && i < keywords.size()) {
            pattern.replace(at, 2, keywords[i]);
        }
    }
    return pattern;
}

}  // namespace

std::vector<std::string> reflection_questions(const std::vector<Theme>& themes, const std::optional<MoodMark>& mood,
                                              Language language) {
    const Phrases& phrases = language == Language::russian ? kRussian : kEnglish;
    std::vector<std::string> keywords;
    for (const auto& theme : themes) {
        if (theme.noun) keywords.push_back(theme.text);
    }
    std::vector<std::string> questions;
    questions.push_back(keywords.empty() ? phrases.general : fill(phrases.theme, keywords));
    if (keywords.size() >= 2) questions.push_back(fill(phrases.link, keywords));
    if (mood) {
        // The value is rounded to the nearest of five levels: 37 is closer to 25 and gives level
        // 1, a low mood, while 38 is closer to 50 and gives level 2, the middle one.
        int level = nearest_mood_level(mood->value);
        if (level <= 1) {
            questions.push_back(keywords.empty() ? phrases.middle : fill(phrases.low, keywords));
        } else {
            questions.push_back(level == 2 ? phrases.middle : phrases.high);
        }
    } else {
        questions.push_back(keywords.empty() ? phrases.no_mood_general : fill(phrases.no_mood, keywords));
    }
    // At most three questions are added above, so this cuts nothing while the limit is 3. With a
    // lower limit the mood question, being last, would go first.
    if (questions.size() > kMaxQuestions) questions.resize(kMaxQuestions);
    return questions;
}

}  // namespace kov::ai
