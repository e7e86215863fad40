// Export and import over HTTP: the archive's index and Markdown files, the
// refusals of bad input, and imports of each kind into a fresh account.
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "crypto/encoding.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"
#include "support/zip_reading.hpp"
#include "transfer/markdown_reader.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

std::string envelope(const std::vector<std::string>& paragraphs, const json& entities = nullptr,
                     const json& mood = nullptr) {
    json blocks = json::array();
    int n = 0;
    for (const auto& text : paragraphs)
        blocks.push_back({{"id", "b" + std::to_string(n++)},
                          {"type", "paragraph"},
                          {"attrs", json::object()},
                          {"content", {{{"text", text}, {"marks", json::array()}}}},
                          {"children", json::array()},
                          {"annotations", json::array()}});
    json value = {
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "doc"}, {"version", 1}, {"blocks", blocks}, {"crossBlockAnnotations", json::array()}}}};
    if (!entities.is_null()) value["entities"] = entities;
    if (!mood.is_null()) value["mood"] = mood;
    return value.dump(2);
}

class Transfer : public ServerSuite {
protected:
    static void SetUpTestSuite() {
        kov::crypto::initialise();
        ServerSuite::SetUpTestSuite();
    }
    static void put(const std::string& token, const std::string& id, const std::string& title,
                    const std::string& content) {
        auto result = client().call("PUT", "/api/notes/" + id, token, {{"title", title}, {"content", content}});
        ASSERT_EQ(result.status, 200) << result.body;
    }
    static HttpResult export_of(const std::string& token) { return client().call("GET", "/api/export", token); }
};

TEST_F(Transfer, ExportHoldsEveryNoteLosslesslyAndAsMarkdownNamedSafely) {
    Tokens user = fresh_user("export");
    json entities = json::array({{{"id", "e1"}, {"name", "Война и мир"}, {"type", "book"}, {"categoryId", "books"}}});
    json mood = {{"value", 4},
                 {"label", "good"},
                 {"currentActivities", json::array({{{"label", "Прогулка"}, {"source", "preset"}}})},
                 {"plannedActivities", json::array()},
                 {"currentNote", "тихо"},
                 {"recordedAt", "2026-12-01T10:00:00.000Z"}};
    std::vector<std::pair<std::string, std::string>> notes = {
        {"n1", envelope({"Первый"}, entities, mood)},
        {"n2", envelope({"Второй"})},
        {"n3", envelope({"Третий"})},
        {"n4", "просто текст\n\nв два абзаца"},
    };
    put(user.access, "n1", "План", notes[0].second);
    put(user.access, "n2", "План", notes[1].second);
    put(user.access, "n3", ".скрыто: a/b*c?", notes[2].second);
    put(user.access, "n4", "   ", notes[3].second);

    HttpResult result = export_of(user.access);
    ASSERT_EQ(result.status, 200) << result.body;
    EXPECT_EQ(result.header("content-type"), "application/zip");
    EXPECT_TRUE(std::regex_match(result.header("content-disposition"),
                                 std::regex(R"(attachment; filename="kov-export-\d{4}-\d{2}-\d{2}\.zip")")))
        << result.header("content-disposition");
    auto entries = zip_entries(result.body);

    json index = json::parse(entries.at("kov.json"));
    EXPECT_EQ(index["format"], "kov.export");
    EXPECT_EQ(index["version"], 1);
    EXPECT_TRUE(index["attachments"].is_array());
    ASSERT_EQ(index["notes"].size(), 4u);
    std::map<std::string, json> by_id;
    for (const json& note : index["notes"]) by_id[note["id"]] = note;
    for (const auto& [id, content] : notes) {
        EXPECT_EQ(by_id.at(id)["content"], content) << id;
        EXPECT_EQ(by_id.at(id)["version"], 1);
        EXPECT_TRUE(by_id.at(id)["createdAt"].is_string());
        // Never dated otherwise, an entry is dated by its creation.
        EXPECT_EQ(by_id.at(id)["entryDate"], by_id.at(id)["createdAt"]) << id;
    }

    std::set<std::string> names;
    for (const auto& [name, content] : entries)
        if (name != "kov.json") names.insert(name);
    EXPECT_EQ(names, (std::set<std::string>{"notes/План.md", "notes/План (2).md", "notes/скрыто_ a_b_c_.md",
                                            "notes/Без названия.md"}));

    const std::string& first = entries.count("notes/План.md") ? entries.at("notes/План.md") : "";
    auto read = kov::transfer::read_markdown(first);
    EXPECT_NE(read.front_matter.find("id: n1"), std::string::npos) << read.front_matter;
    EXPECT_NE(read.front_matter.find("name: Война и мир"), std::string::npos) << read.front_matter;
    EXPECT_NE(read.front_matter.find("label: good"), std::string::npos) << read.front_matter;
    EXPECT_NE(read.front_matter.find("- Прогулка"), std::string::npos) << read.front_matter;
    ASSERT_EQ(read.blocks.size(), 1u);
    EXPECT_EQ(read.blocks[0]["content"][0]["text"], "Первый");

    auto plain = kov::transfer::read_markdown(entries.at("notes/Без названия.md"));
    ASSERT_EQ(plain.blocks.size(), 2u);
    EXPECT_EQ(plain.blocks[1]["content"][0]["text"], "в два абзаца");
}

TEST_F(Transfer, ExportNeedsASignedInUserWithStorage) {
    EXPECT_EQ(export_of("").status, 401);
    Tokens unconnected = client().register_user("export-unconnected@example.com");
    EXPECT_EQ(export_of(unconnected.access).status, 403);
}

TEST_F(Transfer, ExportOfAnEmptyAccountIsAnArchiveWithAnEmptyIndex) {
    Tokens user = fresh_user("export-empty");
    HttpResult result = export_of(user.access);
    ASSERT_EQ(result.status, 200);
    auto entries = zip_entries(result.body);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_TRUE(json::parse(entries.at("kov.json"))["notes"].empty());
}

}  // namespace
