// Time zones from the system's zoneinfo: offsets across daylight saving time,
// the footer rule past the listed transitions, and names that are refused.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "common/time_zone.hpp"
#include "common/utc_time.hpp"

using kov::common::TimeZone;

namespace {

// parse_iso_instant gives milliseconds, offset_at takes seconds. The result is dereferenced
// unchecked, so pass only valid literals.
std::int64_t seconds_at(const char* iso) { return *kov::common::parse_iso_instant(iso) / 1000; }

std::string zone_file(const std::string& name) {
    std::ifstream in("/usr/share/zoneinfo/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A TZif file without transitions, so that only its footer rule decides.
std::string rule_only_file(const std::string& footer) {
    // TZif integers are big-endian, highest byte first: 4 becomes 00 00 00 04.
    auto be32 = [](std::string& out, std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xff));
    };
    auto part = [&](std::string& out) {
        // After the magic, version and reserved bytes come six counts, of which only the last two
        // are not zero: one time type and four bytes of names. The name's closing zero counts
        // among the four, hence the explicit length in the last append.
        out += "TZif2";
        out.append(15, '\0');
        for (std::uint32_t count : {0u, 0u, 0u, 0u, 1u, 4u}) be32(out, count);
        be32(out, 0);
        out.append(2, '\0');
        out.append("UTC\0", 4);
    };
    std::string file;
    // A version 2 file holds the data twice, with 32-bit and then 64-bit times; without
    // transitions the two parts are identical.
    part(file);
    part(file);
    return file + "\n" + footer + "\n";
}

}  // namespace

TEST(TimeZone, OffsetsOfRealZonesAcrossDaylightSaving) {
    struct Case {
        const char* zone;
        const char* at;
        int offset_minutes;
    };
    // Pairs one second apart sit on either side of a change: Berlin goes from 60 to 120 minutes at
    // 01:00 UTC on 2026-03-29. The 2050 dates reach past the listed transitions, and Etc/GMT+3
    // lies west of Greenwich despite its plus sign.
    for (const auto& c :
         {Case{"Europe/Moscow", "2026-03-01T23:30:00Z", 180}, Case{"Europe/Moscow", "2012-07-01T00:00:00Z", 240},
          Case{"Europe/Berlin", "2026-03-29T00:59:59Z", 60}, Case{"Europe/Berlin", "2026-03-29T01:00:00Z", 120},
          Case{"Europe/Berlin", "2026-10-25T00:59:59Z", 120}, Case{"Europe/Berlin", "2026-10-25T01:00:00Z", 60},
          Case{"Europe/Berlin", "2050-07-01T00:00:00Z", 120}, Case{"Europe/Berlin", "2050-12-01T00:00:00Z", 60},
          Case{"America/New_York", "2026-03-08T06:59:59Z", -300},
          Case{"America/New_York", "2026-03-08T07:00:00Z", -240}, Case{"Australia/Sydney", "2026-01-15T00:00:00Z", 660},
          Case{"Australia/Sydney", "2026-07-15T00:00:00Z", 600},
          Case{"America/Sao_Paulo", "2026-01-01T00:00:00Z", -180}, Case{"Asia/Kathmandu", "2026-03-01T00:00:00Z", 345},
          Case{"Etc/GMT+3", "2026-03-01T00:00:00Z", -180}, Case{"UTC", "2026-03-01T00:00:00Z", 0}}) {
        auto zone = TimeZone::find(c.zone);
        ASSERT_TRUE(zone) << c.zone;
        auto offset = zone->offset_at(seconds_at(c.at));
        EXPECT_EQ(offset.seconds, c.offset_minutes * 60) << c.zone << " " << c.at;
        EXPECT_LE(offset.from, seconds_at(c.at));
        EXPECT_GT(offset.until, seconds_at(c.at));
    }
}

// The footer rule alone must give the offsets that the file lists for the years
// it still covers: Southern zones, changes at 24:00 and at 26:00 included.
TEST(TimeZone, FooterRuleAgreesWithTheListedTransitions) {
    for (const char* name : {"Europe/Berlin", "America/New_York", "Australia/Sydney", "Pacific/Auckland",
                             "America/Santiago", "Asia/Jerusalem", "Africa/Cairo"}) {
        auto listed = TimeZone::find(name);
        ASSERT_TRUE(listed) << name;
        std::string data = zone_file(name);
        ASSERT_GT(data.size(), 2u);
        // Drops the file's final newline, so that the search below finds the one in front of the
        // footer.
        std::string footer = data.substr(0, data.size() - 1);
        footer = footer.substr(footer.rfind('\n') + 1);
        auto ruled = TimeZone::parse(name, rule_only_file(footer));
        ASSERT_TRUE(ruled) << name << " " << footer;
        // A span that holds none of the tested times, so the first step fetches a real one.
        TimeZone::Offset span{0, 1, 0};
        for (auto t = seconds_at("2030-01-01T00:00:00Z"); t < seconds_at("2037-12-01T00:00:00Z"); t += 1800) {
            ASSERT_EQ(ruled->offset_at(t).seconds, listed->offset_at(t).seconds)
                << name << " " << footer << " at " << kov::common::format_iso_millis(t * 1000);
            // The offset is kept until its span ends, so a span reaching past a change shows up as
            // a mismatch.
            if (t < span.from || t >= span.until) span = ruled->offset_at(t);
            ASSERT_EQ(span.seconds, listed->offset_at(t).seconds) << name << " span at " << t;
        }
    }
}

TEST(TimeZone, WallTimeGivesTheLocalDayAndHour) {
    auto moscow = TimeZone::find("Europe/Moscow");
    ASSERT_TRUE(moscow);
    // 23:30 UTC plus three hours is 02:30 on the next day; wall_ms shifts the instant, so
    // utc_moment reads off local fields.
    auto moment = kov::common::utc_moment(moscow->wall_ms(seconds_at("2026-03-01T23:30:00Z") * 1000));
    EXPECT_EQ(kov::common::format_day(moment.day), "2026-03-02");
    EXPECT_EQ(moment.hour, 2);
    // Before the epoch the milliseconds round down, not toward zero.
    EXPECT_EQ(TimeZone::utc()->wall_ms(-1), -1);
    kov::common::WallClock clock(*moscow);
    EXPECT_EQ(clock.wall_ms(-1), -1 + 3 * 3600 * 1000);
}

TEST(TimeZone, RefusesWhatIsNotAZone) {
    // Besides unknown names, these cover paths that leave the zone folder, malformed slashes, data
    // files and a folder lying among the zones, and trailing white space.
    for (const char* name : {"", "Mars/Olympus", "../../etc/passwd", "/etc/localtime", "Europe//Moscow", "Europe/",
                             "zone.tab", "tzdata.zi", "Europe", "Europe/Moscow\n", "Europe/Moscow "}) {
        EXPECT_FALSE(TimeZone::find(name)) << name;
    }
    std::string data = zone_file("Europe/Berlin");
    EXPECT_TRUE(TimeZone::parse("Europe/Berlin", data));
    // Cuts at nothing, inside the header, in the middle, and just short of the end, where the
    // closing newline and the character before it are lost.
    for (std::size_t cut : {std::size_t{0}, std::size_t{10}, data.size() / 2, data.size() - 2}) {
        EXPECT_FALSE(TimeZone::parse("cut", data.substr(0, cut))) << cut;
    }
}

TEST(TimeZone, ReadsPosixRules) {
    struct Case {
        const char* text;
        bool valid;
        int std_minutes;
        int dst_minutes;
    };
    // POSIX offsets count westward, so CET-1 means 60 minutes east. Summer time defaults to one
    // hour more, and zones without it repeat the standard value here. The refused texts lack
    // change dates, or have a one-letter name, a month 13, an hour 99 or trailing text.
    for (const auto& c :
         {Case{"CET-1CEST,M3.5.0,M10.5.0/3", true, 60, 120}, Case{"MSK-3", true, 180, 180},
          Case{"<+0545>-5:45", true, 345, 345}, Case{"<-03>3", true, -180, -180},
          Case{"IST-2IDT,M3.4.4/26,M10.5.0", true, 120, 180}, Case{"<-04>4<-03>,M9.1.6/24,M4.1.6/24", true, -240, -180},
          Case{"EST5EDT", false, 0, 0}, Case{"A-1", false, 0, 0}, Case{"CET-1CEST,M13.5.0,M10.5.0", false, 0, 0},
          Case{"CET-1CEST,M3.5.0", false, 0, 0}, Case{"CET-1 junk", false, 0, 0}, Case{"CET-99", false, 0, 0}}) {
        auto rule = TimeZone::parse_rule(c.text);
        ASSERT_EQ(rule.has_value(), c.valid) << c.text;
        if (!rule) continue;
        EXPECT_EQ(rule->std_offset, c.std_minutes * 60) << c.text;
        EXPECT_EQ(rule->has_dst ? rule->dst_offset : rule->std_offset, c.dst_minutes * 60) << c.text;
    }
}
