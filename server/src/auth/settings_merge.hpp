// Merging a settings patch into a user's settings.
#pragma once

#include <nlohmann/json.hpp>

namespace kov::auth {

// A copy of `base` (an empty object when it is not one) with each member of
// `patch` applied: two objects merge recursively, anything else (arrays and
// null included) replaces.
nlohmann::json merge_settings(const nlohmann::json& base, const nlohmann::json& patch);

}  // namespace kov::auth
