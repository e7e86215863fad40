/*
 * Lays a JSON patch over stored settings, recursing where both sides hold an object and counting
 * depth from 1 up to kMaxJsonDepth.
 */
#include "auth/settings_merge.hpp"

#include "common/json_depth.hpp"

namespace kov::auth {

static nlohmann::json merge_at(const nlohmann::json& base, const nlohmann::json& patch, int depth) {
    // Base {"a":{"x":1},"b":2} with patch {"a":{"y":3},"b":null} gives
    // {"a":{"x":1,"y":3},"b":null}: null is stored and removes nothing.
    nlohmann::json merged = base.is_object() ? base : nlohmann::json::object();
    if (!patch.is_object()) return merged;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        auto existing = merged.find(it.key());
        // Below the nesting limit the patch's member replaces the stored one whole.
        if (existing != merged.end() && existing->is_object() && it.value().is_object() &&
            depth < common::kMaxJsonDepth)
            *existing = merge_at(*existing, it.value(), depth + 1);
        else
            merged[it.key()] = it.value();
    }
    return merged;
}

nlohmann::json merge_settings(const nlohmann::json& base, const nlohmann::json& patch) {
    return merge_at(base, patch, 1);
}

}  // namespace kov::auth
