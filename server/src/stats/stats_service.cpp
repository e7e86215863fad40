// The statistics service: the report of a period of the user's writing and
// mood, in the user's time zone (`tz`, an IANA name; UTC without it): two
// days `from` and `to`, or `period=all`, from the day of the first note's
// entry date to `to`.
#include <algorithm>
#include <memory>

#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "common/time_zone.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"
#include "stats/report_zone.hpp"
#include "stats/writing_log.hpp"

namespace kov::app {
namespace {

// A missing `tz` means UTC, but a name that can't be found is refused with status 400 rather than
// replaced by UTC, which would move writing to other days unnoticed.
std::shared_ptr<const common::TimeZone> zone_of(const http::Request& request) {
    auto name = request.query_param("tz");
    if (!name) return common::TimeZone::utc();
    auto zone = common::TimeZone::find(*name);
    if (!zone) {
        throw http::HttpError(400, "invalid_time_zone",
                              "Параметр tz должен быть названием часового пояса, например Europe/Moscow.");
    }
    return zone;
}

}  // namespace

void register_stats_migrations(db::Migrations& migrations) { stats::add_stats_migrations(migrations); }

// Subscribes the writing log to note events and adds the report route. The handler holds
// `services` by reference, so it must outlive the router.
void register_stats_routes(http::Router& router, Services& services) {
    services.note_events.subscribe(std::make_shared<stats::WritingLog>(services.notifier));

    router.add(http::ServiceId::stats, "GET", "/statistics", [&services](http::Request& request) {
        auto user = services.require_user(request);
        auto zone = zone_of(request);
        // Today is the user's local day: at 22:00 UTC it is already tomorrow in Moscow.
        auto today = common::utc_moment(zone->wall_ms(common::now_ms())).day;
        auto kind = request.query_param("period");
        if (kind && *kind != "all")
            throw http::HttpError(400, "invalid_period", "Параметр period может быть только all.");
        if (kind && request.query_param("from"))
            throw http::HttpError(400, "invalid_period", "Параметры period и from не задаются вместе.");
        // With `period=all`, `to` is passed for both ends, which gives a one-day period that
        // passes the length check; `from` is moved back further down.
        auto resolved = stats::resolve_period(kind ? request.query_param("to") : request.query_param("from"),
                                              request.query_param("to"), today);
        if (auto* message = std::get_if<std::string>(&resolved)) {
            throw http::HttpError(400, "invalid_period", *message);
        }
        auto period = std::get<stats::Period>(resolved);
        auto connection = services.database.acquire();
        // Done before the read transaction opens, because it may write.
        stats::remember_report_zone(*connection, user, *zone);
        db::Transaction snapshot(*connection, db::Transaction::Kind::read);
        if (kind) {
            // Without notes the period stays the single day `to`.
            if (auto first = stats::first_entry_date(*connection, user)) {
                auto first_day = common::utc_moment(zone->wall_ms(*first)).day;
                // The lower bound limits the length to kMaxAllTimeDays. The upper bound covers a
                // first note dated after `to`, where the period would otherwise end before it
                // starts.
                period.from =
                    std::clamp(first_day, period.to - std::chrono::days{stats::kMaxAllTimeDays - 1}, period.to);
            }
        }
        auto log = stats::read_writing_log(*connection, user, period);
        auto entries = stats::read_entry_dates(*connection, user, period);
        auto moods = stats::read_moods(*connection, user, period);
        snapshot.commit();
        return http::json_ok(stats::to_json(stats::build_report(period, *zone, log, entries, moods)));
    });
}

}  // namespace kov::app
