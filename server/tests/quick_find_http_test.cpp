// Finding notes as one types, over HTTP: the last word of a search matches
// the beginning of a word form, entity names are searched with the text,
// previews are taken around the first found word with the found words
// marked, and `title=` finds notes by the beginning of their title.
#include <gtest/gtest.h>

#include <codecvt>
#include <locale>
#include <map>
#include <set>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

class StorageQuickFind : public ServerSuite {
protected:
    // Saves a note (over its current version when there is one).
    static void save(const Tokens& user, const std::string& id, const std::string& title,
                     const std::vector<std::string>& paragraphs, const json& entities = nullptr) {
        json envelope = json::parse(note_envelope(paragraphs));
        if (!entities.is_null()) envelope["entities"] = entities;
        json body = {{"title", title}, {"content", envelope.dump()}};
        auto current = client().call("GET", "/api/notes/" + id, user.access);
        if (current.status == 200) body["version"] = current.json()["version"];
        auto result = client().call("PUT", "/api/notes/" + id, user.access, body);
        ASSERT_EQ(result.status, 200) << id << " " << result.body;
    }
    static json get(const Tokens& user, const std::string& target, int status = 200) {
        auto result = client().call("GET", target, user.access);
        EXPECT_EQ(result.status, status) << target << " " << result.body;
        return result.json();
    }
    static std::string query(const std::string& text) { return form_body({{"", text}}).substr(1); }
    static std::vector<std::string> ids_of(const json& answer) {
        std::vector<std::string> ids;
        for (const auto& note : answer["notes"]) ids.push_back(note["id"]);
        return ids;
    }
    // The marked words of a summary, as the front end cuts them out of its preview.
    static std::vector<std::string> marked_words(const json& summary) {
        std::wstring_convert<std::codecvt_utf8_utf16<char16_t>, char16_t> utf16;
        const std::u16string preview = utf16.from_bytes(summary["preview"].get<std::string>());
        std::vector<std::string> words;
        for (const auto& mark : summary["previewMarks"]) {
            std::size_t begin = mark[0], end = mark[1];
            EXPECT_LE(begin, end);
            EXPECT_LE(end, preview.size());
            words.push_back(utf16.to_bytes(preview.substr(begin, end - begin)));
        }
        return words;
    }
};

}  // namespace

TEST_F(StorageQuickFind, TheLastWordIsFoundByItsBeginningAndEntityNamesAreSearched) {
    auto user = fresh_user("quick");
    save(user, "meeting", "Встреча", {"Обсудили план поездки"});
    save(user, "coffee", "Утро", {"Кофе с Олегом"},
         json::array({{{"id", "e1"}, {"name", "Олег Петров"}, {"type", "person"}}}));
    save(user, "book", "Вечер", {"Читал до полуночи"},
         json::array({{{"id", "e2"}, {"name", "Мастер и Маргарита"}, {"type", "book"}}}));
    save(user, "english", "Running notes", {"The meetings ran late"});
    const struct {
        const char* search;
        std::set<std::string> found;
    } cases[] = {
        {"встр", {"meeting"}},        // typed so far
        {"встречи", {"meeting"}},     // another form of the whole word
        {"план поезд", {"meeting"}},  // earlier words whole, the last one begun
        {"пла поездки", {}},          // only the last word may be unfinished
        {"петров", {"coffee"}},       // an entity's name, not in the text
        {"маргар", {"book"}},         // the beginning of an entity's name
        {"олег кофе", {"coffee"}},    // text and title words together
        {"meet", {"english"}},        // English forms too
        {"ран", {}},                  // nothing begins so
        {"r", {"english"}},           // one letter: every word beginning with it
    };
    for (const auto& c : cases) {
        auto answer = get(user, "/api/notes?limit=50&search=" + query(c.search));
        const auto ids = ids_of(answer);
        EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), c.found) << c.search;
    }
    // Notes saved again are found by what they hold now, entities included.
    save(user, "coffee", "Утро", {"Кофе"}, json::array({{{"id", "e3"}, {"name", "Анна"}, {"type", "person"}}}));
    EXPECT_EQ(ids_of(get(user, "/api/notes?search=" + query("петров"))), std::vector<std::string>{});
    EXPECT_EQ(ids_of(get(user, "/api/notes?search=" + query("анн"))), std::vector<std::string>{"coffee"});
}

TEST_F(StorageQuickFind, PreviewsShowTheFoundWordsMarked) {
    auto user = fresh_user("marks");
    std::string filler;
    for (int i = 0; i < 40; ++i) filler += "обычный день без событий ";
    save(user, "far", "Дневник", {filler, "Вечером была долгожданная встреча с друзьями", "Ещё " + filler});
    save(user, "near", "Заметка", {"Встреча в офисе, потом встречались ещё раз"});
    save(user, "titled", "Встречи недели", {"Ничего особенного"});
    auto answer = get(user, "/api/notes?search=" + query("встре"));
    std::map<std::string, json> by_id;
    for (const auto& note : answer["notes"]) by_id[note["id"]] = note;
    ASSERT_EQ(by_id.size(), 3u) << answer.dump();

    // Far into the text: the preview is cut around it, "…" on both sides.
    const std::string far = by_id["far"]["preview"];
    EXPECT_TRUE(far.starts_with("…")) << far;
    EXPECT_TRUE(far.ends_with("…")) << far;
    EXPECT_NE(far.find("долгожданная встреча"), std::string::npos) << far;
    EXPECT_EQ(marked_words(by_id["far"]), std::vector<std::string>{"встреча"});
    // Near the start: the note's own preview, every found form marked.
    EXPECT_EQ(by_id["near"]["preview"], "Встреча в офисе, потом встречались ещё раз");
    EXPECT_EQ(marked_words(by_id["near"]), (std::vector<std::string>{"Встреча", "встречались"}));
    // Found by its title only: its preview as it is, nothing marked.
    EXPECT_EQ(by_id["titled"]["preview"], "Ничего особенного");
    EXPECT_EQ(by_id["titled"]["previewMarks"], json::array());
    // A plain listing carries no marks.
    for (const auto& note : get(user, "/api/notes")["notes"]) EXPECT_FALSE(note.contains("previewMarks"));
}

TEST_F(StorageQuickFind, TitlesAreFoundByTheirBeginning) {
    auto user = fresh_user("titles");
    auto other = fresh_user("titles-other");
    save(user, "a", "Встреча с Олегом", {"текст"});
    save(user, "b", "Ёлка  во дворе", {"текст"});
    save(user, "c", "встречный ветер", {"текст"});
    save(user, "d", "План", {"Встреча в тексте, не в заголовке"});
    save(other, "x", "Встреча чужая", {"текст"});
    const struct {
        const char* prefix;
        std::vector<std::string> found;  // last saved first
    } cases[] = {
        {"Встреч", {"c", "a"}}, {"ВСТРЕЧА", {"a"}}, {"встреча с о", {"a"}},     {"елка во", {"b"}},
        {"ёлка", {"b"}},        {"олег", {}},       {"", {"d", "c", "b", "a"}}, {"План на", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ids_of(get(user, "/api/notes?limit=20&title=" + query(c.prefix))), c.found) << c.prefix;
    EXPECT_EQ(ids_of(get(user, "/api/notes?limit=1&title=" + query("встреч"))), std::vector<std::string>{"c"});
    // A renamed note is found by its new title only.
    save(user, "c", "Попутный ветер", {"текст"});
    EXPECT_EQ(ids_of(get(user, "/api/notes?title=" + query("встреч"))), std::vector<std::string>{"a"});
    get(user, "/api/notes?title=a&search=b", 400);
}
