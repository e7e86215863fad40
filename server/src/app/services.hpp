// What every service module gets when it registers its routes: the settings,
// the database, token checking and the note events. See http/router.hpp for
// how routes are added and app/modules.cpp for where a module is plugged in.
#pragma once

#include <cstdint>
#include <string>

namespace kov::db {
class Database;
}
namespace kov::auth {
class TokenService;
class AttemptLimiter;
}
namespace kov::http {
class OriginPolicy;
struct Request;
}  // namespace kov::http
namespace kov::storage {
class NoteEvents;
}

namespace kov::app {

struct Config;

struct Services {
    const Config& config;
    db::Database& database;
    const auth::TokenService& tokens;
    const http::OriginPolicy& origins;
    storage::NoteEvents& note_events;
    // Failed password attempts, shared by every page that asks for a password.
    auth::AttemptLimiter& sign_in_limiter;

    // The id of the signed-in user from the `Authorization: Bearer` token;
    // throws HttpError 401 `unauthorized` when it is missing or not valid.
    std::string require_user(const http::Request& request) const;
};

// The time now, in milliseconds and in seconds since the epoch.
std::int64_t now_ms();
std::int64_t now_seconds();

}  // namespace kov::app
