// The AI service over HTTP: similar notes kept in step with saves and
// deletions, the analysis with its cache, the rights between users, bad input.
#include <gtest/gtest.h>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

class Ai : public ServerSuite {
protected:
    // Stores a note through the public API. A new note is sent without a version; a change to an
    // existing note passes the version it replaces. The status check is an EXPECT because gtest's
    // ASSERT macros cannot be used in a function that returns a value.
    static json save(const Tokens& user, const std::string& id, const std::string& title, const std::string& text,
                     std::optional<int> version = std::nullopt) {
        json body = {{"title", title}, {"content", note_envelope({text})}};
        if (version) body["version"] = *version;
        auto result = client().call("PUT", "/api/notes/" + id, user.access, body);
        EXPECT_EQ(result.status, 200) << result.body;
        return result.json();
    }
    // Returns the whole HTTP result, so that callers can check the status as well as the matches.
    static HttpResult similar(const Tokens& user, const json& body) {
        return client().call("POST", "/ai/similar", user.access, body);
    }
    // The ids stay in the order of the answer, so comparing them with a list also checks the
    // ranking.
    static std::vector<std::string> match_ids(const HttpResult& result) {
        std::vector<std::string> ids;
        for (const auto& match : result.json()["matches"]) ids.push_back(match["noteId"]);
        return ids;
    }
};

}  // namespace

// Follows one user's notes through saves, a replacement and a deletion, asking for similar notes
// after each stage. No wait is placed between a change and the next request, so the index has to
// be up to date as soon as the change is answered.
TEST_F(Ai, SimilarFollowsSavesAndDeletesOfTheUsersOwnNotes) {
    auto anna = fresh_user("ai");
    // The second user's note repeats the words of the query, so it would appear among the matches
    // if the notes of different users were mixed.
    auto boris = fresh_user("ai");
    save(anna, "garden", "Огород", "Посадила томаты и перцы, полила грядки тёплой водой.");
    save(anna, "run", "Пробежка", "Пробежала пять километров по парку, кроссовки промокли.");
    save(anna, "soup", "Суп", "Сварила суп из тыквы с имбирём.");
    save(boris, "boris-garden", "Томаты", "Томаты на грядках, полив тёплой водой, грядки и томаты.");

    // The garden note shares "томаты" and "водой" with this query, while the run and soup notes
    // share no word with it. The limit of 3 therefore leaves room for notes that must not be
    // there.
    auto result = similar(anna, {{"text", "Томаты на грядках надо полить водой"}, {"limit", 3}});
    ASSERT_EQ(result.status, 200) << result.body;
    EXPECT_EQ(match_ids(result), std::vector<std::string>{"garden"});  // only notes sharing a word; never Boris's
    auto match = result.json()["matches"][0];
    EXPECT_EQ(match["title"], "Огород");
    // The text is short enough for the preview to hold it whole.
    EXPECT_EQ(match["preview"], "Посадила томаты и перцы, полила грядки тёплой водой.");
    EXPECT_GT(match["similarity"].get<double>(), 0.0);
    EXPECT_LE(match["similarity"].get<double>(), 1.0);

    // The next request sees a save and a deletion.
    save(anna, "soup", "Томаты", "Томаты на грядках надо полить водой.", 1);
    // The new text of "soup" contains the query word for word, so it overtakes "garden", which
    // shares only part of it.
    EXPECT_EQ(match_ids(similar(anna, {{"text", "Томаты на грядках надо полить водой"}})),
              (std::vector<std::string>{"soup", "garden"}));
    EXPECT_EQ(match_ids(similar(anna, {{"text", "Томаты на грядках надо полить водой"}, {"excludeNoteId", "soup"}})),
              std::vector<std::string>{"garden"});
    // The limit cuts the ranked list, so the best match is the one that stays.
    EXPECT_EQ(match_ids(similar(anna, {{"text", "Томаты на грядках надо полить водой"}, {"limit", 1}})),
              std::vector<std::string>{"soup"});
    // An ASSERT, because the check after it means nothing if the deletion failed.
    ASSERT_EQ(client().call("DELETE", "/api/notes/soup", anna.access).status, 204);
    EXPECT_EQ(match_ids(similar(anna, {{"text", "Томаты на грядках"}})), std::vector<std::string>{"garden"});
    // Without a shared word the list is empty; it is not filled up with the least distant notes.
    EXPECT_TRUE(similar(anna, {{"text", "совсем другие слова"}}).json()["matches"].empty());
}

// Sends one request repeatedly: first for a fresh answer, again for the cached one, then with a
// longer text, and last as another user. The cache must answer only the second of these.
TEST_F(Ai, AnalyzeAnswersAndCachesByRequest) {
    auto user = fresh_user("ai");
    save(user, "other", "Работа", "Работа над проектом, встреча и ещё работа.");
    // The note "walk" is not saved anywhere in this test, so the analysis has to work from the
    // title and text in the request.
    json request = {{"noteId", "walk"},
                    {"title", "Прогулка"},
                    {"text",
                     "Вечером гуляли с Борисом Ивановым по набережной. Набережная была тихой. "
                     "Дочитала «Мастер и Маргарита». Было радостно и спокойно."},
                    {"mood", {{"value", 80}, {"label", "good"}, {"recordedAt", "2026-03-01T10:00:00.000Z"}}},
                    {"entities", json::array({{{"name", "Мастер и Маргарита"}, {"type", "book"}}})}};
    auto first = client().call("POST", "/ai/analyze", user.access, request);
    ASSERT_EQ(first.status, 200) << first.body;
    auto analysis = first.json();
    EXPECT_TRUE(analysis["summary"].is_string());
    EXPECT_FALSE(analysis["keywords"].empty());
    EXPECT_LE(analysis["keywords"].size(), 8u);
    EXPECT_EQ(analysis["reflectionQuestions"].size(), 3u);
    ASSERT_EQ(analysis["suggestedEntities"].size(), 1u);  // the book is already linked
    // The name is suggested in the inflected form found in the text, not in its dictionary form.
    EXPECT_EQ(analysis["suggestedEntities"][0]["name"], "Борисом Ивановым");
    EXPECT_EQ(analysis["suggestedEntities"][0]["type"], "person");
    EXPECT_TRUE(analysis["suggestedEntities"][0]["reason"].is_string());
    EXPECT_NE(analysis["moodInsight"].get<std::string>().find("Светло"), std::string::npos);
    EXPECT_EQ(analysis["modelMeta"], (json{{"model", "kov-local-1"}, {"cached", false}}));

    auto again = client().call("POST", "/ai/analyze", user.access, request).json();
    EXPECT_EQ(again["modelMeta"]["cached"], true);
    // The flag is the one permitted difference. Resetting it lets the next line compare everything
    // else in the two answers at once.
    again["modelMeta"]["cached"] = false;
    EXPECT_EQ(again, analysis);
    // One added sentence makes it a different request, although the note id is the same.
    request["text"] = request["text"].get<std::string>() + " Ещё одно предложение.";
    EXPECT_EQ(client().call("POST", "/ai/analyze", user.access, request).json()["modelMeta"]["cached"], false);

    // Another user's identical request is not served from this user's cache.
    auto other = fresh_user("ai");
    // The request still carries the longer text just analysed for the first user, so a cache
    // shared between users would answer true here.
    EXPECT_EQ(client().call("POST", "/ai/analyze", other.access, request).json()["modelMeta"]["cached"], false);
}

// Checks the refusals first and then the accepted values right at the edge of the limits.
TEST_F(Ai, BadInputAndMissingTokens) {
    auto user = fresh_user("ai");
    struct Case {
        std::string target;
        json body;
        int status;
    };
    // The entries cover missing fields, wrong types, bodies that are not objects, and limits
    // outside 1 to 50 or not whole numbers. The text "  123456789  " is 13 characters long but
    // only 9 without its outer spaces, so the minimum of ten applies to the trimmed text.
    for (const auto& c : std::vector<Case>{
             {"/ai/similar", json::object(), 400},
             {"/ai/similar", {{"text", 5}}, 400},
             {"/ai/similar", {{"text", "слова"}, {"limit", 0}}, 400},
             {"/ai/similar", {{"text", "слова"}, {"limit", 51}}, 400},
             {"/ai/similar", {{"text", "слова"}, {"limit", 2.5}}, 400},
             {"/ai/similar", {{"text", "слова"}, {"limit", "3"}}, 400},
             {"/ai/similar", {{"text", "слова"}, {"excludeNoteId", 7}}, 400},
             {"/ai/similar", json::array(), 400},
             {"/ai/analyze", {{"noteId", "n"}, {"title", "t"}, {"text", "  123456789  "}}, 400},
             {"/ai/analyze", {{"noteId", "n"}, {"title", "t"}}, 400},
             {"/ai/analyze", {{"title", "t"}, {"text", "Достаточно длинный текст"}}, 400},
             {"/ai/analyze", {{"noteId", "n"}, {"text", "Достаточно длинный текст"}, {"entities", "книга"}}, 400},
         }) {
        auto result = client().call("POST", c.target, user.access, c.body);
        // The target and body are printed on failure, since the loop gives no other sign of which
        // entry it was.
        EXPECT_EQ(result.status, c.status) << c.target << " " << c.body.dump() << " " << result.body;
        EXPECT_TRUE(result.json().contains("error")) << result.body;
    }
    // This body is valid in itself, so the 401 comes from the empty token.
    EXPECT_EQ(client().call("POST", "/ai/similar", "", {{"text", "слова"}}).status, 401);
    EXPECT_EQ(client().call("POST", "/ai/analyze", "", {{"noteId", "n"}, {"text", "Достаточно длинный текст"}}).status,
              401);
    // Exactly ten characters are enough; the limit is inclusive at 50.
    EXPECT_EQ(client()
                  .call("POST", "/ai/analyze", user.access, {{"noteId", "n"}, {"title", "t"}, {"text", "Десять бук"}})
                  .status,
              200);
    EXPECT_EQ(similar(user, {{"text", "слова"}, {"limit", 50}}).status, 200);
}
