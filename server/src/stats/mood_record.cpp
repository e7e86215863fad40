/*
 * Extracts a mood row from saved JSON content and measures how many words a new text gained. A
 * mood needs a finite numeric value; its label, time and activities are optional and have
 * fallbacks, so a damaged optional member does not lose the record.
 */
#include "stats/mood_record.hpp"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "common/mood.hpp"
#include "common/utc_time.hpp"
#include "common/utf8.hpp"
#include "common/word_count.hpp"

namespace kov::stats {
namespace {

std::vector<std::string> activity_labels(const nlohmann::json& mood, const char* member) {
    std::vector<std::string> labels;
    auto list = mood.find(member);
    if (list == mood.end() || !list->is_array()) return labels;
    for (const auto& item : *list) {
        // An entry may be a plain string or an object with a "label". For "Walk ", {"label":
        // "Walk"} and 3, the result is one "Walk": labels are trimmed, repeats dropped and other
        // types skipped.
        const nlohmann::json* label = item.is_object() && item.contains("label") ? &item["label"] : &item;
        if (!label->is_string()) continue;
        auto trimmed = common::trim(label->get<std::string>());
        if (trimmed.empty() || std::find(labels.begin(), labels.end(), trimmed) != labels.end()) continue;
        labels.push_back(std::move(trimmed));
    }
    return labels;
}

}  // namespace

std::optional<MoodRow> mood_from_content(std::string_view content, std::int64_t saved_at_ms) {
    // Exceptions are turned off, so malformed JSON returns a discarded value.
    auto envelope = nlohmann::json::parse(content, nullptr, false);
    if (envelope.is_discarded() || !envelope.is_object()) return std::nullopt;
    auto mood = envelope.find("mood");
    if (mood == envelope.end() || !mood->is_object()) return std::nullopt;
    auto value = mood->find("value");
    if (value == mood->end() || !value->is_number() || !std::isfinite(value->get<double>())) return std::nullopt;
    MoodRow row;
    // Rounding and clamping precede the cast, keeping it in range: 72.6 gives 73, and 130 gives
    // 100.
    row.value = static_cast<int>(std::clamp(std::round(value->get<double>()), 0.0, 100.0));
    auto label = mood->find("label");
    row.label = label != mood->end() && label->is_string() ? label->get<std::string>() : "";
    // An unrecognised or missing label is replaced by the one for the clamped value.
    if (!common::mood_level_of(row.label)) row.label = common::label_for_value(row.value);
    std::optional<std::int64_t> recorded;
    if (auto at = mood->find("recordedAt"); at != mood->end() && at->is_string()) {
        recorded = common::parse_iso_instant(at->get<std::string>());
    }
    // A missing or unreadable recording time falls back to the save time.
    row.at_ms = recorded.value_or(saved_at_ms);
    row.current_activities = activity_labels(*mood, "currentActivities");
    row.planned_activities = activity_labels(*mood, "plannedActivities");
    return row;
}

std::int64_t words_added(std::string_view previous_text, std::string_view text) {
    // The counts are made signed before subtracting, so going from 120 words to 100 gives -20 and
    // then 0.
    return std::max<std::int64_t>(0, static_cast<std::int64_t>(common::count_words(text)) -
                                         static_cast<std::int64_t>(common::count_words(previous_text)));
}

}  // namespace kov::stats
