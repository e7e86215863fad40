/*
 * Builds a set of normalised origins in the constructor and answers later questions by looking an
 * origin up in it. Both CORS methods read the `Origin` header and go through allows(), so a
 * request without an allowed origin gets no CORS headers. preflight() answers 204 either way and
 * builds on decorate().
 */
#include "http/origins.hpp"

#include "http/url.hpp"

namespace kov::http {

OriginPolicy::OriginPolicy(const std::string& gateway_host, unsigned port, const std::vector<std::string>& extra) {
    std::string host = gateway_host.find(':') != std::string::npos ? "[" + gateway_host + "]" : gateway_host;
    gateway_origin_ = *origin_of("http://" + host + ":" + std::to_string(port));
    allowed_.insert(gateway_origin_);
    if (gateway_host == "127.0.0.1" || gateway_host == "localhost") {
        allowed_.insert(*origin_of("http://localhost:" + std::to_string(port)));
        allowed_.insert(*origin_of("http://127.0.0.1:" + std::to_string(port)));
    }
    allowed_.insert("kov://app");
    for (const std::string& origin : extra) {
        if (auto normal = origin_of(origin)) allowed_.insert(*normal);
    }
}

bool OriginPolicy::allows(std::string_view origin) const {
    auto normal = origin_of(origin);
    // The text must already be in normal form, because decorate() echoes it unchanged.
    return normal && *normal == origin && allowed_.count(*normal) > 0;
}

std::optional<std::string> OriginPolicy::allowed_origin_of(std::string_view url) const {
    auto origin = origin_of(url);
    if (origin && allowed_.count(*origin)) return origin;
    return std::nullopt;
}

void OriginPolicy::decorate(const Request& request, Response& response) const {
    std::string origin = request.header("origin");
    if (origin.empty() || !allows(origin)) return;
    // Browsers refuse `*` together with credentials, so the one origin is named, and `Vary` keeps
    // caches from reusing the answer for another.
    response.with_header("Access-Control-Allow-Origin", origin)
        .with_header("Access-Control-Allow-Credentials", "true")
        .with_header("Vary", "Origin");
}

Response OriginPolicy::preflight(const Request& request) const {
    Response response;
    response.status = 204;
    std::string origin = request.header("origin");
    if (origin.empty() || !allows(origin)) return response;
    decorate(request, response);
    response.with_header("Access-Control-Allow-Methods", "GET, POST, PUT, PATCH, DELETE")
        .with_header("Access-Control-Allow-Headers", "Authorization, Content-Type, X-File-Name")
        .with_header("Access-Control-Max-Age", "600");
    return response;
}

}  // namespace kov::http
