// A note's document written as Markdown: headings, paragraphs, lists and
// checklists with their indentation, quotes, callouts, fenced code, dividers,
// images, the five marks, highlights and note links. Text that Markdown would
// read as syntax is escaped, so reading the file back gives the same blocks.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

namespace kov::transfer {

// The Markdown of the document's blocks, one blank line between blocks (none
// between the items of one list), ending with a newline when not empty.
std::string markdown_of_document(const nlohmann::json& document);

// The text escaped for Markdown inline content.
std::string escape_markdown_text(std::string_view text, bool line_start);

}  // namespace kov::transfer
