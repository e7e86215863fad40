// The local provider's sign-in as this browser remembers it: an HttpOnly,
// SameSite=Lax cookie on the provider's own origin holding a random token, of
// which the server keeps only the hash, tied to one account and to the app
// session that the same sign-in started. It is good until it expires or that
// app session ends (logout, a revoked family, a refresh token left to expire).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "auth/sessions.hpp"
#include "http/message.hpp"

namespace kov::db {
class Connection;
}

namespace kov::auth {

inline constexpr std::string_view provider_session_cookie = "kov_provider_session";
inline constexpr std::int64_t provider_session_lifetime_seconds = refresh_lifetime_seconds;

struct ProviderAccount {
    std::string user_id;
    std::string email;
};

// Remembers the sign-in that started `session` and sets its cookie on
// `response`; the provider session the request's cookie held before is dropped.
void open_provider_session(db::Connection& connection, const http::Request& request, http::Response& response,
                           const IssuedTokens& session, std::int64_t now);
// The account of the request's provider session, when it is good at `now`.
std::optional<ProviderAccount> provider_session_account(db::Connection& connection, const http::Request& request,
                                                        std::int64_t now);
// After a logout ended the app session `ended`: drops the provider sessions of
// that family, and the request's one when it is the same account's, and
// expires the cookie on `response` unless it holds a session that remains
// (another account's).
void close_provider_sessions(db::Connection& connection, const http::Request& request, http::Response& response,
                             const std::optional<SessionFamily>& ended);

}  // namespace kov::auth
