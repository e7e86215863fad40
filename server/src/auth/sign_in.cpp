#include "app/services.hpp"
#include "auth/providers.hpp"
#include "auth/sessions.hpp"
#include "http/origins.hpp"
#include "http/url.hpp"

namespace kov::auth {

std::optional<std::string> allowed_redirect(const app::Services& services, const http::Request& request) {
    auto redirect = request.query_param("redirect");
    if (!redirect) return std::nullopt;
    auto url = http::parse_absolute_url(*redirect);
    if (!url || !services.origins.allows(url->origin)) return std::nullopt;
    // Rebuilt from the checked parts, never passed on as it came.
    return url->origin + url->rest;
}

std::optional<std::optional<std::string>> sign_in_state(const http::Request& request) {
    auto state = request.query_param("state");
    if (state && state->size() > max_state_length) return std::nullopt;
    // An absent state becomes a filled outer optional with an empty inner one.
    return state;
}

http::Response finish_sign_in(const IssuedTokens& issued, const std::string& redirect,
                              const std::optional<std::string>& state) {
    // Drops a fragment the redirect already has; without '#', find gives npos and the whole string
    // stays.
    std::string target = redirect.substr(0, redirect.find('#'));
    target += "#access_token=" + http::percent_encode(issued.access_token) +
              "&refresh_token=" + http::percent_encode(issued.refresh_token) +
              "&expires_in=" + std::to_string(issued.expires_in);
    if (state) target += "&state=" + http::percent_encode(*state);
    http::Response response;
    response.status = 303;
    // no-store keeps the tokens in Location out of caches.
    response.with_header("Location", target).with_header("Cache-Control", "no-store");
    return response;
}

}  // namespace kov::auth
