#pragma once
// Writing-streak milestones and the Russian notification that marks each.
#include <optional>
#include <string>

namespace kov::stats {

struct StreakMessage {
    std::string title;
    std::string body;
};

// The message for a streak of exactly 3, 7, 14 or 30 days; nothing otherwise.
std::optional<StreakMessage> streak_milestone(int days);

}  // namespace kov::stats
