#include "transfer/markdown_reader.hpp"

#include <cmark-gfm-core-extensions.h>
#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "common/utf8.hpp"
#include "crypto/encoding.hpp"
#include "transfer/document_walk.hpp"

namespace kov::transfer {

using nlohmann::json;

// Sixteen random bytes give 32 hex digits. Nothing checks an id against earlier ones; uniqueness
// rests on the randomness alone.
std::string new_block_id() { return crypto::hex_encode(crypto::random_bytes(16)); }

namespace {

// `[[...]]` is not Markdown, so the links are taken out of the text before it
// is parsed and stand there as private-use characters around their number.
constexpr std::string_view link_open = "\xEE\x80\x80";       // U+E000
constexpr std::string_view link_close = "\xEE\x80\x81";      // U+E001
constexpr std::string_view highlight_edge = "\xEE\x80\x82";  // U+E002
constexpr std::string_view tag_mark = "\xEE\x80\x83";        // U+E003

struct WikiLink {
    std::string original;  // as written, restored inside code
    std::string target;
    std::string text;
    bool embed = false;  // `![[file]]`
};

// Bytes from 0x80 up are parts of multi-byte UTF-8 characters, so accented and non-Latin letters
// count as tag characters without being decoded. The parameter is unsigned because a plain char
// may be negative and would fail that comparison.
bool is_tag_char(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == '/' || c >= 0x80;
}

// The tag that starts at `at` (just after a `#`), or empty.
std::string tag_at(std::string_view text, std::size_t at) {
    std::size_t end = at;
    while (end < text.size() && is_tag_char(static_cast<unsigned char>(text[end])) &&
           text.compare(end, 3, "\xEE\x80") != 0)
        ++end;
    // Trailing separators are not part of the tag: `#work/` gives "work" and `#a--` gives "a".
    std::string tag(text.substr(at, end - at));
    while (!tag.empty() && (tag.back() == '/' || tag.back() == '-')) tag.pop_back();
    // A number such as `#42` is not a tag, while `#42a` is one. An empty tag passes this test as
    // well, and also returns empty.
    bool digits = std::all_of(tag.begin(), tag.end(), [](char c) { return c >= '0' && c <= '9'; });
    return digits ? std::string() : tag;
}

// Takes the syntax Markdown does not know out of the text before parsing:
// note links, `==` and the `#` of tags, unless escaped.
std::string take_out_extensions(std::string_view text, std::vector<WikiLink>& links) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        bool escaped = false;
        // Counts the backslashes at the end of the output, where an odd number means the next
        // character is escaped. With `\[[a]]` the link is left alone, but in `\\[[a]]` the two
        // backslashes escape each other and the link is taken.
        for (std::size_t k = out.size(); k > 0 && out[k - 1] == '\\'; --k) escaped = !escaped;
        if (!escaped && text.compare(i, 2, "[[") == 0) {
            std::size_t close = text.find("]]", i + 2);
            std::size_t newline = text.find('\n', i + 2);
            // The closing brackets must be on the same line and have something between them.
            // Otherwise `[[` goes through as ordinary text, one character at a time.
            if (close != std::string_view::npos && (newline == std::string_view::npos || close < newline) &&
                close > i + 2) {
                WikiLink link;
                std::string_view inside = text.substr(i + 2, close - i - 2);
                link.original = std::string(text.substr(i, close + 2 - i));
                std::size_t bar = inside.find('|');
                // For `[[Plan|the plan]]` the bar is at 4, so the target is "Plan" and the text
                // "the plan". With no bar, substr gets npos as its length and takes everything,
                // and the text repeats the target.
                link.target = common::trim(inside.substr(0, bar));
                link.text = bar == std::string_view::npos ? link.target : common::trim(inside.substr(bar + 1));
                // The `!` of an embed was copied to the output one step earlier, so it is taken
                // back here and put in front of the original instead. Left there, it would show up
                // as a stray character before the file name.
                if (!out.empty() && out.back() == '!') {
                    out.pop_back();
                    link.embed = true;
                    link.original = "!" + link.original;
                }
                // The number is the size before the push below, which is the index this link is
                // about to get. The first link of a note becomes U+E000, "0", U+E001.
                out += std::string(link_open) + std::to_string(links.size()) + std::string(link_close);
                links.push_back(std::move(link));
                i = close + 2;
                continue;
            }
        }
        if (!escaped && text.compare(i, 2, "==") == 0) {
            out += highlight_edge;
            i += 2;
            continue;
        }
        // A tag needs the start of the text or a blank before its `#`, so `a#b` and the second `#`
        // of `##` stay as they are. A heading such as `# Title` survives too, since tag_at finds
        // nothing before the space.
        bool word_start = i == 0 || text[i - 1] == ' ' || text[i - 1] == '\t' || text[i - 1] == '\n';
        if (!escaped && text[i] == '#' && word_start && !tag_at(text, i + 1).empty()) {
            out += tag_mark;
            ++i;
            continue;
        }
        // The stand-ins themselves never come from the text.
        if (text.compare(i, 2, "\xEE\x80") == 0 && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 2]) >= 0x80 && static_cast<unsigned char>(text[i + 2]) <= 0x83) {
            out += "\xEF\xBF\xBD";
            i += 3;
            continue;
        }
        out.push_back(text[i]);
        ++i;
    }
    return out;
}

// A destination as written: cmark percent-encodes the stand-ins.
std::string url_of(cmark_node* node) {
    const char* url = cmark_node_get_url(node);
    std::string text = url == nullptr ? std::string() : std::string(url);
    for (std::size_t at = text.find("%EE%80%8"); at != std::string::npos; at = text.find("%EE%80%8", at)) {
        if (at + 9 >= text.size() + 1 || at + 9 > text.size()) break;
        char last = text[at + 8];
        if (last < '0' || last > '3') {
            ++at;
            continue;
        }
        // Digit '2' gives the byte 0x82, so the nine characters become the three bytes of U+E002,
        // which restore() then recognises.
        text.replace(at, 9, std::string("\xEE\x80") + static_cast<char>(0x80 + (last - '0')));
    }
    return text;
}

// cmark returns null for node types that hold no literal, and a std::string must not be built from
// null.
std::string literal_of(cmark_node* node) {
    const char* text = cmark_node_get_literal(node);
    return text == nullptr ? std::string() : std::string(text);
}

// Node types added by the extensions get their numbers at run time and cannot be case labels, so
// tables, strikethrough and task items are recognised by this name.
std::string type_name(cmark_node* node) {
    const char* name = cmark_node_get_type_string(node);
    return name == nullptr ? std::string() : std::string(name);
}

// A half-open highlight range within one block, counted in UTF-16 units of the block's text.
struct Annotation {
    std::size_t from, to;
};

// Gathers the runs of one block while the inline nodes are walked.
class InlineBuilder {
public:
    // Both references are kept, not copied: tags and images go straight into the note while the
    // runs stay here until the block is made.
    InlineBuilder(MarkdownNote& note, const std::vector<WikiLink>& links) : note_(note), links_(links) {}

    void text(const std::string& text) {
        std::size_t i = 0;
        while (i < text.size()) {
            if (text.compare(i, highlight_edge.size(), highlight_edge) == 0) {
                toggle_highlight();
                i += highlight_edge.size();
                continue;
            }
            if (text.compare(i, tag_mark.size(), tag_mark) == 0) {
                // Records the tag but writes only its `#`. The name itself follows as ordinary
                // text in the next round, so the tag stays readable in the block.
                add_tag(tag_at(text, i + tag_mark.size()));
                append("#", marks_);
                i += tag_mark.size();
                continue;
            }
            if (text.compare(i, link_open.size(), link_open) == 0) {
                std::size_t end = text.find(link_close, i);
                if (end != std::string::npos) {
                    std::size_t index = std::stoul(text.substr(i + link_open.size(), end - i - link_open.size()));
                    wiki_link(links_.at(index));
                    i = end + link_close.size();
                    continue;
                }
            }
            // The search starts one byte further on, so each round makes progress. Other
            // private-use characters that share these two leading bytes are thus copied as text
            // instead of stalling the loop.
            std::size_t next = text.find("\xEE\x80", i + 1);
            if (next == std::string::npos) next = text.size();
            append(text.substr(i, next - i), marks_);
            i = next;
        }
    }

    // Code text: wiki links go back to what was written.
    void code(const std::string& literal) {
        // Works on a copy of the active marks, so the code mark applies to this span alone and
        // needs no pop.
        json marks = marks_;
        marks.push_back({{"type", "code"}});
        append(restore(literal), marks);
    }

    // Undoes take_out_extensions for places where the syntax has no meaning: code, addresses, alt
    // text and raw HTML. A code span holding `a == b` comes back with its `==`, and no tag, image
    // or highlight is recorded.
    std::string restore(const std::string& literal) const {
        std::string out;
        std::size_t i = 0;
        while (i < literal.size()) {
            if (literal.compare(i, link_open.size(), link_open) == 0) {
                std::size_t end = literal.find(link_close, i);
                if (end != std::string::npos) {
                    out += links_.at(std::stoul(literal.substr(i + link_open.size(), end - i - link_open.size())))
                               .original;
                    i = end + link_close.size();
                    continue;
                }
            }
            if (literal.compare(i, highlight_edge.size(), highlight_edge) == 0) {
                out += "==";
                i += highlight_edge.size();
                continue;
            }
            if (literal.compare(i, tag_mark.size(), tag_mark) == 0) {
                out += "#";
                i += tag_mark.size();
                continue;
            }
            out.push_back(literal[i++]);
        }
        return out;
    }

    void push_mark(json mark) { marks_.push_back(std::move(mark)); }
    // Searches from the end, so of two nested marks of one type the inner one goes first. A stray
    // `</u>` with nothing open changes nothing.
    void pop_mark(const std::string& type) {
        for (auto it = marks_.end(); it != marks_.begin();) {
            --it;
            if ((*it)["type"] == type) {
                marks_.erase(it);
                return;
            }
        }
    }
    bool has_mark(const std::string& type) const {
        return std::any_of(marks_.begin(), marks_.end(), [&type](const json& mark) { return mark["type"] == type; });
    }

    // The block's content (never empty) and its highlight annotations.
    json content() const { return runs_.empty() ? json::array({{{"text", ""}, {"marks", json::array()}}}) : runs_; }
    // Call this once, after the last text was added. It needs the finished block id because both
    // ends of a range name the block they are in.
    json annotations(const std::string& block_id) {
        // A highlight still open at the end of the block runs to its end. It cannot continue in
        // the next block, which starts with a builder of its own.
        if (highlighted_) toggle_highlight();
        json out = json::array();
        for (const Annotation& range : ranges_) {
            // Two edges with no text between them, as in `====`, give an empty range, which is
            // dropped.
            if (range.from >= range.to) continue;
            out.push_back({{"id", new_block_id()},
                           {"type", "highlight"},
                           {"attrs", {{"color", "yellow"}}},
                           {"range",
                            {{"anchor", {{"blockId", block_id}, {"offset", range.from}}},
                             {"head", {{"blockId", block_id}, {"offset", range.to}}}}}});
        }
        return out;
    }
    bool empty() const { return position_ == 0; }

    // Every piece of text ends up here, and this is where the position that highlight offsets rely
    // on moves forward. Text added to the runs in some other way would shift the ranges after it.
    void append(const std::string& text, const json& marks) {
        if (text.empty()) return;
        // Marks are sorted by their JSON text and duplicates removed, so that equal sets compare
        // equal whatever their nesting. `***a***` and `**_a_**` both give bold and italic in the
        // same order.
        json sorted = marks;
        std::sort(sorted.begin(), sorted.end(), [](const json& a, const json& b) { return a.dump() < b.dump(); });
        sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
        // Text with the same marks as the last run is joined to it, so the way cmark splits its
        // text nodes does not show in the result.
        if (!runs_.empty() && runs_.back()["marks"] == sorted)
            runs_.back()["text"].get_ref<std::string&>() += text;
        else
            runs_.push_back({{"text", text}, {"marks", sorted}});
        // Offsets are in UTF-16 units, not bytes: "é" is two bytes but moves the position by 1,
        // and an emoji outside the basic plane moves it by 2.
        position_ += utf16_units(text);
    }

private:
    // The first edge notes where the highlight starts and the second stores the range. In `a
    // ==bc== d` the edges come at positions 2 and 4, giving the range 2 to 4.
    void toggle_highlight() {
        if (highlighted_) ranges_.push_back({highlight_from_, position_});
        highlight_from_ = position_;
        highlighted_ = !highlighted_;
    }

    // An embed becomes an image reference plus its file name as plain text. A normal link becomes
    // text with a noteLink mark whose id stays empty until resolve_note_links runs.
    void wiki_link(const WikiLink& link) {
        if (link.embed) {
            note_.images.push_back(link.target);
            append(link.target, marks_);
            return;
        }
        json marks = marks_;
        marks.push_back({{"type", "noteLink"}, {"attrs", {{"noteId", ""}, {"noteTitle", link.target}}}});
        append(link.text.empty() ? link.target : link.text, marks);
    }

    // A linear search keeps the tags in order of first use. The comparison is exact, so `#Work`
    // and `#work` are two tags.
    void add_tag(const std::string& tag) {
        if (std::find(note_.tags.begin(), note_.tags.end(), tag) == note_.tags.end()) note_.tags.push_back(tag);
    }

    MarkdownNote& note_;
    const std::vector<WikiLink>& links_;
    json marks_ = json::array();
    json runs_ = json::array();
    std::vector<Annotation> ranges_;
    bool highlighted_ = false;
    std::size_t highlight_from_ = 0;
    std::size_t position_ = 0;
};

// Walks the block level of the tree and appends to the JSON array it is given. Lists come out flat
// with an indent, while blocks inside a quote are nested as its children.
class BlockReader {
public:
    BlockReader(MarkdownNote& note, const std::vector<WikiLink>& links) : note_(note), links_(links) {}

    void blocks_of(cmark_node* parent, json& out) {
        for (cmark_node* node = cmark_node_first_child(parent); node != nullptr; node = cmark_node_next(node))
            block(node, out);
    }

private:
    // The id is made first because the highlight ranges must refer to it. Children start out
    // empty; quote() fills them in afterwards.
    json make_block(const std::string& type, json attrs, InlineBuilder& builder) {
        std::string id = new_block_id();
        return {{"id", id},
                {"type", type},
                {"attrs", std::move(attrs)},
                {"content", builder.content()},
                {"children", json::array()},
                {"annotations", builder.annotations(id)}};
    }

    json inline_block(cmark_node* node, const std::string& type, json attrs) {
        InlineBuilder builder(note_, links_);
        inlines(node, builder);
        return make_block(type, std::move(attrs), builder);
    }

    void inlines(cmark_node* parent, InlineBuilder& builder) {
        for (cmark_node* node = cmark_node_first_child(parent); node != nullptr; node = cmark_node_next(node))
            inline_node(node, builder);
    }

    void wrapped(cmark_node* node, InlineBuilder& builder, json mark) {
        // The type is copied out before the mark is moved into the builder, since it is needed
        // again for the pop.
        std::string type = mark["type"];
        builder.push_mark(std::move(mark));
        inlines(node, builder);
        builder.pop_mark(type);
    }

    void inline_node(cmark_node* node, InlineBuilder& builder) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_TEXT: builder.text(literal_of(node)); return;
            // A line ending inside a paragraph is only a space in Markdown. It goes through text()
            // and so keeps the active marks, whereas a hard break below is added without marks.
            case CMARK_NODE_SOFTBREAK: builder.text(" "); return;
            case CMARK_NODE_LINEBREAK: builder.append("\n", json::array()); return;
            case CMARK_NODE_CODE: builder.code(literal_of(node)); return;
            case CMARK_NODE_EMPH: wrapped(node, builder, {{"type", "italic"}}); return;
            case CMARK_NODE_STRONG: wrapped(node, builder, {{"type", "bold"}}); return;
            case CMARK_NODE_LINK: {
                std::string href = builder.restore(url_of(node));
                wrapped(node, builder, {{"type", "link"}, {"attrs", {{"href", href}, {"title", ""}}}});
                return;
            }
            case CMARK_NODE_IMAGE: {
                // An image within running text cannot be a block of its own, so it is kept as
                // words: `![cat](a.png)` reads as "cat (a.png)", or just "a.png" without alt text.
                std::string alt = builder.restore(plain_text(node));
                std::string file = builder.restore(url_of(node));
                note_.images.push_back(file);
                builder.text(alt.empty() ? file : alt + " (" + file + ")");
                return;
            }
            case CMARK_NODE_HTML_INLINE: {
                std::string html = builder.restore(literal_of(node));
                std::string lower = common::to_lower(html);
                // The underline tags arrive as two separate nodes, not as one node with children.
                // The mark therefore stays active from `<u>` until `</u>` or the end of the block.
                if (lower == "<u>")
                    builder.push_mark({{"type", "underline"}});
                else if (lower == "</u>")
                    builder.pop_mark("underline");
                else if (lower == "<br>" || lower == "<br/>" || lower == "<br />")
                    builder.append("\n", json::array());
                else
                    builder.append(html, json::array());
                return;
            }
            default: break;
        }
        if (type_name(node) == "strikethrough") {
            wrapped(node, builder, {{"type", "strikethrough"}});
            return;
        }
        // An inline type with no rule of its own loses its formatting but keeps its text.
        inlines(node, builder);
    }

    std::string plain_text(cmark_node* node) {
        std::string out;
        for (cmark_node* child = cmark_node_first_child(node); child != nullptr; child = cmark_node_next(child)) {
            cmark_node_type type = cmark_node_get_type(child);
            if (type == CMARK_NODE_TEXT || type == CMARK_NODE_CODE || type == CMARK_NODE_HTML_INLINE)
                out += literal_of(child);
            else if (type == CMARK_NODE_SOFTBREAK || type == CMARK_NODE_LINEBREAK)
                out += " ";
            else
                out += plain_text(child);
        }
        return out;
    }

    // A paragraph that is only an image, for an address the app can show.
    bool image_block(cmark_node* paragraph, json& out) {
        cmark_node* child = cmark_node_first_child(paragraph);
        if (child == nullptr || cmark_node_next(child) != nullptr || cmark_node_get_type(child) != CMARK_NODE_IMAGE)
            return false;
        // This builder never gets text. It lends its restore() and then gives the image block its
        // single empty run.
        InlineBuilder empty(note_, links_);
        std::string src = empty.restore(url_of(child));
        // Addresses without http or https return false before anything is recorded. The caller
        // then reads the paragraph as inline text, and the image is added to the list there, once.
        if (src.rfind("https://", 0) != 0 && src.rfind("http://", 0) != 0) return false;
        note_.images.push_back(src);
        out.push_back(make_block("image", {{"src", src}, {"alt", empty.restore(plain_text(child))}}, empty));
        return true;
    }

    void block(cmark_node* node, json& out) {
        switch (cmark_node_get_type(node)) {
            case CMARK_NODE_HEADING: {
                int level = std::clamp(cmark_node_get_heading_level(node), 1, 3);
                json heading = inline_block(node, "heading", {{"level", level}});
                // Only level 1 counts, and only until one has given some text. A first heading
                // that is empty or blank leaves the field empty, so the next level-1 heading is
                // used.
                if (level == 1 && note_.first_heading.empty()) {
                    for (const json& run : heading["content"]) note_.first_heading += run["text"].get<std::string>();
                    note_.first_heading = common::trim(note_.first_heading);
                }
                out.push_back(std::move(heading));
                return;
            }
            case CMARK_NODE_PARAGRAPH:
                if (!image_block(node, out)) out.push_back(inline_block(node, "paragraph", json::object()));
                return;
            case CMARK_NODE_THEMATIC_BREAK: {
                InlineBuilder empty(note_, links_);
                out.push_back(make_block("horizontal-rule", json::object(), empty));
                return;
            }
            case CMARK_NODE_CODE_BLOCK: {
                const char* info = cmark_node_get_fence_info(node);
                std::string language = info ? common::trim(info) : "";
                // The info string may hold more than the language: "js title=x" gives "js". With
                // no space, find returns npos and the whole string is kept.
                language = language.substr(0, language.find(' '));
                std::string literal = literal_of(node);
                // cmark ends the literal with a newline that is not part of the code. Just one is
                // removed, so blank lines at the end of the code stay.
                if (!literal.empty() && literal.back() == '\n') literal.pop_back();
                InlineBuilder builder(note_, links_);
                builder.append(builder.restore(literal), json::array());
                out.push_back(make_block("code", {{"language", language.empty() ? "plain" : language}}, builder));
                return;
            }
            case CMARK_NODE_HTML_BLOCK: {
                std::string literal = literal_of(node);
                while (!literal.empty() && literal.back() == '\n') literal.pop_back();
                InlineBuilder builder(note_, links_);
                builder.append(builder.restore(literal), json::array());
                out.push_back(make_block("paragraph", json::object(), builder));
                return;
            }
            case CMARK_NODE_BLOCK_QUOTE: quote(node, out); return;
            case CMARK_NODE_LIST: list(node, 0, out); return;
            default: break;
        }
        if (type_name(node) == "table") {
            table(node, out);
            return;
        }
        // A container without a rule of its own is dropped, and its blocks are read into the same
        // array.
        blocks_of(node, out);
    }

    // Each row, the header included, becomes one paragraph with its cells joined by " | ". Cells
    // share the row's builder, so their marks and links are kept.
    void table(cmark_node* node, json& out) {
        for (cmark_node* row = cmark_node_first_child(node); row != nullptr; row = cmark_node_next(row)) {
            InlineBuilder builder(note_, links_);
            bool first = true;
            for (cmark_node* cell = cmark_node_first_child(row); cell != nullptr; cell = cmark_node_next(cell)) {
                if (!first) builder.append(" | ", json::array());
                first = false;
                inlines(cell, builder);
            }
            out.push_back(make_block("paragraph", json::object(), builder));
        }
    }

    // Names are compared without regard to case; a type that is not in the list, such as "danger",
    // becomes "info".
    static std::string callout_variant(std::string name) {
        name = common::to_lower(name);
        for (const char* known : {"note", "info", "tip", "warning", "error"})
            if (name == known) return name;
        return "info";
    }

    // The first paragraph becomes the quote's own text and the blocks after it become children. A
    // quote that starts with something else, such as a list, gets empty text and keeps everything
    // as children.
    void quote(cmark_node* node, json& out) {
        cmark_node* first = cmark_node_first_child(node);
        json children = json::array();
        std::string type = "blockquote";
        json attrs = json::object();
        InlineBuilder builder(note_, links_);
        if (first != nullptr && cmark_node_get_type(first) == CMARK_NODE_PARAGRAPH) {
            cmark_node* child = cmark_node_first_child(first);
            // `[!type]` arrives as the texts "[", "!type" and "]" (in any split).
            std::string marker;
            cmark_node* after = child;
            // Collecting stops at the first node that is not text, at a `]`, or once 40 bytes are
            // gathered, so a long paragraph is not copied whole just to look for a marker.
            while (after != nullptr && cmark_node_get_type(after) == CMARK_NODE_TEXT && marker.size() < 40 &&
                   marker.find(']') == std::string::npos) {
                marker += literal_of(after);
                after = cmark_node_next(after);
            }
            std::size_t close = marker.find(']');
            if (marker.rfind("[!", 0) == 0 && close != std::string::npos) {
                type = "callout";
                // For `[!tip] Title` the bracket is at 5, so the three characters from 2 are
                // "tip", and the rest " Title" becomes the start of the text.
                attrs = {{"variant", callout_variant(marker.substr(2, close - 2))}};
                // Text after the marker on its line (a callout's own title) starts the text.
                std::string rest = marker.substr(close + 1);
                std::size_t start = rest.find_first_not_of(' ');
                if (start != std::string::npos) builder.text(rest.substr(start));
                // With nothing behind the marker, the break that ends its line is skipped; it
                // would otherwise put a space or an empty line before the callout's text. After a
                // title the break stays and separates it from what follows.
                if (start == std::string::npos && after != nullptr &&
                    (cmark_node_get_type(after) == CMARK_NODE_SOFTBREAK ||
                     cmark_node_get_type(after) == CMARK_NODE_LINEBREAK))
                    after = cmark_node_next(after);
                for (cmark_node* rest = after; rest != nullptr; rest = cmark_node_next(rest))
                    inline_node(rest, builder);
            } else {
                // No marker was found, so the paragraph is read again from its first node and the
                // text gathered above is discarded.
                inlines(first, builder);
            }
            first = cmark_node_next(first);
        }
        for (cmark_node* rest = first; rest != nullptr; rest = cmark_node_next(rest)) block(rest, children);
        json quoted = make_block(type, std::move(attrs), builder);
        quoted["children"] = std::move(children);
        out.push_back(std::move(quoted));
    }

    // Items of nested lists go into the same array right after their parent item, with an indent
    // one higher. `- a` with `- b` below it gives two blocks with indents 0 and 1.
    void list(cmark_node* node, int depth, json& out) {
        bool ordered = cmark_node_get_list_type(node) == CMARK_ORDERED_LIST;
        for (cmark_node* item = cmark_node_first_child(node); item != nullptr; item = cmark_node_next(item)) {
            bool task = type_name(item) == "tasklist";
            json attrs =
                task ? json{{"checked", cmark_gfm_extensions_get_tasklist_item_checked(item)}, {"indent", depth}}
                     : json{{"indent", depth}, {"listType", ordered ? "ordered" : "bullet"}};
            std::string type = task ? "todo-item" : "list-item";
            cmark_node* child = cmark_node_first_child(item);
            if (child != nullptr && cmark_node_get_type(child) == CMARK_NODE_PARAGRAPH) {
                out.push_back(inline_block(child, type, attrs));
                child = cmark_node_next(child);
            } else {
                // An item that is empty or starts with another block still gets its own empty
                // block, so the bullet and its indent are not lost.
                InlineBuilder empty(note_, links_);
                out.push_back(make_block(type, attrs, empty));
            }
            // Only lists directly inside the item raise the depth. Other blocks follow the item in
            // the output without an indent, and a list within a quote starts again at 0.
            for (; child != nullptr; child = cmark_node_next(child)) {
                if (cmark_node_get_type(child) == CMARK_NODE_LIST)
                    list(child, depth + 1, out);
                else
                    block(child, out);
            }
        }
    }

    MarkdownNote& note_;
    const std::vector<WikiLink>& links_;
};

// The front matter's YAML and where the body starts.
std::size_t split_front_matter(std::string_view text, std::string& yaml) {
    // Returns the offset where the body starts. Without a complete front matter that is the start
    // of the text, after a byte order mark if there is one, and `yaml` is not touched.
    std::size_t start = 0;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) start = 3;
    auto line_is = [&text](std::size_t at, std::string_view mark) {
        if (text.compare(at, mark.size(), mark) != 0) return false;
        // Spaces and a carriage return may follow the mark, so files with Windows line endings
        // work. Other characters, as in `----`, mean the line is not a delimiter.
        std::size_t end = at + mark.size();
        while (end < text.size() && (text[end] == ' ' || text[end] == '\r')) ++end;
        return end == text.size() || text[end] == '\n';
    };
    if (!line_is(start, "---")) return start;
    std::size_t line = text.find('\n', start);
    if (line == std::string_view::npos) return start;
    for (std::size_t at = line + 1; at < text.size();) {
        if (line_is(at, "---") || line_is(at, "...")) {
            // In "---\na: 1\n---\nText" the opening line ends at 3 and the closing one starts at
            // 9, so the YAML is the five characters "a: 1\n" and the body starts at 13.
            yaml = std::string(text.substr(line + 1, at - line - 1));
            std::size_t end = text.find('\n', at);
            return end == std::string_view::npos ? text.size() : end + 1;
        }
        std::size_t next = text.find('\n', at);
        if (next == std::string_view::npos) break;
        at = next + 1;
    }
    // The opening line was never closed, so it is an ordinary divider and the text stays part of
    // the body.
    return start;
}

struct ParserDeleter {
    void operator()(cmark_parser* parser) const { cmark_parser_free(parser); }
};
// The tree returned by cmark_parser_finish belongs to the caller and is not released with the
// parser, so it needs a deleter of its own. Freeing the root frees the nodes below it.
struct NodeDeleter {
    void operator()(cmark_node* node) const { cmark_node_free(node); }
};

}  // namespace

MarkdownNote read_markdown(std::string_view raw) {
    // Bytes that are not UTF-8 become U+FFFD: blocks hold text only.
    std::string text;
    text.reserve(raw.size());
    for (std::size_t pos = 0; pos < raw.size();) common::append_utf8(text, common::next_code_point(raw, pos));
    // The registry of extensions is global to the process, so call_once keeps readers on several
    // threads from setting it up at the same time.
    static std::once_flag registered;
    std::call_once(registered, [] { cmark_gfm_core_extensions_ensure_registered(); });
    MarkdownNote note;
    std::size_t body_start = split_front_matter(text, note.front_matter);
    std::vector<WikiLink> links;
    std::string body = take_out_extensions(std::string_view(text).substr(body_start), links);

    std::unique_ptr<cmark_parser, ParserDeleter> parser(cmark_parser_new(CMARK_OPT_DEFAULT));
    for (const char* name : {"table", "strikethrough", "tasklist"}) {
        // Extensions must be attached before the text is fed, and one that is not found is passed
        // over. Without "table", for instance, rows would be read as ordinary paragraphs.
        if (cmark_syntax_extension* extension = cmark_find_syntax_extension(name))
            cmark_parser_attach_syntax_extension(parser.get(), extension);
    }
    cmark_parser_feed(parser.get(), body.data(), body.size());
    std::unique_ptr<cmark_node, NodeDeleter> root(cmark_parser_finish(parser.get()));
    if (root) BlockReader(note, links).blocks_of(root.get(), note.blocks);
    return note;
}

// Changes the blocks in place and goes down through their children. The text of a run is not
// altered, only its list of marks is rebuilt.
void resolve_note_links(json& blocks, const std::function<std::string(const std::string&)>& lookup) {
    for (json& block : blocks) {
        if (!block.is_object()) continue;
        if (block.contains("content") && block["content"].is_array()) {
            for (json& run : block["content"]) {
                json kept = json::array();
                for (json& mark : run["marks"]) {
                    if (mark.value("type", "") != "noteLink") {
                        kept.push_back(mark);
                        continue;
                    }
                    std::string id = lookup(mark["attrs"].value("noteTitle", std::string()));
                    // An empty id means the title is unknown. The mark is left out of the kept
                    // list, while other marks on the same run, such as bold, remain.
                    if (id.empty()) continue;
                    mark["attrs"]["noteId"] = id;
                    kept.push_back(mark);
                }
                run["marks"] = std::move(kept);
            }
        }
        if (block.contains("children") && block["children"].is_array()) resolve_note_links(block["children"], lookup);
    }
}

}  // namespace kov::transfer
