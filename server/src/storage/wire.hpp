// The JSON shapes of the storage service's answers and the checks of its
// request values.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "storage/backend.hpp"

namespace kov::storage {

// 1 to 128 ASCII letters, digits, '.', '_' or '-'.
bool valid_note_id(std::string_view id);

nlohmann::json summary_json(const StoredNote& note);
nlohmann::json note_json(const StoredNote& note);
nlohmann::json activity_json(const MoodActivity& activity);
// A revision without its content: id, version, title, savedAt, kind, words.
nlohmann::json revision_json(const Revision& revision);

}  // namespace kov::storage
