/*
 * Turns a note's stored content into search text, a list preview, entities and mood.
 * `read_note_content` parses the content once without exceptions and hands the result to the
 * helpers, which choose between an envelope, a bare document and plain text. Content that isn't
 * JSON is no error: it is read as plain text.
 */
#include "storage/note_content.hpp"

#include "common/utf8.hpp"
#include "text/plain_text.hpp"

namespace kov::storage {

using nlohmann::json;

static bool is_envelope(const json& value) {
    if (!value.is_object()) return false;
    auto format = value.find("format");
    return format != value.end() && *format == "kov.document" && value.contains("document");
}

// The pointer leads into `value`, so it lasts only as long as that JSON does.
static const json* document_of(const json& value) {
    if (is_envelope(value)) return &value["document"];
    if (value.is_object() && value.contains("id") && value.contains("blocks") &&
        value.contains("crossBlockAnnotations"))
        return &value;
    return nullptr;
}

std::vector<std::string> top_level_block_texts(const json& parsed, std::string_view content) {
    std::vector<std::string> texts;
    if (const json* document = document_of(parsed)) {
        auto blocks = document->find("blocks");
        if (blocks != document->end() && blocks->is_array())
            for (const json& block : *blocks) texts.push_back(text::block_text(block));
        return texts;
    }
    // Plain text: paragraphs at every run of two or more line breaks.
    std::string normal;
    normal.reserve(content.size());
    for (size_t i = 0; i < content.size(); ++i) {
        // Drops the \r of each \r\n, so "a\r\n\r\nb" also splits at "\n\n"; a lone \r stays.
        if (content[i] == '\r' && i + 1 < content.size() && content[i + 1] == '\n') continue;
        normal.push_back(content[i]);
    }
    size_t start = 0;
    while (start <= normal.size()) {
        size_t breaks = normal.find("\n\n", start);
        std::string piece = normal.substr(start, breaks == std::string::npos ? std::string::npos : breaks - start);
        if (!piece.empty()) texts.push_back(common::collapse_whitespace(piece));
        if (breaks == std::string::npos) break;
        // Skips the whole run of breaks, so "a\n\n\n\nb" gives two paragraphs and no empty one
        // between them.
        start = breaks;
        while (start < normal.size() && normal[start] == '\n') ++start;
    }
    return texts;
}

std::string preview_text(const std::vector<std::string>& block_texts, std::size_t limit) {
    std::string joined;
    for (const std::string& block : block_texts) {
        if (block.empty()) continue;
        if (!joined.empty()) joined.push_back(' ');
        joined += block;
        // Stops early, so a long note isn't joined whole for a short preview. The limit counts
        // UTF-16 units.
        if (common::utf16_length(joined) >= limit) break;
    }
    // Trimming comes after the cut, which may end on a space, so the preview can be shorter than
    // the limit.
    return common::trim(common::utf16_prefix(joined, limit));
}

NoteContent read_note_content(std::string_view content) {
    NoteContent result;
    json parsed = json::parse(content, nullptr, false);
    // Failed parsing and a literal `null` both become null here, and both take the plain-text path
    // below.
    if (parsed.is_discarded()) parsed = nullptr;
    result.preview = preview_text(top_level_block_texts(parsed, content));
    result.plain_text = parsed.is_null() ? common::trim(content) : text::extract_plain_text_of(parsed);
    if (is_envelope(parsed)) {
        auto entities = parsed.find("entities");
        if (entities != parsed.end() && entities->is_array()) result.entities = *entities;
        auto mood = parsed.find("mood");
        if (mood != parsed.end() && mood->is_object()) result.mood = *mood;
    }
    return result;
}

}  // namespace kov::storage
