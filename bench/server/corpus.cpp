/*
 * Builds test notes from nothing but an index: the index picks the language and seeds a generator,
 * which then decides the number of paragraphs, their lengths and each word. The text depends on
 * the order of the draws, so adding, removing or swapping one changes everything drawn after it in
 * that note. Nothing but the two constant word lists outlives a call, so a caller can make the
 * same note again instead of storing it.
 */
#include "corpus.hpp"

#include <nlohmann/json.hpp>

namespace kov::bench {

namespace {

// Order matters here: corpus_note favours the first quarter of the list, which is 20 of its 80
// words.
const std::vector<std::string>& russian_words() {
    static const std::vector<std::string> words{
        "сегодня",     "утром",   "писал",    "заметки",  "проект",   "встреча",    "команда",   "книга",   "читал",
        "думал",       "вечером", "прогулка", "парк",     "погода",   "дождь",      "солнце",    "работа",  "задача",
        "план",        "неделя",  "отдых",    "семья",    "друзья",   "разговор",   "идея",      "решение", "вопрос",
        "ответ",       "музыка",  "кино",     "спорт",    "бег",      "тренировка", "усталость", "радость", "тревога",
        "спокойствие", "город",   "дорога",   "поезд",    "кофе",     "чай",        "завтрак",   "обед",    "ужин",
        "письмо",      "звонок",  "отчёт",    "дедлайн",  "релиз",    "ошибка",     "исправил",  "тесты",   "сервер",
        "заметка",     "дневник", "мысли",    "цель",     "привычка", "сон",        "медитация", "учёба",   "курс",
        "лекция",      "статья",  "черновик", "редактор", "текст",    "страница",   "глава",     "море",    "горы",
        "лес",         "река",    "зима",     "весна",    "лето",     "осень",      "праздник",  "подарок"};
    return words;
}

const std::vector<std::string>& english_words() {
    static const std::vector<std::string> words{
        "today",    "morning", "wrote",    "notes",    "project", "meeting",      "team",       "book",     "reading",
        "thinking", "evening", "walk",     "park",     "weather", "rain",         "sunny",      "work",     "task",
        "plan",     "week",    "rest",     "family",   "friends", "conversation", "idea",       "decision", "question",
        "answer",   "music",   "movie",    "sport",    "running", "training",     "tired",      "joy",      "anxiety",
        "calm",     "city",    "road",     "train",    "coffee",  "tea",          "breakfast",  "lunch",    "dinner",
        "letter",   "call",    "report",   "deadline", "release", "bug",          "fixed",      "tests",    "server",
        "note",     "journal", "thoughts", "goal",     "habit",   "sleep",        "meditation", "study",    "course",
        "lecture",  "article", "draft",    "editor",   "text",    "page",         "chapter",    "sea",      "mountains",
        "forest",   "river",   "winter",   "spring",   "summer",  "autumn",       "holiday",    "gift"};
    return words;
}

// A small fast generator (splitmix64) seeded by the note's index.
struct Random {
    std::uint64_t state;
    std::uint64_t next() {
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // n must not be zero, since it is the divisor.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }
};

}  // namespace

CorpusNote corpus_note(std::uint32_t index) {
    // The ULL suffix makes the product 64 bits wide, so large indices do not wrap. Index 1 gives
    // the seed 7936.
    Random random{index * 7919ULL + 17};
    const auto& words = index % 2 == 0 ? russian_words() : english_words();
    nlohmann::json blocks = nlohmann::json::array();
    std::string title;
    // 1 to 4 paragraphs, each of 10 to 49 words.
    std::size_t paragraphs = 1 + random.below(4);
    for (std::size_t p = 0; p < paragraphs; ++p) {
        std::string text;
        std::size_t count = 10 + random.below(40);
        for (std::size_t w = 0; w < count; ++w) {
            // Skewed towards the first words, like real text.
            std::size_t pick = random.below(words.size());
            // The first pick is drawn even when it is replaced here. A word in the first quarter
            // comes up with chance 2/3 * 1/80 + 1/3 * 1/20 = 1/40, any other with 1/120.
            if (random.below(3) == 0) pick = random.below(words.size() / 4);
            if (!text.empty()) text += ' ';
            text += words[pick];
        }
        text += '.';
        // Cuts the first paragraph at the first space from byte 20 on, so no word or two-byte
        // Cyrillic letter is split. Ten words or more guarantee such a space.
        if (title.empty()) title = text.substr(0, text.find(' ', 20));
        blocks.push_back({{"id", "b" + std::to_string(p)},
                          {"type", "paragraph"},
                          {"attrs", nlohmann::json::object()},
                          {"content", {{{"text", text}, {"marks", nlohmann::json::array()}}}},
                          {"children", nlohmann::json::array()},
                          {"annotations", nlohmann::json::array()}});
    }
    std::string id = "note-" + std::to_string(index);
    nlohmann::json envelope = {
        {"format", "kov.document"},
        {"version", 1},
        {"document",
         {{"id", id}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", nlohmann::json::array()}}}};
    return {id, title, envelope.dump(2)};
}

// Both words must stay in the Russian list. They lie outside its favoured quarter, so they are
// rare, and just the notes with an even index can match.
std::string sample_search() { return "медитация подарок"; }

// Of the Russian list, "подарок" alone begins with this last part.
std::string sample_typed_search() { return "медитация пода"; }

}  // namespace kov::bench
