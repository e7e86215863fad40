/*
 * Stores one zone name per user and turns it back into a zone object, falling back to UTC both
 * when the user has no row and when the stored name no longer resolves.
 */
#include "stats/report_zone.hpp"

#include "db/database.hpp"

namespace kov::stats {

std::shared_ptr<const common::TimeZone> report_zone(db::Connection& connection, const std::string& user_id) {
    auto statement = connection.prepare("SELECT zone FROM stats_report_zones WHERE user_id = ?1");
    if (!statement.bind(1, user_id).step()) return common::TimeZone::utc();
    auto zone = common::TimeZone::find(statement.text(0));
    return zone ? zone : common::TimeZone::utc();
}

void remember_report_zone(db::Connection& connection, const std::string& user_id, const common::TimeZone& zone) {
    // A user without a row already reads as UTC, so a first request in UTC stores nothing.
    if (report_zone(connection, user_id)->name() == zone.name()) return;
    connection
        .prepare(
            "INSERT INTO stats_report_zones (user_id, zone) VALUES (?1, ?2)"
            " ON CONFLICT (user_id) DO UPDATE SET zone = excluded.zone")
        .bind(1, user_id)
        .bind(2, zone.name())
        .run();
}

}  // namespace kov::stats
