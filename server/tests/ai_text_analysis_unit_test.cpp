/*
 * Runs the text analysis on short Russian and English texts, from single steps such as splitting
 * sentences and ranking themes up to `analyse_note`, which joins them into one answer. Two helpers
 * reduce sentences and themes to plain strings, so results compare directly with lists. The tests
 * share no state and can run in any order. Many expectations are whole user-facing sentences, so a
 * change of wording in the code needs the same change here.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ai/analysis_cache.hpp"
#include "ai/entity_candidates.hpp"
#include "ai/keywords.hpp"
#include "ai/mood_insight.hpp"
#include "ai/note_analysis.hpp"
#include "ai/reflection_questions.hpp"
#include "ai/sentences.hpp"
#include "ai/summary.hpp"
#include "ai/tone.hpp"
#include "ai/word_class.hpp"
#include "common/utf8.hpp"

using namespace kov::ai;

namespace {

std::vector<std::string> sentence_texts(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& sentence : split_sentences(text)) out.push_back(sentence.text);
    return out;
}

// Passes an empty weight table, so the ranking here rests on the text alone and not on other
// notes.
std::vector<std::string> theme_texts(std::string_view text) {
    std::vector<std::string> texts;
    for (const auto& theme : extract_themes(text, content_terms(text), {})) texts.push_back(theme.text);
    return texts;
}

}  // namespace

TEST(AiSentences, SplitsAtPunctuationAndLinesButKeepsInitials) {
    struct Case {
        std::string text;
        std::vector<std::string> sentences;
    };
    // The cases cover stops that do not end a sentence (initials, "т. д.", the point in 2.5), a
    // closing quote that stays with its sentence, a line break that ends one without a stop, and a
    // text of dots and blanks that gives no sentence at all.
    std::vector<Case> cases{
        {"Первое предложение. Второе! Третье?", {"Первое предложение.", "Второе!", "Третье?"}},
        {"Читал А. С. Пушкина. Понравилось.", {"Читал А. С. Пушкина.", "Понравилось."}},
        {"Купил хлеб, молоко и т. д. и пошёл домой.", {"Купил хлеб, молоко и т. д. и пошёл домой."}},
        {"Она сказала: «Привет!» Потом ушла…", {"Она сказала: «Привет!»", "Потом ушла…"}},
        {"Строка без точки\nВторая строка", {"Строка без точки", "Вторая строка"}},
        {"Wait... What? Version 2.5 works.", {"Wait...", "What?", "Version 2.5 works."}},
        {"  \n...\n  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sentence_texts(c.text), c.sentences) << c.text;
}

TEST(AiSummary, PicksTheMostCentralSentencesInTextOrder) {
    // Four sentences give a summary of two. The middle ones share "проект", "приложения" and
    // "заметок", while the first and last have no content word in common with the others.
    auto sentences = split_sentences(
        "Сегодня был странный день. Мы долго обсуждали новый проект приложения для заметок. "
        "Проект приложения требует сервер и редактор заметок. Вечером пошёл дождь.");
    EXPECT_EQ(summarize(sentences, {}),
              "Мы долго обсуждали новый проект приложения для заметок. Проект приложения требует сервер и редактор "
              "заметок.");
    // Up to three sentences give one.
    EXPECT_EQ(summarize(split_sentences("Кот спит. Кот спит на диване весь день. Дождь."), {}),
              "Кот спит на диване весь день.");
    // No sentences give an empty summary, not an error.
    EXPECT_EQ(summarize({}, {}), "");
    // A sentence that is too long is cut at a word with an ellipsis.
    std::string long_sentence;
    // Eighty words of five letters and a space make 480 UTF-16 units without a full stop, so they
    // form a single sentence.
    for (int i = 0; i < 80; ++i) long_sentence += "слово ";
    auto cut = summarize(split_sentences(long_sentence), {});
    EXPECT_LE(kov::common::utf16_length(cut), kSummarySentenceLimit);
    // The ellipsis is one character but three bytes in UTF-8, hence the 3.
    EXPECT_EQ(cut.substr(cut.size() - 3), "…");
}

TEST(AiKeywords, RankDistinctiveStemsAndShowTheirCommonForm) {
    std::string text = "Заметки о заметках: пишу заметки каждый день. Москва, Москве, Москва. Кофе.";
    auto terms = content_terms(text);
    // "кофе" is rare among the other notes, so it outranks words used everywhere.
    IdfTable idf;
    // Every stem gets weight 1 first, then the last one gets 5. The text ends in "Кофе", so
    // `terms.back()` is that word; a word added after it would shift the weight.
    for (const auto& term : terms) idf[term.stem] = 1.0;
    idf[terms.back().stem] = 5.0;
    auto themes = extract_themes(text, terms, idf);
    // Stops the test here if there are fewer themes, since the lines below index the first three.
    ASSERT_GE(themes.size(), 3u);
    EXPECT_EQ(themes[0].text, "кофе");     // capitalised only at a sentence start
    EXPECT_EQ(themes[1].text, "заметки");  // three forms of one stem, "заметки" the most frequent
    EXPECT_EQ(themes[2].text, "Москва");   // capitalised inside sentences: kept as written
    // A preposition must not become a theme, though it stands in the text.
    for (const auto& theme : themes) EXPECT_NE(theme.text, "о");

    // Ten different words, each seen once, are cut to the limit.
    std::string many = "alpha bravo charlie delta echo foxtrot golf hotel india juliet";
    EXPECT_EQ(extract_themes(many, content_terms(many), {}).size(), kMaxKeywords);
}

TEST(AiKeywords, ThemesAreContentWordsInADictionaryLikeForm) {
    // Adverbs, inflected verbs, adjectives and words of time are no themes.
    auto themes = theme_texts(
        "Опять встречались с Олегом в кафе. Встреча заняла два часа, кафе было шумное, "
        "говорили спокойно о путешествии. Путешествие хочется планировать.");
    // Each word is in the text in exactly this form, apart from capitals, so its absence shows
    // that it was filtered out and not that it was shown in another form.
    for (const char* noise : {"опять", "встречались", "заняла", "часа", "шумное", "говорили", "спокойно", "хочется"}) {
        EXPECT_EQ(std::count(themes.begin(), themes.end(), noise), 0) << noise;
    }
    // A count of exactly one also checks merging: "путешествии" and "Путешествие" must give a
    // single theme in the dictionary form.
    for (const char* theme : {"кафе", "путешествие", "встреча", "планировать"}) {
        EXPECT_EQ(std::count(themes.begin(), themes.end(), theme), 1) << theme;
    }
    // Two forms seen as often: the one without a case ending is shown.
    EXPECT_EQ(theme_texts("Сад у дома. Сажаю в саду розы, работа в саду и сад весной")[0], "сад");
    // Too short to have themes.
    EXPECT_TRUE(theme_texts("Опять встречались. Кафе.").empty());
}

TEST(AiWordClass, ReadsThePartOfSpeechFromTheEnding) {
    struct Case {
        const char* word;
        WordClass expected;
    };
    // Several words have misleading endings. "память" and "путь" end like the infinitive
    // "планировать", "канал" and "раздел" like the past tense "думал", and "журнала" like
    // "заняла", yet all five must be nouns. "garden" shows that a Latin word counts as a noun as
    // well.
    for (const auto& [word, expected] : std::vector<Case>{
             {"встречались", WordClass::verb},
             {"заняла", WordClass::verb},
             {"думал", WordClass::verb},
             {"пишешь", WordClass::verb},
             {"планировать", WordClass::infinitive},
             {"заниматься", WordClass::infinitive},
             {"спокойно", WordClass::adverb},
             {"радостно", WordClass::adverb},
             {"красивый", WordClass::adjective},
             {"шумное", WordClass::adjective},
             {"новых", WordClass::adjective},
             {"радость", WordClass::noun},
             {"память", WordClass::noun},
             {"путь", WordClass::noun},
             {"журнала", WordClass::noun},
             {"решение", WordClass::noun},
             {"канал", WordClass::noun},
             {"кафе", WordClass::noun},
             {"garden", WordClass::noun},
             {"раздел", WordClass::noun},
         }) {
        EXPECT_EQ(word_class(word), expected) << word;
    }
}

TEST(AiEntityCandidates, FindsTitlesNamesAndProperNames) {
    std::string text =
        "Дочитала «Мастер и Маргарита» и начала \"Войну и мир\". Вчера Анна Петрова рассказала про Kov и про API. "
        "Анна Петрова советует Ярославль. Летом поеду в Ярославль.";
    // "Войну и мир" is passed as already known, so it must be missing from the result although it
    // stands in quotes like the other title.
    auto candidates = find_entity_candidates(text, {{"Войну и мир", "book"}}, Language::russian);
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& c : candidates) {
        found.emplace_back(c.name, c.type);
        // Only the presence of a reason is checked; its wording is free to change.
        EXPECT_FALSE(c.reason.empty());
    }
    // The order is that of first appearance in the text. "Анна Петрова" and "Ярославль" occur
    // twice but are listed once.
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"Мастер и Маргарита", "book"},
                                                                       {"Анна Петрова", "person"},
                                                                       {"Kov", "project"},
                                                                       {"API", "project"},
                                                                       {"Ярославль", "other"}}));
}

TEST(AiEntityCandidates, SentenceStartIsNoNameAndInflectionsMerge) {
    auto candidates = find_entity_candidates(
        "Сегодня звонила Марии Ивановой. Мария Иванова придёт завтра. "
        "Мария Иванова принесёт торт.",
        {}, Language::russian);
    // One candidate proves two things: "Сегодня", capitalised only as the first word, is not a
    // name, and "Марии Ивановой" joins the two mentions of "Мария Иванова". The name shown is the
    // repeated form, not the one met first.
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].name, "Мария Иванова");
    EXPECT_EQ(candidates[0].type, "person");
    // The known name is in lower case, so the comparison must ignore case. "Monday" is capitalised
    // inside the sentence and still must not be offered.
    EXPECT_TRUE(
        find_entity_candidates("Today I met John Smith on Monday.", {{"john smith", "person"}}, Language::english)
            .empty());
}

TEST(AiTone, CountsWordsByStemWithNegation) {
    // A negated word counts for the other side: "Не плохо" and "not sad" each add one to the
    // positive count, giving 2 + 1 + 1 + 1 = 5. Both languages are counted in one text.
    auto tone = measure_tone("Сегодня было радостно и спокойно, но я устала. Не плохо! I was happy, not sad.");
    EXPECT_EQ(tone.positive, 5);  // радостно, спокойно, не плохо, happy, not sad
    EXPECT_EQ(tone.negative, 1);  // устала
    // The pairs are positive, then negative. Two to one is still a clear tone, but three to two is
    // mixed, so the larger count alone does not decide.
    EXPECT_EQ(classify_tone({0, 0}), ToneKind::neutral);
    EXPECT_EQ(classify_tone({2, 1}), ToneKind::positive);
    EXPECT_EQ(classify_tone({1, 2}), ToneKind::negative);
    EXPECT_EQ(classify_tone({3, 2}), ToneKind::mixed);
}

TEST(AiMoodInsight, NamesTheSeenLevelAndTheTone) {
    // 14 is stored as awful but seen as "Неровно"; a negative text agrees with it.
    EXPECT_EQ(mood_insight(MoodMark{14, "awful"}, {0, 3}, Language::russian),
              "Отметка «Неровно» совпадает с тоном текста: день дался непросто, берегите себя.");
    EXPECT_EQ(mood_insight(MoodMark{90, "great"}, {4, 0}, Language::russian),
              "Отметка «На подъёме» совпадает с тоном текста: в нём много тёплых слов.");
    // Without a mark the sentence says so and describes only the tone.
    EXPECT_EQ(mood_insight(std::nullopt, {0, 0}, Language::russian), "Настроение не отмечено, а тон текста ровный.");
    // A middle mark and a text without tone words count as agreeing.
    EXPECT_EQ(mood_insight(MoodMark{50, "ok"}, {0, 0}, Language::english),
              "The mark “Even” matches the calm tone of the text.");
}

TEST(AiReflectionQuestions, UseThemesAndMood) {
    // With two nouns and a low mark, the first question takes the leading theme, the second links
    // both, and the third asks about what drains strength and what could help.
    EXPECT_EQ(
        reflection_questions({{"работа", true}, {"сон", true}}, MoodMark{20, "bad"}, Language::russian),
        (std::vector<std::string>{
            "Что для вас сейчас главное в теме «работа»?", "Какая связь между «работа» и «сон» в вашей жизни сейчас?",
            "Что в теме «работа» забирает больше всего сил и что могло бы немного поддержать вас?"}));
    // Without themes or a mark, two general questions remain, so the list is not empty.
    EXPECT_EQ(reflection_questions({}, std::nullopt, Language::russian),
              (std::vector<std::string>{"Что из написанного хочется обдумать подробнее?",
                                        "Что вы чувствуете, перечитывая эту заметку?"}));
    // One theme leaves nothing to link, so there are two questions; only the count is fixed here.
    EXPECT_EQ(reflection_questions({{"garden", true}}, MoodMark{80, "good"}, Language::english).size(), 2u);
    // A verb theme is no thing to ask about: the question takes the next noun, and nothing links the two.
    EXPECT_EQ(reflection_questions({{"гулять", false}, {"сон", true}}, std::nullopt, Language::russian),
              (std::vector<std::string>{"Что для вас сейчас главное в теме «сон»?",
                                        "Какой следующий маленький шаг вы могли бы сделать в теме «сон»?"}));
}

TEST(AiAnalysisRequest, ReadsLenientlyAndRejectsWrongShapes) {
    // Covers values that are repaired or dropped without an error. The mood 101.6 is limited to
    // 100 and its unknown label is replaced by one that fits the value. Of four entities only the
    // first stays: the others have an empty name, are not an object, or have no name.
    auto request = read_analysis_request(nlohmann::json::parse(R"({
        "noteId": "n1", "title": "  Заголовок ", "text": "Текст",
        "mood": {"value": 101.6, "label": "weird"},
        "entities": [{"name": "  Война   и мир ", "type": "book"}, {"name": ""}, 5, {"type": "person"}]
    })"));
    EXPECT_EQ(request.title, "Заголовок");
    ASSERT_TRUE(request.mood);
    EXPECT_EQ(request.mood->value, 100);
    EXPECT_EQ(request.mood->label, "great");
    ASSERT_EQ(request.entities.size(), 1u);
    EXPECT_EQ(request.entities[0].name, "Война и мир");
    // A mood value given as a string leaves the request without a mood instead of rejecting it.
    EXPECT_FALSE(
        read_analysis_request(nlohmann::json::parse(R"({"noteId":"n","text":"t","mood":{"value":"5"}})")).mood);
    // These must throw: no note id, a text that is not a string, and entities that are not a list.
    for (const char* bad :
         {R"({"text":"t"})", R"({"noteId":"n","text":5})", R"({"noteId":"n","text":"t","entities":{}})"}) {
        EXPECT_THROW(read_analysis_request(nlohmann::json::parse(bad)), std::invalid_argument) << bad;
    }
}

TEST(AiNoteAnalysis, AnswersInTheNoteLanguageWithDistinctThemes) {
    SimilarityIndex index;
    // The other note contains "работа" and "проект", which makes them less distinctive for the
    // analysed note, while "река" appears only in the latter.
    index.put({"other", "", "", count_stems(content_terms("работа работа проект встреча"))});
    AnalysisRequest request{"n1",
                            "Без названия",
                            "Утром работа над проектом. Вечером долго гуляли с Борисом Ивановым вдоль реки. "
                            "Река была спокойная и тёплая.",
                            MoodMark{80, "good"},
                            {}};
    // The second argument comes back as `cached` in `modelMeta`, checked below.
    auto json = to_json(analyse_note(request, index), false);
    EXPECT_TRUE(json["summary"].is_string());
    EXPECT_EQ(json["keywords"][0], "река");  // absent from the other note, seen twice, shown as a dictionary has it
    // The first question must use the top keyword, so the ranking and the questions are checked
    // together.
    EXPECT_EQ(json["reflectionQuestions"][0], "Что для вас сейчас главное в теме «река»?");
    EXPECT_EQ(json["reflectionQuestions"].size(), 3u);
    // The name occurs once, in an inflected form, and is offered exactly as written.
    EXPECT_EQ(json["suggestedEntities"][0]["name"], "Борисом Ивановым");
    // The value 80 is shown to the user as "Светло"; only that word is looked for, not the whole
    // sentence.
    EXPECT_EQ(json["moodInsight"].get<std::string>().find("Светло") != std::string::npos, true);
    EXPECT_EQ(json["modelMeta"], (nlohmann::json{{"model", "kov-local-1"}, {"cached", false}}));

    // The same index is used, with only a Russian note in it, so the English question must follow
    // from this note's own text.
    AnalysisRequest english{
        "n2", "Evening", "We walked along the river with Anna Smith. The river was calm.", std::nullopt, {}};
    auto english_json = to_json(analyse_note(english, index), false);
    EXPECT_EQ(english_json["reflectionQuestions"][0], "What matters most to you about “river” right now?");
}

TEST(AiAnalysisCache, HashFollowsEveryRequestField) {
    AnalysisRequest base{"n1", "T", "text", MoodMark{50, "ok"}, {{"A", "book"}}};
    auto hash = request_hash(base);
    // The fixed length of 64 is that of 32 bytes written in hex.
    EXPECT_EQ(hash.size(), 64u);
    // Equal requests must hash alike, or a stored answer would not be found again.
    EXPECT_EQ(request_hash(base), hash);
    // Each edit works on a fresh copy of the base, so a single field differs and a field left out
    // of the hash is easy to find.
    auto changed = [&](auto edit) {
        auto copy = base;
        edit(copy);
        return request_hash(copy) != hash;
    };
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.note_id = "n2"; }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.title = "U"; }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.text = "text!"; }));
    // A removed mood must differ from a present one, not only one value from another.
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.mood.reset(); }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.entities.clear(); }));
}
