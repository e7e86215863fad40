/*
 * Chooses one ready-made sentence that compares the mood a user marked with the tone of the text.
 * The tone selects a column, the mood value is reduced to a level and then to a row, and the
 * language selects the table. The level's title is then put into the sentence. Only the numeric
 * value of the mood is used here, not its stored label.
 */
#include "ai/mood_insight.hpp"

#include <array>

namespace kov::ai {
namespace {

// Rows: no mood, a low mood (Тяжело, Неровно), the middle (Ровно), a high mood
// (Светло, На подъёме). Columns: neutral, positive, negative, mixed tone. `%s`
// stands for the level's title.
using Table = std::array<std::array<const char*, 4>, 4>;

// Texts in rows 1 to 3 must contain the placeholder once, and row 0 must not, since it is returned
// as it stands.
constexpr Table kRussian{{
    {"Настроение не отмечено, а тон текста ровный.",
     "Настроение не отмечено, но текст звучит светло: тёплых слов в нём больше, чем тяжёлых.",
     "Настроение не отмечено, а в тексте заметно напряжение — возможно, стоит отметить, как вы себя чувствуете.",
     "Настроение не отмечено; в тексте есть и светлые, и тяжёлые ноты."},
    {"Вы отметили «%s», а текст звучит сдержанно.",
     "Вы отметили «%s», но в тексте есть светлые моменты — на них можно опереться.",
     "Отметка «%s» совпадает с тоном текста: день дался непросто, берегите себя.",
     "Вы отметили «%s»; в тексте рядом с тяжёлым есть и светлое."},
    {"Отметка «%s» совпадает со спокойным тоном текста.", "Вы отметили «%s», а текст звучит теплее отметки.",
     "Вы отметили «%s», хотя в тексте слышно напряжение.",
     "Вы отметили «%s»: в тексте уравновешены светлые и тяжёлые ноты."},
    {"Вы отметили «%s», а текст звучит спокойнее отметки.",
     "Отметка «%s» совпадает с тоном текста: в нём много тёплых слов.",
     "Вы отметили «%s», но в тексте немало тяжёлых слов — возможно, что-то осталось недосказанным.",
     "Вы отметили «%s»; в тексте есть и светлые, и тяжёлые ноты."},
}};

// Must keep the rows and columns of the Russian table, because both are read with the same
// indices.
constexpr Table kEnglish{{
    {"No mood was recorded, and the text sounds even.",
     "No mood was recorded, but the text sounds bright: it has more warm words than heavy ones.",
     "No mood was recorded, yet the text sounds tense — it may help to note how you feel.",
     "No mood was recorded; the text has both bright and heavy notes."},
    {"You marked “%s”, and the text sounds restrained.", "You marked “%s”, but the text has bright moments to lean on.",
     "The mark “%s” matches the text: the day was not easy, take care of yourself.",
     "You marked “%s”; next to the heavy parts the text has bright ones too."},
    {"The mark “%s” matches the calm tone of the text.", "You marked “%s”, and the text sounds warmer than the mark.",
     "You marked “%s”, though the text sounds tense.", "You marked “%s”: bright and heavy notes balance in the text."},
    {"You marked “%s”, and the text sounds calmer than the mark.",
     "The mark “%s” matches the text: it is full of warm words.",
     "You marked “%s”, but the text has quite a few heavy words — something may be left unsaid.",
     "You marked “%s”; the text has both bright and heavy notes."},
}};

// Indexed by level like the Russian titles from mood_title, worst first.
constexpr std::array<const char*, 5> kEnglishTitles{"Heavy", "Uneven", "Even", "Bright", "Uplifted"};

}  // namespace

std::string mood_insight(const std::optional<MoodMark>& mood, const Tone& tone, Language language) {
    const Table& table = language == Language::russian ? kRussian : kEnglish;
    // The enum value is used directly as the column, so its order must stay neutral, positive,
    // negative, mixed; reordering it would silently select the wrong texts.
    auto column = static_cast<std::size_t>(classify_tone(tone));
    if (!mood) return table[0][column];
    int level = nearest_mood_level(mood->value);
    // Folds five levels into three rows: a value of 30 is level 1 and gives the low row, 60 is
    // level 2 and gives the middle one, 80 is level 3 and gives the high one.
    std::size_t row = level <= 1 ? 1 : level == 2 ? 2 : 3;
    std::string sentence = table[row][column];
    std::string title =
        language == Language::russian ? mood_title(level) : kEnglishTitles[static_cast<std::size_t>(level)];
    // A plain text replacement of the two characters, not printf formatting. If a text lacked the
    // placeholder, find would return npos and replace would throw std::out_of_range.
    sentence.replace(sentence.find("%s"), 2, title);
    return sentence;
}

}  // namespace kov::ai
