// Which daily copies are kept: 7 daily, 4 weekly and 12 monthly.
#include <gtest/gtest.h>

#include <set>

#include "common/utc_time.hpp"
#include "transfer/backups.hpp"

namespace {

using kov::transfer::backup_name;
using kov::transfer::backups_to_keep;

std::int64_t at(const char* iso) { return *kov::common::parse_iso_instant(iso); }

std::vector<std::int64_t> daily_from(const char* first_day, int days) {
    std::vector<std::int64_t> out;
    for (int i = 0; i < days; ++i) out.push_back(at(first_day) + std::int64_t(i) * 86'400'000 + 3'600'000);
    return out;
}

std::set<std::string> days_of(const std::vector<std::int64_t>& times) {
    std::set<std::string> out;
    for (std::int64_t t : times) out.insert(kov::common::format_iso_millis(t).substr(0, 10));
    return out;
}

TEST(BackupRetention, KeepsSevenDaysFourWeeksAndTwelveMonths) {
    struct Case {
        const char* name;
        std::vector<std::int64_t> made;
        std::set<std::string> kept;
    };
    std::vector<Case> cases = {
        {"nothing", {}, {}},
        {"fewer than a week: all", daily_from("2026-12-28", 3), {"2026-12-28", "2026-12-29", "2026-12-30"}},
        {"a year of days (2026-01-01 .. 2027-01-04, Monday)",
         daily_from("2026-01-01", 369),
         // The last 7 days; the newest of each of the last 4 ISO weeks (the week of
         // 01-04, then the Sundays 01-03, 12-27, 12-20); the newest of each of the
         // last 12 months (01-04, 12-31, then the ends of November to February).
         {"2026-12-29", "2026-12-30", "2026-12-31", "2027-01-01", "2027-01-02", "2027-01-03", "2027-01-04",
          "2026-12-27", "2026-12-20", "2026-11-30", "2026-10-31", "2026-09-30", "2026-08-31", "2026-07-31",
          "2026-06-30", "2026-05-31", "2026-04-30", "2026-03-31", "2026-02-28"}},
        {"two copies of one day: the newer", {at("2027-01-04T01:00:00Z"), at("2027-01-04T09:00:00Z")}, {"2027-01-04"}},
    };
    for (const Case& c : cases) {
        auto kept = backups_to_keep(c.made);
        EXPECT_EQ(days_of(kept), c.kept) << c.name;
        if (std::string(c.name).rfind("two", 0) == 0) EXPECT_EQ(kept, std::vector<std::int64_t>{c.made[1]});
    }
}

TEST(BackupRetention, NamesSortByTimeAndCarryIt) {
    EXPECT_EQ(backup_name(at("2027-01-04T08:09:10.500Z")), "kov-2027-01-04T08-09-10Z.db");
}

}  // namespace
