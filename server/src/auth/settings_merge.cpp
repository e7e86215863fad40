#include "auth/settings_merge.hpp"

namespace kov::auth {

nlohmann::json merge_settings(const nlohmann::json& base, const nlohmann::json& patch) {
    nlohmann::json merged = base.is_object() ? base : nlohmann::json::object();
    if (!patch.is_object()) return merged;
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        auto existing = merged.find(it.key());
        if (existing != merged.end() && existing->is_object() && it.value().is_object())
            *existing = merge_settings(*existing, it.value());
        else
            merged[it.key()] = it.value();
    }
    return merged;
}

}  // namespace kov::auth
