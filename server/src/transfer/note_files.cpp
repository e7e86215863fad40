/*
 * Turns a note's title into a file name and its data into a YAML header. `FileNames::take` cleans
 * the title through `safe_file_stem`, then tries numbered variants until one is new to the set
 * that the object keeps. `front_matter` feeds one emitter from start to end, so each map or
 * sequence opened must be closed in the same order. Members that are missing or not strings read
 * as empty text there, and an odd entity or mood does not stop the export.
 */
#include "transfer/note_files.hpp"

#include <yaml-cpp/yaml.h>

#include "common/utc_time.hpp"
#include "common/utf8.hpp"

namespace kov::transfer {

using nlohmann::json;

namespace {

// Counted in UTF-16 units, not bytes: 120 Cyrillic letters take 240 bytes in UTF-8. A number and
// the extension come on top.
constexpr std::size_t max_stem = 120;

bool forbidden(char32_t c) {
    switch (c) {
        case '/':
        case '\\':
        case ':':
        case '*':
        case '?':
        case '"':
        case '<':
        case '>':
        case '|': return true;
        default: return c < 0x20 || c == 0x7f;
    }
}

std::string text_member(const json& object, const char* name) {
    auto found = object.find(name);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Writes the labels as a sequence. Anything but an array gives an empty sequence, so the key
// written before it still gets a value.
void activity_labels(YAML::Emitter& out, const json& list) {
    out << YAML::BeginSeq;
    if (list.is_array())
        for (const json& activity : list)
            if (activity.is_object()) out << text_member(activity, "label");
    out << YAML::EndSeq;
}

}  // namespace

std::string safe_file_stem(std::string_view title) {
    std::string cleaned;
    std::size_t pos = 0;
    while (pos < title.size()) {
        char32_t c = common::next_code_point(title, pos);
        // Control characters below 0x20 become spaces, which the collapse below can fold; other
        // forbidden ones become `_`. "a/b", tab, "c" gives "a_b c".
        if (forbidden(c)) c = c < 0x20 ? U' ' : U'_';
        common::append_utf8(cleaned, c);
    }
    cleaned = common::collapse_whitespace(cleaned);
    // A title made only of dots finds no other character and becomes empty, which leads to the
    // fallback name.
    std::size_t dots = cleaned.find_first_not_of('.');
    cleaned = dots == std::string::npos ? std::string() : cleaned.substr(dots);
    // Cut before the end is trimmed, since the cut itself can leave a dot or space last.
    cleaned = std::string(common::utf16_prefix(cleaned, max_stem));
    while (!cleaned.empty() && (cleaned.back() == '.' || cleaned.back() == ' ')) cleaned.pop_back();
    return cleaned.empty() ? "Без названия" : cleaned;
}

std::string FileNames::take(std::string_view title, std::string_view extension) {
    std::string stem = safe_file_stem(title);
    for (int number = 1;; ++number) {
        std::string candidate = number == 1 ? stem : stem + " (" + std::to_string(number) + ")";
        candidate += extension;
        // The insert both tests and reserves the name. After "Plan.md", the title "plan" gives
        // "plan.md", which is refused, and then "plan (2).md". The extension is part of the key.
        if (taken_.insert(common::to_lower(candidate)).second) return candidate;
    }
}

std::string front_matter(const FrontMatterInput& input) {
    YAML::Emitter out;
    out << YAML::BeginMap;
    out << YAML::Key << "id" << YAML::Value << input.id;
    // Quoted so that a title such as `true` or `12` reads back as text.
    out << YAML::Key << "title" << YAML::Value << YAML::DoubleQuoted << input.title;
    out << YAML::Key << "created" << YAML::Value << common::format_iso_millis(input.created_ms);
    out << YAML::Key << "updated" << YAML::Value << common::format_iso_millis(input.updated_ms);
    if (input.entities.is_array() && !input.entities.empty()) {
        out << YAML::Key << "entities" << YAML::Value << YAML::BeginSeq;
        for (const json& entity : input.entities) {
            if (!entity.is_object()) continue;
            out << YAML::BeginMap;
            out << YAML::Key << "name" << YAML::Value << text_member(entity, "name");
            out << YAML::Key << "type" << YAML::Value << text_member(entity, "type");
            // The id itself is written when there is no map or the map has no name for it.
            std::string category = text_member(entity, "categoryId");
            if (input.category_names != nullptr) {
                auto found = input.category_names->find(category);
                if (found != input.category_names->end()) category = found->second;
            }
            if (!category.empty()) out << YAML::Key << "category" << YAML::Value << category;
            out << YAML::EndMap;
        }
        out << YAML::EndSeq;
    }
    if (input.mood.is_object()) {
        out << YAML::Key << "mood" << YAML::Value << YAML::BeginMap;
        if (auto value = input.mood.find("value"); value != input.mood.end() && value->is_number())
            out << YAML::Key << "value" << YAML::Value << value->get<double>();
        out << YAML::Key << "label" << YAML::Value << text_member(input.mood, "label");
        out << YAML::Key << "activities" << YAML::Value;
        activity_labels(out, input.mood.value("currentActivities", json::array()));
        out << YAML::Key << "plannedActivities" << YAML::Value;
        activity_labels(out, input.mood.value("plannedActivities", json::array()));
        for (auto [member, key] : {std::pair{"currentNote", "note"}, std::pair{"plannedNote", "plannedNote"}}) {
            std::string note = text_member(input.mood, member);
            if (!note.empty()) out << YAML::Key << key << YAML::Value << YAML::DoubleQuoted << note;
        }
        out << YAML::EndMap;
    }
    out << YAML::EndMap;
    return std::string("---\n") + out.c_str() + "\n---\n";
}

}  // namespace kov::transfer
