#include "storage/search_fields.hpp"

#include "common/utf8.hpp"

namespace kov::storage {

std::string entity_names(const nlohmann::json& entities) {
    std::string names;
    if (!entities.is_array()) return names;
    for (const nlohmann::json& entity : entities) {
        if (!entity.is_object()) continue;
        auto name = entity.find("name");
        if (name == entity.end() || !name->is_string()) continue;
        if (!names.empty()) names.push_back('\n');
        names += name->get_ref<const std::string&>();
    }
    return names;
}

std::string title_key(std::string_view title) {
    std::string collapsed = common::collapse_whitespace(title);
    std::string key;
    key.reserve(collapsed.size());
    for (std::size_t pos = 0; pos < collapsed.size();) {
        char32_t lower = common::to_lower(common::next_code_point(collapsed, pos));
        common::append_utf8(key, lower == 0x451 ? char32_t{0x435} : lower);  // ё → е
    }
    return key;
}

std::string title_key_bound(std::string_view key_prefix) {
    // U+10FFFF, the greatest code point, encoded: greater than every
    // character that may follow the prefix in a key.
    return std::string(key_prefix) + "\xF4\x8F\xBF\xBF";
}

}  // namespace kov::storage
