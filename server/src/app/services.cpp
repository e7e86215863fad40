/*
 * Checks the bearer token against the current time and gives its user id; a missing header,
 * another scheme and a refused token all end in the same 401.
 */
#include "app/services.hpp"

#include "auth/tokens.hpp"
#include "common/clock.hpp"
#include "http/json.hpp"

namespace kov::app {

std::string Services::require_user(const http::Request& request) const {
    std::string header = request.header("authorization");
    constexpr std::string_view scheme = "Bearer ";
    // The size must exceed the scheme's, so "Bearer " with nothing after it is refused without
    // calling verify. The scheme is matched case-sensitively.
    if (header.size() > scheme.size() && header.compare(0, scheme.size(), scheme) == 0) {
        if (auto user = tokens.verify(std::string_view(header).substr(scheme.size()), common::now_seconds()))
            return *user;
    }
    throw http::HttpError(401, "unauthorized", "Требуется вход: токен доступа отсутствует или недействителен.");
}

}  // namespace kov::app
