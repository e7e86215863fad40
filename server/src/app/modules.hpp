// The service modules of kov-server. To add one: write its
// `register_<name>_migrations(db::Migrations&)` and
// `register_<name>_routes(http::Router&, Services&)`, declare both below and
// call them from app/modules.cpp.
#pragma once

namespace kov::db {
class Migrations;
}
namespace kov::http {
class Router;
}

namespace kov::app {

struct Services;

void register_migrations(db::Migrations& migrations);
void register_routes(http::Router& router, Services& services);

void register_auth_migrations(db::Migrations& migrations);
void register_auth_routes(http::Router& router, Services& services);
void register_storage_migrations(db::Migrations& migrations);
void register_storage_routes(http::Router& router, Services& services);
void register_attachments_migrations(db::Migrations& migrations);
void register_attachments_routes(http::Router& router, Services& services);
void register_ai_migrations(db::Migrations& migrations);
void register_ai_routes(http::Router& router, Services& services);
void register_stats_migrations(db::Migrations& migrations);
void register_stats_routes(http::Router& router, Services& services);
void register_notifications_migrations(db::Migrations& migrations);
void register_notifications_routes(http::Router& router, Services& services);
// Export and import of a user's notes (storage routes, no tables of their own).
void register_transfer_routes(http::Router& router, Services& services);

}  // namespace kov::app
