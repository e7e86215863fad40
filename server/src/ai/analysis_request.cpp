/*
 * Turns the JSON body of an analysis request into a typed structure and maps mood values to the
 * five levels shown to users. Required fields of the wrong type end the reading with an exception,
 * while a malformed mood or entity is left out and the rest is still used. Values are normalised
 * on the way in: the mood is rounded and limited to 0-100, the title trimmed, and entity names
 * have their whitespace collapsed.
 */
#include "ai/analysis_request.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "common/mood.hpp"
#include "common/utf8.hpp"

namespace kov::ai {
namespace {

// Indexed by mood level, worst first, so the order must match the levels from nearest_mood_level.
constexpr std::array<const char*, 5> kTitles{"Тяжело", "Неровно", "Ровно", "Светло", "На подъёме"};

std::optional<MoodMark> read_mood(const nlohmann::json& mood) {
    if (!mood.is_object()) return std::nullopt;
    auto value = mood.find("value");
    if (value == mood.end() || !value->is_number() || !std::isfinite(value->get<double>())) return std::nullopt;
    MoodMark mark;
    // Limits the value while it is still a double, since casting one outside the range of int is
    // undefined. For example 72.6 becomes 73 and -3 becomes 0.
    mark.value = static_cast<int>(std::clamp(std::round(value->get<double>()), 0.0, 100.0));
    auto label = mood.find("label");
    // An unknown or missing label is no error: it is replaced by the one derived from the limited
    // value. A known label is kept even if it disagrees with the value.
    bool known = label != mood.end() && label->is_string() && common::mood_level_of(label->get<std::string>());
    mark.label = known ? label->get<std::string>() : common::label_for_value(mark.value);
    return mark;
}

}  // namespace

AnalysisRequest read_analysis_request(const nlohmann::json& body) {
    AnalysisRequest request;
    // On a body that is not an object, find returns end(), so an array or a number is reported as
    // a missing noteId.
    auto note_id = body.find("noteId");
    if (note_id == body.end() || !note_id->is_string()) throw std::invalid_argument("Поле noteId должно быть строкой.");
    request.note_id = note_id->get<std::string>();
    auto text = body.find("text");
    if (text == body.end() || !text->is_string()) throw std::invalid_argument("Поле text должно быть строкой.");
    request.text = text->get<std::string>();
    if (auto title = body.find("title"); title != body.end()) {
        if (!title->is_string() && !title->is_null()) throw std::invalid_argument("Поле title должно быть строкой.");
        // A null title is accepted and leaves the title empty, as if it had been absent.
        if (title->is_string()) request.title = common::trim(title->get<std::string>());
    }
    if (auto mood = body.find("mood"); mood != body.end()) request.mood = read_mood(*mood);
    if (auto entities = body.find("entities"); entities != body.end() && !entities->is_null()) {
        if (!entities->is_array()) throw std::invalid_argument("Поле entities должно быть списком.");
        for (const auto& entity : *entities) {
            // From here on a bad element is skipped rather than rejected, so one broken entity
            // does not fail the request.
            if (!entity.is_object()) continue;
            auto name = entity.find("name");
            if (name == entity.end() || !name->is_string()) continue;
            auto collapsed = common::collapse_whitespace(name->get<std::string>());
            if (collapsed.empty()) continue;
            auto type = entity.find("type");
            request.entities.push_back(
                {collapsed, type != entity.end() && type->is_string() ? type->get<std::string>() : "other"});
        }
    }
    return request;
}

int nearest_mood_level(int value) {
    int best = 0;
    // Compares distances to multiples of 25: 12 is 12 from 0 and 13 from 25, so it gives level 0,
    // while 13 gives level 1 and 88 gives level 4.
    for (int level = 1; level < 5; ++level) {
        if (std::abs(value - level * 25) < std::abs(value - best * 25)) best = level;
    }
    return best;
}

// The clamp keeps the index inside the table for a level outside 0-4.
const char* mood_title(int level) { return kTitles[static_cast<std::size_t>(std::clamp(level, 0, 4))]; }

}  // namespace kov::ai
