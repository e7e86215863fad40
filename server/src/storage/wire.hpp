// The JSON shapes of the storage service's answers and the checks of its
// request values.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "storage/backend.hpp"

namespace kov::storage {

// 1 to 128 ASCII letters, digits, '.', '_' or '-'.
bool valid_note_id(std::string_view id);

// A JSON column as stored: null when absent or not valid JSON.
nlohmann::json parse_json_column(const std::optional<std::string>& text);
// A value for a JSON column: absent (SQL NULL) for a JSON null.
std::optional<std::string> json_column_or_null(const nlohmann::json& value);

nlohmann::json summary_json(const StoredNote& note);
nlohmann::json note_json(const StoredNote& note);
nlohmann::json activity_json(const MoodActivity& activity);
// A revision without its content: id, version, title, savedAt, kind, words.
nlohmann::json revision_json(const Revision& revision);

}  // namespace kov::storage
