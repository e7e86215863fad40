/*
 * Checks the reminder member of a settings object field by field and returns at the first fault
 * with a message for the user. The zone is checked by loading it through TimeZone::find(), so the
 * answer depends on the zone files of the system.
 */
#include "common/writing_reminder.hpp"

#include "common/time_zone.hpp"

namespace kov::common {

ReminderOrError read_writing_reminder(const nlohmann::json& settings) {
    if (!settings.is_object()) return std::optional<WritingReminder>{};
    auto member = settings.find("reminder");
    if (member == settings.end() || member->is_null()) return std::optional<WritingReminder>{};
    const nlohmann::json& reminder = *member;
    if (!reminder.is_object()) return std::string("Напоминание должно быть объектом с полями time, weekdays и tz.");
    WritingReminder read;

    auto time = reminder.find("time");
    // Points into the JSON without a copy; null stands for both a missing member and one that is
    // not a string.
    const std::string* text =
        time != reminder.end() && time->is_string() ? &time->get_ref<const std::string&>() : nullptr;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The length test precedes the indexing, so "9:30" is refused: hours need two digits.
    if (!text || text->size() != 5 || (*text)[2] != ':' || !digit((*text)[0]) || !digit((*text)[1]) ||
        !digit((*text)[3]) || !digit((*text)[4]))
        return std::string("Время напоминания должно быть в виде ЧЧ:ММ, например 21:30.");
    int hour = ((*text)[0] - '0') * 10 + ((*text)[1] - '0');
    int minute = ((*text)[3] - '0') * 10 + ((*text)[4] - '0');
    if (hour > 23 || minute > 59) return std::string("Время напоминания должно быть в виде ЧЧ:ММ, например 21:30.");
    read.minute_of_day = hour * 60 + minute;

    auto weekdays = reminder.find("weekdays");
    if (weekdays == reminder.end() || !weekdays->is_array() || weekdays->empty())
        return std::string("Дни напоминания: непустой список чисел от 1 (понедельник) до 7 (воскресенье).");
    for (const auto& day : *weekdays) {
        // The range test comes before on(), which shifts by weekday - 1. A bit already set means a
        // repeated day.
        if (!day.is_number_integer() || day.get<int>() < 1 || day.get<int>() > 7 || read.on(day.get<int>()))
            return std::string("Дни напоминания: непустой список разных чисел от 1 (понедельник) до 7 (воскресенье).");
        // Monday and Sunday, [1, 7], give bits 0 and 6: 1 + 64 = 65.
        read.weekdays |= static_cast<std::uint8_t>(1u << (day.get<int>() - 1));
    }

    auto zone = reminder.find("tz");
    if (zone == reminder.end() || !zone->is_string() || !TimeZone::find(zone->get_ref<const std::string&>()))
        return std::string("Часовой пояс напоминания должен быть названием пояса, например Europe/Moscow.");
    read.zone = zone->get<std::string>();

    auto enabled = reminder.find("enabled");
    if (enabled != reminder.end() && !enabled->is_boolean())
        return std::string("Поле enabled напоминания должно быть true или false.");
    // Tested last, so even a disabled reminder must be well-formed before it counts as none.
    if (enabled != reminder.end() && !enabled->get<bool>()) return std::optional<WritingReminder>{};
    return std::optional<WritingReminder>{read};
}

}  // namespace kov::common
