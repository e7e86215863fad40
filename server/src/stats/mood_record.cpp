#include "stats/mood_record.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "text/utf8.hpp"

namespace kov::stats {
namespace {

std::string labelForValue(int value) {
    if (value <= 15) return "awful";
    if (value <= 40) return "bad";
    if (value <= 60) return "ok";
    if (value <= 85) return "good";
    return "great";
}

std::vector<std::string> activityLabels(const nlohmann::json& mood, const char* member) {
    std::vector<std::string> labels;
    auto list = mood.find(member);
    if (list == mood.end() || !list->is_array()) return labels;
    for (const auto& item : *list) {
        const nlohmann::json* label = item.is_object() && item.contains("label") ? &item["label"] : &item;
        if (!label->is_string()) continue;
        auto trimmed = text::trim(label->get<std::string>());
        if (trimmed.empty() || std::find(labels.begin(), labels.end(), trimmed) != labels.end()) continue;
        labels.push_back(std::move(trimmed));
    }
    return labels;
}

std::int64_t countWords(std::string_view text) {
    std::int64_t words = 0;
    bool inWord = false;
    for (std::size_t pos = 0; pos < text.size();) {
        bool space = text::is_space(text::next_code_point(text, pos));
        if (!space && !inWord) ++words;
        inWord = !space;
    }
    return words;
}

}  // namespace

std::optional<MoodRow> moodFromContent(std::string_view content, std::int64_t savedAtMs) {
    auto envelope = nlohmann::json::parse(content, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object()) return std::nullopt;
    auto mood = envelope.find("mood");
    if (mood == envelope.end() || !mood->is_object()) return std::nullopt;
    auto value = mood->find("value");
    if (value == mood->end() || !value->is_number() || !std::isfinite(value->get<double>())) return std::nullopt;
    MoodRow row;
    row.value = static_cast<int>(std::clamp(std::round(value->get<double>()), 0.0, 100.0));
    auto label = mood->find("label");
    row.label = label != mood->end() && label->is_string() ? label->get<std::string>() : "";
    if (std::find(kMoodLevels.begin(), kMoodLevels.end(), row.label) == kMoodLevels.end()) {
        row.label = labelForValue(row.value);
    }
    std::optional<UtcMoment> recorded;
    if (auto at = mood->find("recordedAt"); at != mood->end() && at->is_string()) {
        recorded = parseIsoMoment(at->get<std::string>());
    }
    row.day = recorded ? recorded->day : utcMoment(savedAtMs).day;
    row.currentActivities = activityLabels(*mood, "currentActivities");
    row.plannedActivities = activityLabels(*mood, "plannedActivities");
    return row;
}

std::int64_t wordsAdded(std::string_view previousText, std::string_view text) {
    return std::max<std::int64_t>(0, countWords(text) - countWords(previousText));
}

}  // namespace kov::stats
