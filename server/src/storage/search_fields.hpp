// What the indexes of notes read besides the title and the text: the names of
// the note's entities, and the title's key for finding notes by the
// beginning of their title.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace kov::storage {

// The `name` of each entity of a note's `entities` list, one a line; empty
// without entities.
std::string entity_names(const nlohmann::json& entities);

// A title as it is looked up by its beginning: lower case, ё as е, inner
// whitespace as one space, trimmed.
std::string title_key(std::string_view title);

// The least text greater than every title key beginning with `key_prefix`
// (compared byte by byte), so that those keys are [key_prefix, bound).
std::string title_key_bound(std::string_view key_prefix);

}  // namespace kov::storage
