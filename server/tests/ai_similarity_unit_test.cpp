/*
 * Tests the similarity index directly, with no server or database. Notes and queries pass through
 * the same content_terms and count_stems, so different forms of a word can meet as one stem. Each
 * test fills its own index, then checks ranking, stem counts, repeated replacement or the quality
 * on a labelled set of notes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "ai/similarity_index.hpp"

using namespace kov::ai;

namespace {

// The preview is simply the first 20 bytes of the text; no test here looks at it.
IndexedNote note(const std::string& id, const std::string& text) {
    return {id, "Title " + id, text.substr(0, 20), count_stems(content_terms(text))};
}

TermCounts query(const std::string& text) { return count_stems(content_terms(text)); }

std::vector<std::string> ids(const std::vector<SimilarMatch>& matches) {
    std::vector<std::string> out;
    for (const auto& match : matches) out.push_back(match.note_id);
    return out;
}

}  // namespace

TEST(AiSimilarityIndex, RanksByCosineAndHonoursExcludeLimitAndChanges) {
    SimilarityIndex index;
    index.put(note("garden", "Посадила томаты и перцы, полила грядки тёплой водой."));
    index.put(note("run", "Пробежала пять километров по парку, кроссовки промокли."));
    index.put(note("mix", "После пробежки полила томаты."));

    // "garden" shares several words with the query and "mix" fewer, which gives the order expected
    // below.
    auto matches = index.similar(query("Томаты на грядках надо полить водой"), "", 10);
    EXPECT_EQ(ids(matches), (std::vector<std::string>{"garden", "mix"}));  // "run" shares no stem
    EXPECT_GT(matches[0].similarity, matches[1].similarity);
    EXPECT_LE(matches[0].similarity, 1.0);
    EXPECT_EQ(matches[0].title, "Title garden");

    // The same text matches itself fully; excluding it and a limit of 1 leave the next.
    auto self = index.similar(query("Пробежала пять километров по парку, кроссовки промокли."), "", 3);
    EXPECT_EQ(self[0].note_id, "run");
    // Compared with a tolerance, because the cosine is computed in floating point.
    EXPECT_NEAR(self[0].similarity, 1.0, 1e-6);
    // The query has words of both "run" and "mix". The excluded note must not use up the single
    // place, so "mix" gets it.
    EXPECT_EQ(ids(index.similar(query("Пробежала пять километров, томаты"), "run", 1)),
              std::vector<std::string>{"mix"});

    // Replacing and removing are seen by the next query.
    index.put(note("run", "Сварила суп из тыквы."));
    // The new text of "run" has none of these words, so only "mix" is left, through "пробежки".
    EXPECT_EQ(ids(index.similar(query("пробежка кроссовки километры"), "", 5)), std::vector<std::string>{"mix"});
    index.remove("mix");
    // Removing an unknown id does nothing, and the size of 2 below confirms it: "garden" and "run"
    // remain.
    index.remove("missing");
    EXPECT_TRUE(index.similar(query("пробежка кроссовки километры"), "", 5).empty());
    EXPECT_EQ(index.size(), 2u);
    // A query without terms has zero length, for which a cosine is undefined; the answer is an
    // empty list.
    EXPECT_TRUE(index.similar({}, "", 5).empty());
}

TEST(AiSimilarityIndex, FrequenciesLeaveOutTheNoteItself) {
    SimilarityIndex index;
    index.put(note("a", "томаты грядки"));
    index.put(note("b", "томаты пробежка"));
    index.put(note("c", "пробежка"));
    // The first stem is taken from the tokenizer itself, so the test does not depend on how the
    // stemmer spells it. The second occurs in no note.
    auto stems = std::vector<std::string>{query("томаты").begin()->first, "несуществующее"};
    auto all = index.frequencies(stems, "");
    EXPECT_EQ(all[0].notes, 3u);
    EXPECT_EQ(all[0].with_stem, 2u);
    EXPECT_EQ(all[1].with_stem, 0u);
    // Without "a" the notes "b" and "c" remain, and only "b" has the stem: 2 notes, 1 with it.
    auto others = index.frequencies(stems, "a");
    EXPECT_EQ(others[0].notes, 2u);
    EXPECT_EQ(others[0].with_stem, 1u);
}

// Writes 1000 times to five ids. Traces of replaced texts would show as a wrong size, a similarity
// below 1 or a stem count above 5.
TEST(AiSimilarityIndex, StaysCorrectAcrossManyReplacements) {
    SimilarityIndex index;
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < 5; ++i) {
            std::string id = "n", text = "слово";
            id += std::to_string(i);
            text += std::to_string(i) + " общее раунд" + std::to_string(round);
            index.put(note(id, text));
        }
    }
    EXPECT_EQ(index.size(), 5u);
    // This is exactly the last text of "n3", hence the similarity of 1. The other four share
    // "общее" and "раунд199" with it, so five matches come back.
    auto matches = index.similar(query("слово3 общее раунд199"), "", 10);
    ASSERT_EQ(matches.size(), 5u);
    EXPECT_EQ(matches[0].note_id, "n3");
    EXPECT_NEAR(matches[0].similarity, 1.0, 1e-6);
    auto frequency = index.frequencies({query("общее").begin()->first}, "");
    EXPECT_EQ(frequency[0].with_stem, 5u);
}

// The labelled set: at least three notes in four find a note of their own topic
// first (bench/server reports the exact share).
TEST(AiSimilarityIndex, LabelledSetMatchesWithinTopics) {
    // Built from the path of this source file, so the working directory does not matter, but the
    // source tree must be present when the test runs.
    auto path = std::filesystem::path(__FILE__).parent_path() / "fixtures" / "ai_similarity_notes.json";
    std::ifstream file(path);
    ASSERT_TRUE(file) << path;
    auto notes = nlohmann::json::parse(file)["notes"];
    SimilarityIndex index;
    std::map<std::string, std::string> topics;
    for (const auto& n : notes) {
        topics[n["id"]] = n["topic"];
        index.put({n["id"], n["title"], "",
                   count_stems(content_terms(n["title"].get<std::string>() + "\n" + n["text"].get<std::string>()))});
    }
    int same = 0;
    for (const auto& n : notes) {
        // Without the exclusion each note would find itself first. The index also holds the title,
        // while the query uses the text alone.
        auto matches = index.similar(query(n["text"]), n["id"], 1);
        // A note without a match counts as a miss.
        if (!matches.empty() && topics[matches[0].note_id] == n["topic"]) ++same;
    }
    // Whole-number form of same / size >= 3/4: with 40 notes, 30 hits give 120 >= 120 and pass.
    EXPECT_GE(same * 4, static_cast<int>(notes.size()) * 3) << same << " of " << notes.size();
}
