// What a new storage account starts with: the default entity categories and
// the preset mood activities.
#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace kov::storage {

// One category of each type (book, project, person, other) with fixed ids.
const nlohmann::json& default_categories();

struct PresetActivity {
    std::string_view label;
    std::string_view kind;
};
// The current presets, then the planned ones, each in their fixed order.
const std::vector<PresetActivity>& preset_activities();

// The identity of an activity label within its kind: trimmed and lower-cased.
std::string activity_key(std::string_view label);

}  // namespace kov::storage
