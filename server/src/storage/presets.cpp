/*
 * Holds the built-in categories and mood activities, built on first use and then shared by
 * reference for the life of the program, and the function that makes activity labels comparable.
 */
#include "storage/presets.hpp"

#include "common/utf8.hpp"

namespace kov::storage {

const nlohmann::json& default_categories() {
    static const nlohmann::json categories = nlohmann::json::array({
        {{"id", "books"}, {"name", "Книги"}, {"type", "book"}, {"isDefault", true}},
        {{"id", "projects"}, {"name", "Проекты"}, {"type", "project"}, {"isDefault", true}},
        {{"id", "people"}, {"name", "Люди"}, {"type", "person"}, {"isDefault", true}},
        {{"id", "other"}, {"name", "Другое"}, {"type", "other"}, {"isDefault", true}},
    });
    return categories;
}

const std::vector<PresetActivity>& preset_activities() {
    // The initializer runs once, even with several threads calling. The views in the list point at
    // string literals, so they never dangle. "Спорт" stands in both kinds, so a label alone
    // doesn't identify a preset.
    static const std::vector<PresetActivity> presets = [] {
        std::vector<PresetActivity> list;
        for (std::string_view label : {"Работа", "Учёба", "Спорт", "Чтение", "Прогулка", "Отдых", "Семья", "Встреча",
                                       "Рутина", "Творчество", "Дорога", "Ничего"})
            list.push_back({label, "current"});
        for (std::string_view label : {"Глубокая работа", "Звонки", "Спорт", "Прогулка", "Книга", "Учёба", "Семья",
                                       "Проект", "Отдых", "Медитация", "Дом", "Свидание"})
            list.push_back({label, "planned"});
        return list;
    }();
    return presets;
}

// " Спорт " and "спорт" give the same key; spaces inside a label are kept.
std::string activity_key(std::string_view label) { return common::to_lower(common::trim(label)); }

}  // namespace kov::storage
