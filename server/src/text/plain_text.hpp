// The plain text of a stored note: one line per non-empty block (nested
// blocks included), from the note envelope, a bare document, their JSON text
// or plain text.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kov::text {

// The inline text of one block: its `content` runs' texts joined (or its
// `inlines` when it has no `content`), whitespace collapsed and trimmed.
std::string block_text(const nlohmann::json& block);

// The plain text of a stored value given as JSON text (or plain text).
std::string extract_plain_text(std::string_view stored);
// The same for an already parsed value.
std::string extract_plain_text_of(const nlohmann::json& value);

}  // namespace kov::text
