// What every service module gets when it registers its routes: the settings,
// the database, token checking and the note events. See http/router.hpp for
// how routes are added and app/modules.cpp for where a module is plugged in.
#pragma once

#include <string>

namespace kov::db {
class Broadcast;
class Connection;
class Database;
}  // namespace kov::db
namespace kov::auth {
class TokenService;
class AttemptLimiter;
class RevokedSessions;
}  // namespace kov::auth
namespace kov::http {
class OriginPolicy;
struct Request;
}  // namespace kov::http
namespace kov::storage {
class NoteEvents;
}
namespace kov::notifications {
class NotificationHub;
}

namespace kov::app {

struct Config;
class LocalAccounts;

// How a service tells a user something without knowing the notifications
// service: the notification is stored on the caller's connection (inside its
// transaction, if any) and sent to every open stream of the user once that
// transaction has committed, so a rolled-back change announces nothing.
class Notifier {
public:
    virtual ~Notifier() = default;
    virtual void notify(db::Connection& connection, const std::string& user_id, const std::string& kind,
                        const std::string& title, const std::string& body) = 0;
};

struct Services {
    const Config& config;
    db::Database& database;
    const auth::TokenService& tokens;
    const http::OriginPolicy& origins;
    storage::NoteEvents& note_events;
    // Failed password attempts, shared by every page that asks for a password.
    const auth::AttemptLimiter& sign_in_limiter;
    // Notifications to users, for every service.
    Notifier& notifier;
    // The open notification streams (the notifications service's own).
    notifications::NotificationHub& notification_streams;
    // Messages to the other nodes sharing the database (none with SQLite).
    db::Broadcast& broadcast;
    // Which Kov account a browser speaks for, for pages of other services
    // (app/local_accounts.hpp).
    LocalAccounts& local_accounts;
    // Sessions ended while their access tokens may still be unexpired.
    auth::RevokedSessions& revoked_sessions;

    // The id of the signed-in user from the `Authorization: Bearer` token;
    // throws HttpError 401 `unauthorized` when it is missing, not valid or of
    // a session that has ended.
    std::string require_user(const http::Request& request) const;
};

}  // namespace kov::app
