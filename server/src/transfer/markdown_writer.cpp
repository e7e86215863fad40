/*
 * Writes a note document as Markdown. Writer goes through the flat blocks that DocumentWalk
 * supplies, turns each into text and joins them with blank lines, or single line breaks between
 * list items. Inline text passes through pieces_of, with_spaces_outside and inline_markdown in
 * that order, which nest the marks properly and escape ordinary text. The columns of the open list
 * items are the one state carried from block to block, so blocks must be written in document
 * order. Blocks inside a quote go through a fresh Writer, and its lines are then prefixed.
 */
#include "transfer/markdown_writer.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "transfer/document_walk.hpp"

namespace kov::transfer {

using nlohmann::json;

namespace {

// Marks that wrap text, outermost first. Code and note links are written
// whole (their text is not Markdown), so they are not in this list.
enum class Wrap { link, highlight, bold, italic, strikethrough, underline };

// Equality includes the address, so two neighbouring links to different places are closed and
// opened again, while text in several pieces under one address stays a single link.
struct WrapMark {
    Wrap kind;
    std::string href;  // links only
    bool operator==(const WrapMark& other) const { return kind == other.kind && href == other.href; }
};

// One stretch of text with the same marks. Wraps are delimiters that may stay open across pieces;
// code and note links are flags because they are written as one unit.
struct Piece {
    std::string text;
    std::vector<WrapMark> wraps;  // in the order of Wrap
    bool code = false;
    std::string note_link_title;  // set for a note link
    bool note_link = false;
};

// Links and underline have bracket-like delimiters that work next to a space. The others stand for
// nothing when a space is on their inner side, so they need with_spaces_outside.
bool flank_sensitive(Wrap kind) { return kind != Wrap::link && kind != Wrap::underline; }

std::string open_of(const WrapMark& mark) {
    switch (mark.kind) {
        case Wrap::link: return "[";
        case Wrap::highlight: return "==";
        case Wrap::bold: return "**";
        case Wrap::italic: return "*";
        case Wrap::strikethrough: return "~~";
        case Wrap::underline: return "<u>";
    }
    return {};
}

// An address with spaces, brackets or backslashes, or an empty one, goes into the angle form: `my
// file.png` becomes `<my file.png>`. Line breaks are dropped since that form cannot hold them.
std::string link_destination(const std::string& href) {
    bool plain = !href.empty() && std::none_of(href.begin(), href.end(), [](char c) {
        return c == ' ' || c == '(' || c == ')' || c == '<' || c == '>' || c == '\n' || c == '\\';
    });
    if (plain) return href;
    std::string out = "<";
    for (char c : href) {
        if (c == '<' || c == '>' || c == '\\') out.push_back('\\');
        if (c != '\n') out.push_back(c);
    }
    return out + ">";
}

// Must mirror open_of for each kind. Only the link differs in substance, since its address is
// written when it closes.
std::string close_of(const WrapMark& mark) {
    switch (mark.kind) {
        case Wrap::link: return "](" + link_destination(mark.href) + ")";
        case Wrap::highlight: return "==";
        case Wrap::bold: return "**";
        case Wrap::italic: return "*";
        case Wrap::strikethrough: return "~~";
        case Wrap::underline: return "</u>";
    }
    return {};
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A code span whose fence is longer than any run of backticks inside.
std::string code_span(const std::string& text) {
    std::size_t longest = 0, run = 0;
    for (char c : text) {
        run = c == '`' ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    // For "a`b" the longest run is 1, so the fence has two backticks and the one inside cannot end
    // the span.
    std::string fence(longest + 1, '`');
    // A backtick at the edge would merge with the fence. Markdown also strips one space from each
    // side when both sides have one, so text that starts with a blank gets an extra pair to lose.
    bool pad = !text.empty() && (text.front() == '`' || text.back() == '`' || is_blank(text.front()));
    std::string inner;
    // A code span cannot hold a hard line break, so breaks become spaces.
    for (char c : text) inner.push_back(c == '\n' ? ' ' : c);
    return pad ? fence + " " + inner + " " + fence : fence + inner + fence;
}

std::vector<Piece> pieces_of(const InlineText& text) {
    std::vector<Piece> pieces;
    for (const InlineSpan& span : text) {
        Piece piece;
        piece.text = span.text;
        for (const json& mark : span.marks) {
            const std::string type = mark.value("type", "");
            const json attrs = mark.value("attrs", json::object());
            if (type == "bold") piece.wraps.push_back({Wrap::bold, {}});
            if (type == "italic") piece.wraps.push_back({Wrap::italic, {}});
            if (type == "strikethrough") piece.wraps.push_back({Wrap::strikethrough, {}});
            if (type == "underline") piece.wraps.push_back({Wrap::underline, {}});
            if (type == "code") piece.code = true;
            if (type == "link" && attrs.is_object())
                piece.wraps.push_back({Wrap::link, attrs.value("href", std::string())});
            if (type == "noteLink" && attrs.is_object()) {
                piece.note_link = true;
                piece.note_link_title = attrs.value("noteTitle", std::string());
            }
        }
        if (span.highlighted) piece.wraps.push_back({Wrap::highlight, {}});
        // A fixed order lets neighbouring pieces share a common beginning of their wraps.
        // inline_markdown compares from the front, so in varying order it would close and reopen
        // marks needlessly.
        std::sort(piece.wraps.begin(), piece.wraps.end(),
                  [](const WrapMark& a, const WrapMark& b) { return a.kind < b.kind; });
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

bool has_wrap(const Piece& piece, const WrapMark& mark) {
    return std::find(piece.wraps.begin(), piece.wraps.end(), mark) != piece.wraps.end();
}

// Emphasis next to a space does not open or close, so spaces at the edge of
// an emphasised stretch move outside it.
std::vector<Piece> with_spaces_outside(std::vector<Piece> pieces) {
    // Bold "a " followed by plain "b" comes out as `**a** b`, because the space becomes a piece of
    // its own without the bold. The text keeps its characters and their order.
    std::vector<Piece> out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        Piece piece = std::move(pieces[i]);
        // The blanks inside code and note links belong to their content, so these pieces pass
        // unchanged.
        if (piece.code || piece.note_link) {
            out.push_back(std::move(piece));
            continue;
        }
        // The space keeps a sensitive mark only if the neighbour has it too. Between two bold
        // pieces it therefore stays bold, and the stretch is not broken into two.
        auto outside_of = [&piece](const Piece* neighbour) {
            Piece space;
            for (const WrapMark& mark : piece.wraps)
                if (!flank_sensitive(mark.kind) || (neighbour != nullptr && has_wrap(*neighbour, mark)))
                    space.wraps.push_back(mark);
            return space;
        };
        std::size_t lead = 0;
        while (lead < piece.text.size() && is_blank(piece.text[lead])) ++lead;
        if (lead > 0) {
            // The piece before is looked up in the output because its entry in `pieces` has
            // already been moved from. The one after, used for the trailing space, is still intact
            // in `pieces`.
            Piece space = outside_of(out.empty() ? nullptr : &out.back());
            space.text = piece.text.substr(0, lead);
            piece.text.erase(0, lead);
            out.push_back(std::move(space));
        }
        // A piece of blanks alone was already written as the leading space, so nothing is left to
        // add.
        if (piece.text.empty()) continue;
        std::size_t trail = 0;
        while (trail < piece.text.size() && is_blank(piece.text[piece.text.size() - 1 - trail])) ++trail;
        Piece space;
        if (trail > 0) {
            space = outside_of(i + 1 < pieces.size() ? &pieces[i + 1] : nullptr);
            space.text = piece.text.substr(piece.text.size() - trail);
            piece.text.resize(piece.text.size() - trail);
        }
        out.push_back(std::move(piece));
        if (trail > 0) out.push_back(std::move(space));
    }
    return out;
}

// The inline text; `continuation` starts each line after a line break.
std::string inline_markdown(const InlineText& text, const std::string& continuation) {
    std::vector<Piece> pieces = with_spaces_outside(pieces_of(text));
    std::string out;
    // The delimiters now open, outermost first. They are closed from the back, which keeps them
    // properly nested.
    std::vector<WrapMark> open;
    bool line_start = true;
    auto close_to = [&](std::size_t keep) {
        while (open.size() > keep) {
            out += close_of(open.back());
            open.pop_back();
        }
    };
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const Piece& piece = pieces[i];
        // Finds how many open marks the next piece shares. Bold "a" then bold and italic "b" share
        // one, so only the italic is opened, and the result is `**a*b***`.
        std::size_t common = 0;
        while (common < open.size() && common < piece.wraps.size() && open[common] == piece.wraps[common]) ++common;
        close_to(common);
        for (std::size_t k = common; k < piece.wraps.size(); ++k) {
            out += open_of(piece.wraps[k]);
            open.push_back(piece.wraps[k]);
            // A delimiter now stands at the start of the line, so the text after it can no longer
            // be read as a list marker or an underline and needs no escape for that.
            line_start = false;
        }
        if (piece.note_link) {
            // The title is written as it is, without escapes, and the text follows a bar only when
            // it differs: `[[Plan]]` or `[[Plan|the plan]]`.
            std::string title = piece.note_link_title.empty() ? piece.text : piece.note_link_title;
            out += "[[" + title;
            if (piece.text != title) out += "|" + piece.text;
            out += "]]";
            line_start = false;
            // A run of one note link spread over several pieces is written once.
            while (i + 1 < pieces.size() && pieces[i + 1].note_link &&
                   pieces[i + 1].note_link_title == piece.note_link_title && pieces[i + 1].wraps == piece.wraps) {
                ++i;
            }
            continue;
        }
        if (piece.code) {
            out += code_span(piece.text);
            line_start = false;
            continue;
        }
        std::size_t start = 0;
        // The comparison includes the end, so text that finishes with a break still gets its last,
        // empty line and the loop leaves through the break below.
        while (start <= piece.text.size()) {
            std::size_t newline = piece.text.find('\n', start);
            std::string_view line =
                std::string_view(piece.text)
                    .substr(start, newline == std::string::npos ? std::string::npos : newline - start);
            out += escape_markdown_text(line, line_start);
            if (!line.empty()) line_start = false;
            if (newline == std::string::npos) break;
            // A backslash before the line ending is a hard break. The continuation then keeps the
            // next line inside its block; under a "- " item it is two spaces.
            out += "\\\n" + continuation;
            line_start = true;
            start = newline + 1;
        }
    }
    close_to(0);
    return out;
}

// Web addresses stay as they are. For other sources only the last path part is kept, so
// "files/ab/cat.png" becomes "attachments/cat.png".
std::string image_destination(const std::string& src) {
    if (src.rfind("http://", 0) == 0 || src.rfind("https://", 0) == 0) return link_destination(src);
    std::size_t slash = src.find_last_of('/');
    std::string file = slash == std::string::npos ? src : src.substr(slash + 1);
    return link_destination("attachments/" + file);
}

std::string prefixed(const std::string& text, const std::string& prefix) {
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t newline = text.find('\n', start);
        std::string line = text.substr(start, newline == std::string::npos ? std::string::npos : newline - start);
        // An empty line gets the prefix without its trailing spaces, so "> " becomes ">". Each
        // line written ends with a newline, and empty text gives nothing at all.
        out += (line.empty() ? std::string(prefix.substr(0, prefix.find_last_not_of(' ') + 1)) : prefix) + line + "\n";
        if (newline == std::string::npos) break;
        start = newline + 1;
    }
    return out;
}

class Writer {
public:
    // `document` must outlive the writer.
    explicit Writer(const json& document) : walk_(document) {}

    std::string write() {
        std::string out;
        const std::vector<FlatBlock>& blocks = walk_.blocks();
        bool previous_item = false;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            const FlatBlock& block = blocks[i];
            bool item = block.type == "list-item" || block.type == "todo-item";
            // A block that is not a list item ends the list, so a later item starts again from the
            // left margin.
            if (!item) list_columns_.clear();
            std::string text = write_block(block);
            // A block without output leaves no gap. It is skipped before previous_item changes, so
            // the separator depends on the last block that was really written.
            if (text.empty()) continue;
            if (!out.empty()) out += item && previous_item ? "\n" : "\n\n";
            out += text;
            previous_item = item;
        }
        if (!out.empty()) out += "\n";
        return out;
    }

private:
    std::string write_block(const FlatBlock& block) {
        // The lookups below need an object to fall back to their defaults, so a block without
        // attrs gets the empty one.
        const json& attrs = block.block->contains("attrs") ? (*block.block)["attrs"] : empty_;
        if (block.type == "heading") {
            int level = std::clamp(attrs.value("level", 1), 1, 3);
            return std::string(static_cast<std::size_t>(level), '#') + " " + single_line(block);
        }
        if (block.type == "code") return code_block(block, attrs);
        if (block.type == "horizontal-rule") return "---";
        if (block.type == "image") {
            return "![" + escape_markdown_text(attrs.value("alt", std::string()), false) + "](" +
                   image_destination(attrs.value("src", std::string())) + ")";
        }
        if (block.type == "list-item" || block.type == "todo-item") return list_item(block, attrs);
        if (block.type == "blockquote" || block.type == "callout") {
            std::string body = inline_markdown(walk_.inline_text(block), "> ");
            std::string lines;
            if (block.type == "callout") lines = "[!" + attrs.value("variant", std::string("info")) + "]\n";
            lines += body;
            return quote_children(prefixed(lines, "> "), block);
        }
        return inline_markdown(walk_.inline_text(block), "");
    }

    // Blocks inside a quote are written inside it.
    std::string quote_children(std::string quoted, const FlatBlock& block) {
        // Each child becomes a small document of its own, which lets a nested quote or list go
        // through the same code. A lone ">" line before each child keeps it apart from the text
        // above without ending the quote.
        std::string children;
        for (const json& child : block.children()) {
            // The walk points into the document, which must outlive it.
            const json inside{{"blocks", json::array({child})}, {"crossBlockAnnotations", json::array()}};
            Writer inner(inside);
            std::string text = inner.write();
            // write() ends with a newline, which is taken off here because prefixed() adds one to
            // each line itself.
            if (!text.empty()) children += ">\n" + prefixed(text.substr(0, text.size() - 1), "> ");
        }
        quoted += children;
        if (!quoted.empty() && quoted.back() == '\n') quoted.pop_back();
        return quoted;
    }

    std::string single_line(const FlatBlock& block) {
        InlineText text = walk_.inline_text(block);
        // A heading ends with its line, so a break inside would push the rest out into a
        // paragraph. The spans are a local copy, and the document is not changed.
        for (InlineSpan& span : text) std::replace(span.text.begin(), span.text.end(), '\n', ' ');
        return inline_markdown(text, "");
    }

    std::string code_block(const FlatBlock& block, const json& attrs) {
        std::string text;
        for (const InlineSpan& span : walk_.inline_text(block)) text += span.text;
        std::size_t longest = 0, run = 0;
        for (char c : text) {
            run = c == '`' ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        // A fence has at least three backticks and one more than the longest run inside, so code
        // that contains a three-backtick fence gets four. The code itself is written without
        // escapes.
        std::string fence(std::max<std::size_t>(3, longest + 1), '`');
        std::string language = attrs.value("language", std::string());
        // The reader sets "plain" when a fence names no language, so it is left out again here.
        if (language == "plain") language.clear();
        return fence + language + "\n" + text + (text.empty() ? "" : "\n") + fence;
    }

    std::string list_item(const FlatBlock& block, const json& attrs) {
        // Negative indents count as 0 before the cast, where they would otherwise turn into a huge
        // number.
        std::size_t level = static_cast<std::size_t>(std::max(0, attrs.value("indent", 0))) + block.depth;
        // An item can be at most one level below the one before it. One with indent 3 at the start
        // of a list is written at level 0, since four or more spaces could make it a code block.
        level = std::min(level, list_columns_.size());
        std::size_t column = level == 0 ? 0 : list_columns_[level - 1];
        // Forgets deeper levels of earlier items, so the next child lines up with this item and
        // not with an old one.
        list_columns_.resize(level);
        bool ordered = block.type == "list-item" && (attrs.value("listType", std::string()) == "ordered" ||
                                                     attrs.value("listType", std::string()) == "numbered");
        std::string marker = ordered ? "1. " : "- ";
        // Stores the column where this item's text starts, which is where its children begin. A "-
        // " item stores 2, a "1. " item below it is indented by 2 and stores 5, and a child of
        // that is indented by 5.
        list_columns_.push_back(column + marker.size());
        std::string indent(column, ' ');
        std::string continuation(column + marker.size(), ' ');
        std::string box;
        // The box counts as text of the item, so it does not widen the indent of later lines or
        // children.
        if (block.type == "todo-item") box = attrs.value("checked", false) ? "[x] " : "[ ] ";
        std::string body = inline_markdown(walk_.inline_text(block), continuation);
        return indent + marker + box + body;
    }

    DocumentWalk walk_;
    // Entry k is the text column of the open item at level k; its size is the number of open
    // levels.
    std::vector<std::size_t> list_columns_;
    const json empty_ = json::object();
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// `line_start` says that the text begins a line in the output, which matters for characters that
// mean something only there. A backslash is itself escaped, so existing ones stay visible.
std::string escape_markdown_text(std::string_view text, bool line_start) {
    std::string out;
    out.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        bool escape = false;
        switch (c) {
            case '\\':
            case '`':
            case '*':
            case '_':
            case '[':
            case ']':
            case '<':
            case '>':
            case '~':
            case '|':
            case '&':
            case '#':
            case '!': escape = true; break;
            case '=':
                // A single `=` within a line is harmless, but a pair would be read as a highlight,
                // so both are escaped. One at the start of a line could turn the line above into a
                // heading.
                escape = (i + 1 < text.size() && text[i + 1] == '=') || (i > 0 && text[i - 1] == '=') ||
                         (line_start && i == 0);
                break;
            case '+':
            case '-': escape = line_start && out.empty(); break;
            case '.':
            case ')':
                // Only digits before the sign make a numbered list: "12. x" becomes "12\. x",
                // while "v1.2" stays as it is.
                escape =
                    line_start && i > 0 && std::all_of(text.begin(), text.begin() + static_cast<long>(i), is_digit);
                break;
            default: break;
        }
        // Markdown strips blanks at the start of a line, so the first one is written as a
        // character reference. A tab in that place becomes a space.
        if (line_start && i == 0 && is_blank(c)) {
            out += "&#32;";
            continue;
        }
        if (escape) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

// The Writer lives only for this call, so the caller's document outlasts the pointers that the
// walk holds into it.
std::string markdown_of_document(const json& document) { return Writer(document).write(); }

}  // namespace kov::transfer
