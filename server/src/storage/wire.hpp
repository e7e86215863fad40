// The JSON shapes of the storage service's answers and the checks of its
// request values.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "storage/backend.hpp"

namespace kov::storage {

// ISO-8601 UTC with milliseconds: 2024-05-01T09:30:00.250Z.
std::string iso_utc(std::int64_t ms);
// 1 to 128 ASCII letters, digits, '.', '_' or '-'.
bool valid_note_id(std::string_view id);

nlohmann::json summary_json(const StoredNote& note);
nlohmann::json note_json(const StoredNote& note);
nlohmann::json activity_json(const MoodActivity& activity);

}  // namespace kov::storage
