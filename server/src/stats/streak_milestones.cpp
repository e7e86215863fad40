/*
 * Maps a streak length to a fixed notification text by exact match; a length between milestones,
 * such as 8, gives nothing, so the 7-day message is not repeated on the following days.
 */
#include "stats/streak_milestones.hpp"

namespace kov::stats {

std::optional<StreakMessage> streak_milestone(int days) {
    switch (days) {
        case 3: return StreakMessage{"Серия: 3 дня подряд", "Вы пишете третий день подряд — хорошее начало."};
        case 7: return StreakMessage{"Серия: 7 дней подряд", "Целая неделя заметок без пропусков."};
        case 14: return StreakMessage{"Серия: 14 дней подряд", "Две недели подряд вы возвращаетесь к заметкам."};
        case 30: return StreakMessage{"Серия: 30 дней подряд", "Месяц ежедневных заметок — это уже привычка."};
        default: return std::nullopt;
    }
}

}  // namespace kov::stats
