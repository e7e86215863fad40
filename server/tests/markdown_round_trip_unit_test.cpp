// Every construct the Markdown writer knows, written and read back with the
// Markdown reader: the blocks and marks must come back the same.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "crypto/encoding.hpp"
#include "transfer/markdown_reader.hpp"
#include "transfer/markdown_writer.hpp"

namespace {

using kov::transfer::markdown_of_document;
using kov::transfer::read_markdown;
using nlohmann::json;

json run(const std::string& text, json marks = json::array()) { return {{"text", text}, {"marks", marks}}; }
json mark(const std::string& type) { return {{"type", type}}; }

// Counts on through all the cases, so two blocks never share an id and a highlight can name its
// block without doubt. The numbers themselves don't matter, as meaning() drops ids before
// comparing.
int next_id = 0;
json block(const std::string& type, json attrs, json content, json children = json::array()) {
    return {{"id", "b" + std::to_string(++next_id)},
            {"type", type},
            {"attrs", attrs},
            {"content", content},
            {"children", children},
            {"annotations", json::array()}};
}
// Anchor and head lie in the same block. Offsets count a Cyrillic letter as one, not as its two
// UTF-8 bytes.
json highlight(const std::string& block_id, int from, int to) {
    return {
        {"id", "h"},
        {"type", "highlight"},
        {"attrs", {{"color", "yellow"}}},
        {"range",
         {{"anchor", {{"blockId", block_id}, {"offset", from}}}, {"head", {{"blockId", block_id}, {"offset", to}}}}}};
}
json paragraph(json content) { return block("paragraph", json::object(), content); }

// What a block means, without ids: runs merged, marks sorted, highlights as ranges.
json meaning(const json& blocks) {
    json out = json::array();
    for (const json& b : blocks) {
        json attrs = b["attrs"];
        // An attribute left out equals its default, so a reader that omits indent 0 or the bullet
        // type still matches a case that spells them out.
        if (b["type"] == "list-item") {
            if (!attrs.contains("indent")) attrs["indent"] = 0;
            if (!attrs.contains("listType")) attrs["listType"] = "bullet";
        }
        if (b["type"] == "todo-item") {
            if (!attrs.contains("indent")) attrs["indent"] = 0;
            if (!attrs.contains("checked")) attrs["checked"] = false;
        }
        json runs = json::array();
        // Taken by copy, because the marks are sorted in place and the input is const.
        for (json r : b["content"]) {
            // The dumped text gives marks a fixed order, attributes included, so bold then italic
            // equals italic then bold. This has to come before the comparison below, which would
            // otherwise keep such runs apart.
            std::sort(r["marks"].begin(), r["marks"].end(),
                      [](const json& x, const json& y) { return x.dump() < y.dump(); });
            // Neighbours with equal marks become one run: "a" and "b" without marks compare as
            // "ab", however the reader split them. An empty run is dropped unless it is the
            // block's sole content, as in a divider or an image.
            if (!runs.empty() && runs.back()["marks"] == r["marks"])
                runs.back()["text"] = runs.back()["text"].get<std::string>() + r["text"].get<std::string>();
            else if (r["text"] != "" || b["content"].size() == 1)
                runs.push_back(r);
        }
        // Only the two offsets of a highlight are compared; its id and colour are left out, and
        // other kinds of annotation are skipped.
        json ranges = json::array();
        for (const json& a : b["annotations"])
            if (a["type"] == "highlight")
                ranges.push_back({a["range"]["anchor"]["offset"], a["range"]["head"]["offset"]});
        out.push_back({{"type", b["type"]},
                       {"attrs", attrs},
                       {"runs", runs},
                       {"highlights", ranges},
                       {"children", meaning(b["children"])}});
    }
    return out;
}

// A null markdown means the exact output is left open and only the round trip is checked. The
// default of read_back lets a row stop early when the same blocks are expected.
struct Case {
    const char* name;
    json blocks;
    const char* markdown;      // what the writer must produce, when pinned
    json read_back = nullptr;  // what reading gives, when not the same blocks
};

// Works on its own copy and points the range at that block's id. For "до важное после" the range 3
// to 9 skips two letters and a space, then covers the six letters of the middle word.
json with_highlight(json b, int from, int to) {
    b["annotations"].push_back(highlight(b["id"], from, to));
    return b;
}

std::vector<Case> cases() {
    // The space in the address is deliberate: it must survive writing and reading, whatever form
    // the writer gives it.
    json link = {{"type", "link"}, {"attrs", {{"href", "https://example.org/a b"}, {"title", ""}}}};
    // The id is "id-" plus the title, which is just what the resolver in the test below returns.
    // Change one and the other must follow.
    json note_link = {{"type", "noteLink"}, {"attrs", {{"noteId", "id-Утро"}, {"noteTitle", "Утро"}}}};
    // The pinned rows fix the writer's layout. A nested bullet or checklist item moves in by two
    // spaces a level, a nested numbered one by three, and every numbered item is written as "1.".
    // Blocks inside a quote are parted by a bare ">" line. In the row with spaces at the edge of a
    // mark, "a", bold " b ", "c" reads back as "a ", bold "b", " c", so that row needs its own
    // read_back.
    return {
        {"headings",
         {block("heading", {{"level", 1}}, {run("Один")}), block("heading", {{"level", 2}}, {run("Два")}),
          block("heading", {{"level", 3}}, {run("Три")})},
         "# Один\n\n## Два\n\n### Три\n"},
        {"paragraphs", {paragraph({run("Первый абзац.")}), paragraph({run("Второй")})}, "Первый абзац.\n\nВторой\n"},
        {"line break inside a paragraph", {paragraph({run("строка\nещё строка")})}, nullptr},
        {"checklist with indentation",
         {block("todo-item", {{"checked", false}, {"indent", 0}}, {run("купить")}),
          block("todo-item", {{"checked", true}, {"indent", 1}}, {run("хлеб")}),
          block("todo-item", {{"checked", false}, {"indent", 0}}, {run("позвонить")})},
         "- [ ] купить\n  - [x] хлеб\n- [ ] позвонить\n"},
        {"bullet list with indentation",
         {block("list-item", {{"indent", 0}, {"listType", "bullet"}}, {run("a")}),
          block("list-item", {{"indent", 1}, {"listType", "bullet"}}, {run("b")}),
          block("list-item", {{"indent", 2}, {"listType", "bullet"}}, {run("c")})},
         "- a\n  - b\n    - c\n"},
        {"numbered list with indentation",
         {block("list-item", {{"indent", 0}, {"listType", "ordered"}}, {run("раз")}),
          block("list-item", {{"indent", 1}, {"listType", "ordered"}}, {run("два")}),
          block("list-item", {{"indent", 0}, {"listType", "ordered"}}, {run("три")})},
         "1. раз\n   1. два\n1. три\n"},
        {"quote", {block("blockquote", json::object(), {run("Цитата")})}, "> Цитата\n"},
        {"quote holding blocks",
         {block("blockquote", json::object(), {run("начало")},
                {block("paragraph", json::object(), {run("внутри")}),
                 block("code", {{"language", "sh"}}, {run("ls -la")})})},
         "> начало\n>\n> внутри\n>\n> ```sh\n> ls -la\n> ```\n"},
        {"callouts of every variant",
         {block("callout", {{"variant", "info"}}, {run("и")}), block("callout", {{"variant", "warning"}}, {run("в")}),
          block("callout", {{"variant", "error"}}, {run("о")}), block("callout", {{"variant", "tip"}}, {run("с")}),
          block("callout", {{"variant", "note"}}, {run("з")})},
         nullptr},
        {"fenced code with its language",
         {block("code", {{"language", "cpp"}}, {run("int main() {\n  return 0; // ``` **\n}")})},
         nullptr},
        {"plain code", {block("code", {{"language", "plain"}}, {run("a  b")})}, "```\na  b\n```\n"},
        {"divider",
         {paragraph({run("до")}), block("horizontal-rule", json::object(), {run("")}), paragraph({run("после")})},
         "до\n\n---\n\nпосле\n"},
        {"image",
         {block("image", {{"src", "https://example.org/p.png"}, {"alt", "кот"}}, {run("")})},
         "![кот](https://example.org/p.png)\n"},
        {"bold", {paragraph({run("a "), run("жирный", {mark("bold")}), run(" b")})}, "a **жирный** b\n"},
        {"italic", {paragraph({run("a "), run("наклон", {mark("italic")})})}, "a *наклон*\n"},
        {"underline", {paragraph({run("под", {mark("underline")}), run("черк")})}, "<u>под</u>черк\n"},
        {"strike", {paragraph({run("зачёркнуто", {mark("strikethrough")})})}, "~~зачёркнуто~~\n"},
        {"code mark", {paragraph({run("вызов "), run("f(`x`)", {mark("code")})})}, nullptr},
        {"nested marks",
         {paragraph({run("x"), run("bi", {mark("bold"), mark("italic")}), run("b", {mark("bold")}), run(" y")})},
         nullptr},
        // Emphasis cannot begin or end at a space, so the spaces move outside.
        {"spaces at the edge of a mark",
         {paragraph({run("a"), run(" b ", {mark("bold")}), run("c")})},
         "a **b** c\n",
         {paragraph({run("a "), run("b", {mark("bold")}), run(" c")})}},
        {"link", {paragraph({run("ссылка", {link}), run(" после")})}, nullptr},
        {"highlight", {with_highlight(paragraph({run("до важное после")}), 3, 9)}, "до ==важное== после\n"},
        {"note link", {paragraph({run("см. "), run("Утро", {note_link})})}, "см. [[Утро]]\n"},
        {"note link with other text", {paragraph({run("утренняя запись", {note_link})})}, "[[Утро|утренняя запись]]\n"},
        {"text that looks like syntax",
         {paragraph({run("# не заголовок *звёздочки* _x_ [a](b) <b> `код` ~~s~~ a==b [[нет]] | & \\ #тег")}),
          paragraph({run("1. не список")}), paragraph({run("- не пункт")}), paragraph({run("> не цитата")}),
          paragraph({run("---")}), paragraph({run("=")})},
         nullptr},
    };
}

class MarkdownRoundTrip : public ::testing::TestWithParam<Case> {
protected:
    // Runs once before the parameterised tests. The plain test further down is outside this
    // fixture and so makes the same call itself.
    static void SetUpTestSuite() { kov::crypto::initialise(); }
};

TEST_P(MarkdownRoundTrip, ReadsBackTheSameBlocksAndMarks) {
    const Case& c = GetParam();
    std::string markdown = markdown_of_document({{"blocks", c.blocks}, {"crossBlockAnnotations", json::array()}});
    // The text is checked ahead of the reading, so a failure shows whether the writer's layout
    // changed or the round trip broke.
    if (c.markdown != nullptr) EXPECT_EQ(markdown, c.markdown);
    auto read = read_markdown(markdown);
    // Markdown holds only a note's title, so the ids have to be filled in before the comparison.
    // For "[[Утро|утренняя запись]]" the lookup gets the part before the bar and gives "id-Утро".
    kov::transfer::resolve_note_links(read.blocks, [](const std::string& title) { return "id-" + title; });
    // Compared as indented text because gtest then shows a line-by-line difference. Object keys
    // are dumped in sorted order, so equal values give equal text.
    EXPECT_EQ(meaning(read.blocks).dump(2), meaning(c.read_back.is_null() ? c.blocks : c.read_back).dump(2))
        << markdown;
    // The row of text resembling syntax contains "#тег"; read back as plain text, it must not turn
    // into a tag.
    EXPECT_TRUE(read.tags.empty()) << markdown;
}

// The cases are built while gtest registers the tests, before SetUpTestSuite has run, so cases()
// must not need anything set up there.
INSTANTIATE_TEST_SUITE_P(Constructs, MarkdownRoundTrip, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // gtest takes only letters, digits and underscores in a test name,
                             // and the names must differ. "note link" becomes note_link; two rows
                             // that differ only in punctuation would clash.
                             std::string name;
                             // The cast is needed because std::isalnum is undefined for negative
                             // values, which a plain char can hold.
                             for (char ch : std::string(info.param.name))
                                 name.push_back(std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_');
                             return name;
                         });

TEST(MarkdownReader, TextThatIsNotUtf8OrHoldsTheReadersStandInsIsKeptAsText) {
    kov::crypto::initialise();
    // Hides the outer Case inside this test: here the input is raw Markdown and the expectation is
    // the joined text of one block.
    struct Case {
        const char* name;
        std::string markdown;
        std::string text;
    };
    // Some literals are split because a hex escape takes in every hex digit after it: "\xB0b"
    // would be read as one oversized escape, and a 7 would be swallowed likewise. In the first row
    // the bad byte becomes the replacement character, while the link beside it is still read and
    // leaves its text x.
    for (const Case& c : std::vector<Case>{
             {"a byte that is not UTF-8",
              "a\xB0"
              "b [[x]]",
              "a\xEF\xBF\xBD"
              "b x"},
             {"a cut sequence at the end", "конец\xD0", "конец\xEF\xBF\xBD"},
             {"the link stand-in typed",
              "a\xEE\x80\x80"
              "7\xEE\x80\x81 b",
              "a\xEF\xBF\xBD"
              "7\xEF\xBF\xBD b"},
             {"the highlight stand-in typed",
              "x\xEE\x80\x82"
              "y",
              "x\xEF\xBF\xBD"
              "y"},
         }) {
        auto read = read_markdown(c.markdown);
        // An assertion that stops the test, since the block is indexed right after it.
        ASSERT_EQ(read.blocks.size(), 1u) << c.name;
        std::string text;
        // Runs are joined because a link starts a new one; only the whole text matters here.
        for (const json& r : read.blocks[0]["content"]) text += r["text"].get<std::string>();
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_TRUE(read.blocks[0]["annotations"].empty()) << c.name;
    }
}

}  // namespace
