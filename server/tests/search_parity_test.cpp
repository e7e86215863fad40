// Search answers the same on SQLite and on PostgreSQL: one fixture of notes
// saved to a server on each engine, then every search of a table asked of
// both (word forms in Russian and English, ё and е, stop words, hyphens,
// digits, title-only words, words only in the content's structure).
#include <gtest/gtest.h>

#include <set>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/postgres_cluster.hpp"
#include "support/server_process.hpp"
#include "support/test_database.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

struct FixtureNote {
    const char* id;
    const char* title;
    const char* text;
};

// The notes overlap on purpose: "birch" and "birch2" share a word stem, but only "birch" also has
// the hedgehogs. "only-title" has its title word nowhere in its text, and "empty" checks that a
// note without any words can be saved and searched around.
constexpr FixtureNote kNotes[] = {
    {"birch", "Берёзовая роща", "Мы гуляли по роще, и ёжики шуршали в листве"},
    {"birch2", "Березы", "Береза у дома пожелтела"},
    {"meeting", "Meetings", "The meeting ran late and I was running to the station"},
    {"mixed", "Кофе и code review", "Пили кофе, потом code review до 23 часов"},
    {"hyphen", "Кто-то звонил", "Где-то в 2024-м году; e-mail не пришёл"},
    {"numbers", "План на 2025", "Шаг 1: купить 3 книги, шаг 2: прочитать"},
    {"only-title", "Отпуск", "Без слов о главном"},
    {"empty", "", ""},
};

// Quotes, an asterisk, NEAR and OR are operators in SQLite's full-text query language. They are
// here to show that both servers read such input alike.
constexpr const char* kSearches[] = {
    "роща",    "рощи берез", "ёжик",  "ежики", "береза",       "берёзы",   "meeting", "meet",     "run",
    "running", "ran",        "the",   "и",     "кофе code",    "reviews",  "кто-то",  "кто",      "то",
    "2024",    "2025 план",  "email", "mail",  "шаг 1",        "книга",    "отпуск",  "главном",  "отпуск мы",
    "zzz",     "\"роща\"",   "роща*", "NEAR",  "роща OR кофе", "  кофе  ", "КОФЕ",    "часов 23", "code-review"};

// Returns a set, so a different order of results between the engines is not a difference. EXPECT
// is used because ASSERT cannot stand in a function that returns a value.
std::set<std::string> found_ids(const KovClient& server, const Tokens& user, const std::string& search) {
    // The empty field name leaves "=" in front of the encoded search text, and substr(1) cuts it
    // off. The limit of 50 is above the eight notes, so paging cannot hide a result.
    auto result = server.call("GET", "/api/notes?limit=50&search=" + form_body({{"", search}}).substr(1), user.access);
    EXPECT_EQ(result.status, 200) << search << ": " << result.body;
    std::set<std::string> ids;
    for (const json& note : result.json()["notes"]) ids.insert(note["id"].get<std::string>());
    return ids;
}

}  // namespace

TEST(SearchParity, BothEnginesGiveTheSameAnswers) {
    if (!PostgresCluster::available()) GTEST_SKIP() << "PostgreSQL is not installed";
    TempDir dir;
    ServerProcess on_sqlite(dir.path() / "sqlite");
    const auto database = fresh_postgres_database();
    ServerProcess on_postgres(dir.path() / "postgres", database.args, database.env);
    KovClient sqlite(on_sqlite.port()), postgres(on_postgres.port());
    // Each server has its own database, so the same address is registered on both and each token
    // is used only with the server that issued it.
    const Tokens sqlite_user = sqlite.storage_user("parity@example.com");
    const Tokens postgres_user = postgres.storage_user("parity@example.com");
    for (const auto& note : kNotes) {
        const json body = {{"title", note.title}, {"content", note_envelope({note.text})}};
        ASSERT_EQ(sqlite.call("PUT", std::string("/api/notes/") + note.id, sqlite_user.access, body).status, 200);
        ASSERT_EQ(postgres.call("PUT", std::string("/api/notes/") + note.id, postgres_user.access, body).status, 200);
    }
    int answered = 0;
    for (const char* search : kSearches) {
        // The SQLite answer serves as the expected one. Equality alone would also hold if both
        // servers found nothing, hence the count of answered searches and the two fixed answers at
        // the end.
        const auto expected = found_ids(sqlite, sqlite_user, search);
        EXPECT_EQ(found_ids(postgres, postgres_user, search), expected) << search;
        if (!expected.empty()) ++answered;
    }
    // The fixture is not vacuous: most searches find something.
    EXPECT_GT(answered, 25);
    // Both words must match, in any order, form and spelling: the note has "роще" and "ёжики",
    // while "birch2" has neither.
    EXPECT_EQ(found_ids(postgres, postgres_user, "ежики роща"), std::set<std::string>{"birch"});
    EXPECT_EQ(found_ids(postgres, postgres_user, "running"), std::set<std::string>{"meeting"});
}
