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
#include "text/utf8.hpp"

using namespace kov::ai;

namespace {

std::vector<std::string> sentenceTexts(const std::string& text) {
    std::vector<std::string> out;
    for (const auto& sentence : splitSentences(text)) out.push_back(sentence.text);
    return out;
}

}  // namespace

TEST(AiSentences, SplitsAtPunctuationAndLinesButKeepsInitials) {
    struct Case {
        std::string text;
        std::vector<std::string> sentences;
    };
    std::vector<Case> cases{
        {"Первое предложение. Второе! Третье?", {"Первое предложение.", "Второе!", "Третье?"}},
        {"Читал А. С. Пушкина. Понравилось.", {"Читал А. С. Пушкина.", "Понравилось."}},
        {"Купил хлеб, молоко и т. д. и пошёл домой.", {"Купил хлеб, молоко и т. д. и пошёл домой."}},
        {"Она сказала: «Привет!» Потом ушла…", {"Она сказала: «Привет!»", "Потом ушла…"}},
        {"Строка без точки\nВторая строка", {"Строка без точки", "Вторая строка"}},
        {"Wait... What? Version 2.5 works.", {"Wait...", "What?", "Version 2.5 works."}},
        {"  \n...\n  ", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(sentenceTexts(c.text), c.sentences) << c.text;
}

TEST(AiSummary, PicksTheMostCentralSentencesInTextOrder) {
    auto sentences = splitSentences(
        "Сегодня был странный день. Мы долго обсуждали новый проект приложения для заметок. "
        "Проект приложения требует сервер и редактор заметок. Вечером пошёл дождь.");
    EXPECT_EQ(summarize(sentences, {}),
              "Мы долго обсуждали новый проект приложения для заметок. Проект приложения требует сервер и редактор "
              "заметок.");
    // Up to three sentences give one.
    EXPECT_EQ(summarize(splitSentences("Кот спит. Кот спит на диване весь день. Дождь."), {}),
              "Кот спит на диване весь день.");
    EXPECT_EQ(summarize({}, {}), "");
    // A sentence that is too long is cut at a word with an ellipsis.
    std::string longSentence;
    for (int i = 0; i < 80; ++i) longSentence += "слово ";
    auto cut = summarize(splitSentences(longSentence), {});
    EXPECT_LE(kov::text::utf16_length(cut), kSummarySentenceLimit);
    EXPECT_EQ(cut.substr(cut.size() - 3), "…");
}

TEST(AiKeywords, RankDistinctiveStemsAndShowTheirCommonForm) {
    std::string text = "Заметки о заметках: пишу заметки каждый день. Москва, Москве, Москва. Кофе.";
    auto terms = contentTerms(text);
    // "кофе" is rare among the other notes, so it outranks words used everywhere.
    IdfTable idf;
    for (const auto& term : terms) idf[term.stem] = 1.0;
    idf[terms.back().stem] = 5.0;
    auto keywords = extractKeywords(text, terms, idf);
    ASSERT_GE(keywords.size(), 3u);
    EXPECT_EQ(keywords[0], "кофе");  // capitalised only at a sentence start
    EXPECT_EQ(keywords[1], "заметки");  // three forms of one stem, "заметки" the most frequent
    EXPECT_EQ(keywords[2], "Москва");   // capitalised inside sentences: kept as written
    for (const auto& keyword : keywords) EXPECT_NE(keyword, "о");

    std::string many = "alpha bravo charlie delta echo foxtrot golf hotel india juliet";
    EXPECT_EQ(extractKeywords(many, contentTerms(many), {}).size(), kMaxKeywords);
}

TEST(AiEntityCandidates, FindsTitlesNamesAndProperNames) {
    std::string text =
        "Дочитала «Мастер и Маргарита» и начала \"Войну и мир\". Вчера Анна Петрова рассказала про Kov и про API. "
        "Анна Петрова советует Ярославль. Летом поеду в Ярославль.";
    auto candidates = findEntityCandidates(text, {{"Войну и мир", "book"}}, Language::russian);
    std::vector<std::pair<std::string, std::string>> found;
    for (const auto& c : candidates) {
        found.emplace_back(c.name, c.type);
        EXPECT_FALSE(c.reason.empty());
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::string, std::string>>{{"Мастер и Маргарита", "book"},
                                                                      {"Анна Петрова", "person"},
                                                                      {"Kov", "project"},
                                                                      {"API", "project"},
                                                                      {"Ярославль", "other"}}));
}

TEST(AiEntityCandidates, SentenceStartIsNoNameAndInflectionsMerge) {
    auto candidates = findEntityCandidates("Сегодня звонила Марии Ивановой. Мария Иванова придёт завтра. "
                                           "Мария Иванова принесёт торт.",
                                           {}, Language::russian);
    ASSERT_EQ(candidates.size(), 1u);
    EXPECT_EQ(candidates[0].name, "Мария Иванова");
    EXPECT_EQ(candidates[0].type, "person");
    EXPECT_TRUE(findEntityCandidates("Today I met John Smith on Monday.", {{"john smith", "person"}},
                                     Language::english)
                    .empty());
}

TEST(AiTone, CountsWordsByStemWithNegation) {
    auto tone = measureTone("Сегодня было радостно и спокойно, но я устала. Не плохо! I was happy, not sad.");
    EXPECT_EQ(tone.positive, 5);  // радостно, спокойно, не плохо, happy, not sad
    EXPECT_EQ(tone.negative, 1);  // устала
    EXPECT_EQ(classifyTone({0, 0}), ToneKind::neutral);
    EXPECT_EQ(classifyTone({2, 1}), ToneKind::positive);
    EXPECT_EQ(classifyTone({1, 2}), ToneKind::negative);
    EXPECT_EQ(classifyTone({3, 2}), ToneKind::mixed);
}

TEST(AiMoodInsight, NamesTheSeenLevelAndTheTone) {
    // 14 is stored as awful but seen as "Неровно"; a negative text agrees with it.
    EXPECT_EQ(moodInsight(MoodMark{14, "awful"}, {0, 3}, Language::russian),
              "Отметка «Неровно» совпадает с тоном текста: день дался непросто, берегите себя.");
    EXPECT_EQ(moodInsight(MoodMark{90, "great"}, {4, 0}, Language::russian),
              "Отметка «На подъёме» совпадает с тоном текста: в нём много тёплых слов.");
    EXPECT_EQ(moodInsight(std::nullopt, {0, 0}, Language::russian), "Настроение не отмечено, а тон текста ровный.");
    EXPECT_EQ(moodInsight(MoodMark{50, "ok"}, {0, 0}, Language::english),
              "The mark “Even” matches the calm tone of the text.");
}

TEST(AiReflectionQuestions, UseThemesAndMood) {
    EXPECT_EQ(reflectionQuestions({"работа", "сон"}, MoodMark{20, "bad"}, Language::russian),
              (std::vector<std::string>{
                  "Что для вас сейчас главное в теме «работа»?", "Какая связь между «работа» и «сон» в вашей жизни сейчас?",
                  "Что в теме «работа» забирает больше всего сил и что могло бы немного поддержать вас?"}));
    EXPECT_EQ(reflectionQuestions({}, std::nullopt, Language::russian),
              (std::vector<std::string>{"Что из написанного хочется обдумать подробнее?",
                                        "Что вы чувствуете, перечитывая эту заметку?"}));
    EXPECT_EQ(reflectionQuestions({"garden"}, MoodMark{80, "good"}, Language::english).size(), 2u);
}

TEST(AiAnalysisRequest, ReadsLenientlyAndRejectsWrongShapes) {
    auto request = readAnalysisRequest(nlohmann::json::parse(R"({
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
    EXPECT_FALSE(readAnalysisRequest(nlohmann::json::parse(R"({"noteId":"n","text":"t","mood":{"value":"5"}})")).mood);
    for (const char* bad : {R"({"text":"t"})", R"({"noteId":"n","text":5})", R"({"noteId":"n","text":"t","entities":{}})"}) {
        EXPECT_THROW(readAnalysisRequest(nlohmann::json::parse(bad)), std::invalid_argument) << bad;
    }
}

TEST(AiNoteAnalysis, AnswersInTheNoteLanguageWithDistinctThemes) {
    SimilarityIndex index;
    index.put({"other", "", "", countStems(contentTerms("работа работа проект встреча"))});
    AnalysisRequest request{"n1", "Без названия",
                            "Утром работа над проектом. Вечером долго гуляли с Борисом Ивановым по набережной. "
                            "Набережная была красивой и тихой.",
                            MoodMark{80, "good"}, {}};
    auto json = toJson(analyseNote(request, index), false);
    EXPECT_TRUE(json["summary"].is_string());
    EXPECT_EQ(json["keywords"][0], "набережной");  // absent from the other note, seen twice
    EXPECT_EQ(json["reflectionQuestions"].size(), 3u);
    EXPECT_EQ(json["suggestedEntities"][0]["name"], "Борисом Ивановым");
    EXPECT_EQ(json["moodInsight"].get<std::string>().find("Светло") != std::string::npos, true);
    EXPECT_EQ(json["modelMeta"], (nlohmann::json{{"model", "kov-local-1"}, {"cached", false}}));

    AnalysisRequest english{"n2", "Evening", "We walked along the river with Anna Smith. The river was calm.", std::nullopt, {}};
    auto englishJson = toJson(analyseNote(english, index), false);
    EXPECT_EQ(englishJson["reflectionQuestions"][0], "What matters most to you about “river” right now?");
}

TEST(AiAnalysisCache, HashFollowsEveryRequestField) {
    AnalysisRequest base{"n1", "T", "text", MoodMark{50, "ok"}, {{"A", "book"}}};
    auto hash = requestHash(base);
    EXPECT_EQ(hash.size(), 64u);
    EXPECT_EQ(requestHash(base), hash);
    auto changed = [&](auto edit) {
        auto copy = base;
        edit(copy);
        return requestHash(copy) != hash;
    };
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.noteId = "n2"; }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.title = "U"; }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.text = "text!"; }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.mood.reset(); }));
    EXPECT_TRUE(changed([](AnalysisRequest& r) { r.entities.clear(); }));
}
