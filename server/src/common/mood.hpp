// The five-level mood scale of a note: level labels in scale order and the
// label that a numeric value (0 to 100) falls on.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kov::common {

// Mood levels in scale order, worst first.
inline constexpr std::array<const char*, 5> kMoodLevels{"awful", "bad", "ok", "good", "great"};

// The level label of a value: awful up to 15, bad up to 40, ok up to 60, good
// up to 85, great above.
std::string label_for_value(int value);

// The position of `label` in kMoodLevels, or nothing for an unknown label.
std::optional<std::size_t> mood_level_of(std::string_view label);

}  // namespace kov::common
