// The auth service: providers, token refresh, logout (which also forgets the
// local provider's sign-in in the browser), the profile and its settings.
#include "app/modules.hpp"
#include "app/services.hpp"
#include "auth/accounts.hpp"
#include "auth/attempt_limiter.hpp"
#include "auth/provider_sessions.hpp"
#include "auth/providers.hpp"
#include "auth/sessions.hpp"
#include "auth/settings_merge.hpp"
#include "common/clock.hpp"
#include "common/writing_reminder.hpp"
#include "db/database.hpp"
#include "http/json.hpp"
#include "http/router.hpp"

namespace kov::app {

using http::json;

void register_auth_migrations(db::Migrations& migrations) {
    auth::AttemptLimiter::add_migrations(migrations);
    migrations.add(db::Engine::sqlite, "auth", 1, R"(
        CREATE TABLE users (
            id TEXT PRIMARY KEY,
            email TEXT NOT NULL UNIQUE,
            name TEXT,
            display_name TEXT,
            avatar_url TEXT,
            settings TEXT NOT NULL DEFAULT '{}',
            created_at INTEGER NOT NULL
        );
        CREATE TABLE identities (
            provider TEXT NOT NULL,
            subject TEXT NOT NULL,
            user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            PRIMARY KEY (provider, subject)
        );
        CREATE TABLE local_credentials (
            user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
            password_hash TEXT NOT NULL
        );
        CREATE TABLE refresh_tokens (
            token_hash TEXT PRIMARY KEY,
            user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            family TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            expires_at INTEGER NOT NULL,
            rotated_at INTEGER,
            revoked_at INTEGER
        );
        CREATE INDEX refresh_tokens_by_family ON refresh_tokens (family);
    )");
    // The token each refresh token was rotated into (the hash), for the reuse grace.
    migrations.add(db::Engine::sqlite, "auth", 2, "ALTER TABLE refresh_tokens ADD COLUMN successor TEXT;");
    // Sign-ins to the local provider remembered by browsers (hashes of their cookies' tokens).
    migrations.add(db::Engine::sqlite, "auth", 3, R"(
        CREATE TABLE provider_sessions (
            token_hash TEXT PRIMARY KEY,
            user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            family TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            expires_at INTEGER NOT NULL
        );
        CREATE INDEX provider_sessions_by_family ON provider_sessions (family);
        CREATE INDEX provider_sessions_by_expiry ON provider_sessions (expires_at);
    )");
    migrations.add(db::Engine::postgres, "auth", 1, R"(
        CREATE TABLE users (
            id TEXT PRIMARY KEY,
            email TEXT NOT NULL UNIQUE,
            name TEXT,
            display_name TEXT,
            avatar_url TEXT,
            settings TEXT NOT NULL DEFAULT '{}',
            created_at BIGINT NOT NULL
        );
        CREATE TABLE identities (
            provider TEXT NOT NULL,
            subject TEXT NOT NULL,
            user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            PRIMARY KEY (provider, subject)
        );
        CREATE TABLE local_credentials (
            user_id TEXT PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,
            password_hash TEXT NOT NULL
        );
        CREATE TABLE refresh_tokens (
            token_hash TEXT PRIMARY KEY,
            user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            family TEXT NOT NULL,
            created_at BIGINT NOT NULL,
            expires_at BIGINT NOT NULL,
            rotated_at BIGINT,
            revoked_at BIGINT,
            successor TEXT
        );
        CREATE INDEX refresh_tokens_by_family ON refresh_tokens (family);
        CREATE TABLE provider_sessions (
            token_hash TEXT PRIMARY KEY,
            user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE,
            family TEXT NOT NULL,
            created_at BIGINT NOT NULL,
            expires_at BIGINT NOT NULL
        );
        CREATE INDEX provider_sessions_by_family ON provider_sessions (family);
        CREATE INDEX provider_sessions_by_expiry ON provider_sessions (expires_at);
    )");
    // What each rotation answered, sealed under the rotated token, so that its
    // replay within the grace gets the same pair.
    for (auto engine : {db::Engine::sqlite, db::Engine::postgres})
        migrations.add(engine, "auth-refresh-replay", 1,
                       "ALTER TABLE refresh_tokens ADD COLUMN successor_sealed TEXT;");
}

// Reads the account afresh, because an id taken from a request can outlive its row; that case is
// answered 401 like a missing sign-in. The caller passes its own connection so that the read can
// be part of the caller's transaction, as the settings route needs.
static auth::User signed_in_user(Services& services, db::Connection& connection, const http::Request& request) {
    std::string user_id = services.require_user(request);
    auto user = auth::find_user(connection, user_id);
    if (!user) throw http::HttpError(401, "unauthorized", "Аккаунт не найден.");
    return *user;
}

void register_auth_routes(http::Router& router, Services& services) {
    auto providers = auth::make_identity_providers();
    for (auto& provider : providers) provider->register_routes(router, services);

    router.add(http::ServiceId::auth, "GET", "/auth/providers", [providers](http::Request&) {
        json list = json::array();
        for (const auto& provider : providers) list.push_back({{"id", provider->id()}});
        return http::json_ok({{"providers", list}});
    });

    router.add(http::ServiceId::auth, "POST", "/auth/refresh", [&services](http::Request& request) {
        json body = http::parse_json_object(request);
        const std::string& refresh_token = http::require_string(body, "refreshToken");
        auto connection = services.database.acquire();
        auto issued = auth::rotate_session(*connection, services.tokens, services.revoked_sessions, refresh_token,
                                           common::now_seconds());
        if (!issued) throw http::HttpError(401, "invalid_refresh_token", "Сессия истекла. Войдите снова.");
        auto user = auth::find_user(*connection, issued->user_id);
        if (!user) throw http::HttpError(401, "invalid_refresh_token", "Аккаунт не найден.");
        return http::json_ok({{"accessToken", issued->access_token},
                              {"refreshToken", issued->refresh_token},
                              {"expiresIn", issued->expires_in},
                              {"user", auth::user_json(*user)}});
    });

    router.add(http::ServiceId::auth, "POST", "/auth/logout", [&services](http::Request& request) {
        json body = http::parse_json_object(request);
        const std::string& refresh_token = http::require_string(body, "refreshToken");
        auto connection = services.database.acquire();
        auto ended = auth::end_session(*connection, services.revoked_sessions, refresh_token, common::now_seconds());
        http::Response response = http::no_content();
        auth::close_provider_sessions(*connection, request, response, ended);
        return response;
    });

    router.add(http::ServiceId::auth, "GET", "/auth/me", [&services](http::Request& request) {
        auto connection = services.database.acquire();
        return http::json_ok({{"user", auth::user_json(signed_in_user(services, *connection, request))}});
    });

    router.add(http::ServiceId::auth, "PATCH", "/auth/me/settings", [&services](http::Request& request) {
        auto connection = services.database.acquire();
        db::Transaction transaction(*connection);
        auth::User user = signed_in_user(services, *connection, request);
        json body = http::parse_json_object(request);
        const json& patch = http::require_object(body, "settings");
        user.settings = auth::merge_settings(user.settings, patch);
        auto reminder = common::read_writing_reminder(user.settings);
        if (auto* message = std::get_if<std::string>(&reminder)) http::bad_request(*message);
        auth::save_settings(*connection, user.id, user.settings);
        transaction.commit();
        return http::json_ok({{"user", auth::user_json(user)}});
    });
}

}  // namespace kov::app
