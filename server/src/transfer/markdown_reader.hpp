// Markdown read into note blocks (cmark-gfm with its table, strikethrough and
// task list extensions): headings 1-3 (deeper ones read as 3), paragraphs,
// lists and checklists with their nesting, quotes, `> [!type]` callouts,
// fenced code, dividers, the five marks, `==highlights==`, `[[Title]]` and
// `[[Title|text]]` note links, images, and `#tags`. Tables and HTML become
// plain text. Front matter (YAML between `---` lines) is split off first.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kov::transfer {

struct MarkdownNote {
    std::string front_matter;  // the YAML text, empty when there is none
    nlohmann::json blocks = nlohmann::json::array();
    std::string first_heading;      // the text of the first level-1 heading
    std::vector<std::string> tags;  // `#tags` of the text, in order, once each
    // Images the note refers to (destination or embedded file name), in order.
    std::vector<std::string> images;
};

// Reads a Markdown file. Note links come out as `noteLink` marks with an empty
// `noteId` and the target in `noteTitle` (see resolve_note_links).
MarkdownNote read_markdown(std::string_view text);

// Gives each note link of the blocks the id that `lookup` finds for its
// title; links whose title it does not know become plain text.
void resolve_note_links(nlohmann::json& blocks, const std::function<std::string(const std::string&)>& lookup);

// A fresh random id for a block or an annotation.
std::string new_block_id();

}  // namespace kov::transfer
