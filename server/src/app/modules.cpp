/*
 * Gathers the modules' registration calls into two passes, one that fills the migration list and
 * one that fills the router.
 */
#include "app/modules.hpp"

namespace kov::app {

void register_migrations(db::Migrations& migrations) {
    register_auth_migrations(migrations);
    register_storage_migrations(migrations);
    register_attachments_migrations(migrations);
    register_ai_migrations(migrations);
    register_stats_migrations(migrations);
    register_notifications_migrations(migrations);
}

// Every module receives the same Services object by reference, so handlers that keep the reference
// need it to outlive the router.
void register_routes(http::Router& router, Services& services) {
    register_auth_routes(router, services);
    register_storage_routes(router, services);
    register_attachments_routes(router, services);
    register_ai_routes(router, services);
    register_stats_routes(router, services);
    register_notifications_routes(router, services);
    register_transfer_routes(router, services);
}

}  // namespace kov::app
