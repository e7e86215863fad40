// The statistics service: the report of a period of the user's writing and mood.
#include <memory>

#include "app/modules.hpp"
#include "app/services.hpp"
#include "common/clock.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"
#include "stats/writing_log.hpp"

namespace kov::app {

void register_stats_migrations(db::Migrations& migrations) { stats::add_stats_migrations(migrations); }

void register_stats_routes(http::Router& router, Services& services) {
    services.note_events.subscribe(std::make_shared<stats::WritingLog>(services.notifier));

    router.add(http::ServiceId::stats, "GET", "/statistics", [&services](http::Request& request) {
        auto user = services.require_user(request);
        auto resolved = stats::resolve_period(request.query_param("from"), request.query_param("to"),
                                              common::utc_moment(common::now_ms()).day);
        if (auto* message = std::get_if<std::string>(&resolved)) {
            throw http::HttpError(400, "invalid_period", *message);
        }
        const auto& period = std::get<stats::Period>(resolved);
        auto connection = services.database.acquire();
        db::Transaction snapshot(*connection, db::Transaction::Kind::read);
        auto log = stats::read_writing_log(*connection, user, period);
        auto moods = stats::read_moods(*connection, user, period);
        snapshot.commit();
        return http::json_ok(stats::to_json(stats::build_report(period, log, moods)));
    });
}

}  // namespace kov::app
