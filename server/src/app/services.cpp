/*
 * Turns a request's bearer token into a user id, with one shared 401 for every way this can fail.
 */
#include "app/services.hpp"

#include "auth/revoked_sessions.hpp"
#include "auth/tokens.hpp"
#include "common/clock.hpp"
#include "http/json.hpp"

namespace kov::app {

std::string Services::require_user(const http::Request& request) const {
    std::string header = request.header("authorization");
    constexpr std::string_view scheme = "Bearer ";
    // The size must exceed the scheme's seven characters, so "Bearer " with no token is refused;
    // the comparison is case-sensitive.
    if (header.size() > scheme.size() && header.compare(0, scheme.size(), scheme) == 0) {
        auto claims = tokens.verify_claims(std::string_view(header).substr(scheme.size()), common::now_seconds());
        // A token that names no session skips the revocation check.
        if (claims && (claims->session.empty() || !revoked_sessions.revoked(claims->session))) return claims->user_id;
    }
    throw http::HttpError(401, "unauthorized", "Требуется вход: токен доступа отсутствует или недействителен.");
}

}  // namespace kov::app
