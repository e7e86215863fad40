// What the storage service reads out of a note's stored content (the note
// envelope, a bare document or plain text): the plain text for search and
// the AI, the list preview, and the envelope's entities and mood.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kov::storage {

inline constexpr std::size_t preview_limit = 180;

struct NoteContent {
    std::string plain_text;   // one line per non-empty block, nested blocks included
    std::string preview;      // the first 180 characters of the top-level blocks' text
    nlohmann::json entities;  // the envelope's `entities` list, or null
    nlohmann::json mood;      // the envelope's `mood` object, or null
};

NoteContent read_note_content(std::string_view content);

// The text of each top-level block of the content's document; plain-text
// content becomes paragraphs split at blank lines.
std::vector<std::string> top_level_block_texts(const nlohmann::json& parsed, std::string_view content);
// Joins block texts until 180 characters are reached, then cuts and trims.
std::string preview_text(const std::vector<std::string>& block_texts, std::size_t limit = preview_limit);

}  // namespace kov::storage
