// Note templates: the built-in ones every user has, and the reading of a
// user's own list as a client sends it.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <variant>

namespace kov::storage {

// The built-in templates, each {id, name, content, builtIn: true}; their
// content is a note envelope of headings, each followed by an empty paragraph.
const nlohmann::json& builtin_templates();

// The user's own templates from a client's list: each entry an object with an
// `id` (a note id's characters), a `name` (1 to 120 characters after trimming,
// inner whitespace collapsed) and a `content` text; entries marked `builtIn`
// or with a built-in id are left out, so that a client may send back the whole
// list it read; a repeated id is an error. Stored as {id, name, content}.
// Holds a Russian error message instead when an entry is malformed.
std::variant<nlohmann::json, std::string> read_own_templates(const nlohmann::json& list);

// The list the client reads: the built-in templates, then the user's own
// (marked `builtIn: false`).
nlohmann::json all_templates(const nlohmann::json& own);

}  // namespace kov::storage
