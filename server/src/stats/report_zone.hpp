#pragma once
// The time zone of each user's last statistics request: the zone in which the
// service counts the user's days outside a request (streak notifications).
#include <memory>
#include <string>

#include "common/time_zone.hpp"

namespace kov::db {
class Connection;
}

namespace kov::stats {

// The zone of the user's last report request; UTC when there was none or
// its zone can no longer be read.
std::shared_ptr<const common::TimeZone> report_zone(db::Connection& connection, const std::string& user_id);
// Remembers the zone of a report request (writes only when it changed).
void remember_report_zone(db::Connection& connection, const std::string& user_id, const common::TimeZone& zone);

}  // namespace kov::stats
