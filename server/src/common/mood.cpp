/*
 * Turns a mood value into its label and a label into its position on the scale, by exact,
 * case-sensitive comparison.
 */
#include "common/mood.hpp"

namespace kov::common {

std::string label_for_value(int value) {
    // Bounds are inclusive and the first match wins: 15 is "awful", 16 is "bad". Values outside 0
    // to 100 fall into the end levels.
    if (value <= 15) return "awful";
    if (value <= 40) return "bad";
    if (value <= 60) return "ok";
    if (value <= 85) return "good";
    return "great";
}

std::optional<std::size_t> mood_level_of(std::string_view label) {
    for (std::size_t i = 0; i < kMoodLevels.size(); ++i) {
        if (label == kMoodLevels[i]) return i;
    }
    return std::nullopt;
}

}  // namespace kov::common
