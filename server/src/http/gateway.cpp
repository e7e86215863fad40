/*
 * Answers requests by handing them to a service's router or to the static files. handle() turns
 * away an oversized body first, then answers /health, then asks route_of() for a service and
 * rewrites request.path to the path that service knows; with no service, the files' response goes
 * out as it is. Dispatched answers pass through decorate() and then finish(). handle_service()
 * needs no routing, since its port already names the service.
 */
#include "http/gateway.hpp"

#include "http/json.hpp"
#include "http/server.hpp"

namespace kov::http {

// Only references are kept, so all three objects must outlive the gateway.
Gateway::Gateway(const Router& router, const OriginPolicy& origins, const StaticFiles& files)
    : router_(router), origins_(origins), files_(files) {}

static bool is_preflight(const Request& request) {
    return request.method == "OPTIONS" && !request.header("access-control-request-method").empty();
}

Response Gateway::answer(ServiceId service, Request& request) const {
    // An OPTIONS request without Access-Control-Request-Method is no preflight and goes to the
    // router.
    if (is_preflight(request)) return finish(origins_.preflight(request));
    Response response = router_.dispatch(service, request);
    origins_.decorate(request, response);
    return finish(std::move(response));
}

Response Gateway::finish(Response response) const {
    bool has_cache_control = false;
    // The comparison minds case: a handler keeps its own caching rule only under the exact name
    // Cache-Control.
    for (const auto& [name, value] : response.headers) has_cache_control = has_cache_control || name == "Cache-Control";
    if (!has_cache_control) response.with_header("Cache-Control", "no-store");
    return response;
}

Response Gateway::too_large(const Request& request, std::optional<ServiceId> service) const {
    std::size_t mib = body_limit(request.method, request.path, service) / (1024 * 1024);
    Response response =
        error_response(413, "payload_too_large", "Тело запроса больше " + std::to_string(mib) + " МиБ.");
    origins_.decorate(request, response);
    return finish(std::move(response));
}

// What a program that finds a listener on a port asks to tell a Kov server
// from anything else there: the service's name and version.
static Response health(const Request& request) {
    if (request.method != "GET")
        return error_response(405, "method_not_allowed", "Адрес /health отвечает только на GET.");
    return json_ok({{"service", "kov-server"}, {"version", KOV_VERSION}});
}

std::optional<std::pair<ServiceId, std::string>> Gateway::route_of(const std::string& path) const {
    auto segments = split_path(path);
    std::string_view first = segments.empty() ? std::string_view{} : segments.front();
    // A path that auth knows too is left to the mounts below, as is everything under /api.
    if (first != "api" && router_.knows_path(ServiceId::storage, path) && !router_.knows_path(ServiceId::auth, path))
        return std::pair{ServiceId::storage, path};
    for (const ServiceMount& mount : service_mounts()) {
        if (first != mount.first_segment) continue;
        // With the prefix /api, /api/notes becomes /notes, and a bare /api becomes empty and is
        // sent on as /.
        std::string inner = path.substr(mount.gateway_prefix.size());
        return std::pair{mount.id, inner.empty() ? std::string("/") : inner};
    }
    return std::nullopt;
}

std::size_t Gateway::body_limit(const std::string& method, std::string_view path,
                                std::optional<ServiceId> service) const {
    std::optional<std::size_t> own;
    if (service) {
        own = router_.body_limit(*service, method, path);
    } else if (auto route = route_of(std::string(path))) {
        own = router_.body_limit(route->first, method, route->second);
    }
    // A limit the router has for the path wins over the general one.
    return own.value_or(body_limit_for(method, path));
}

Response Gateway::handle(Request& request) const {
    // Must precede the rewriting of request.path, because too_large() looks up the limit by the
    // path as sent.
    if (request.body_too_large) return too_large(request, std::nullopt);
    if (request.path == "/health") {
        Response response = health(request);
        origins_.decorate(request, response);
        return finish(std::move(response));
    }
    auto route = route_of(request.path);
    if (!route) return files_.serve(request);
    request.path = std::move(route->second);
    return answer(route->first, request);
}

Response Gateway::handle_service(ServiceId service, Request& request) const {
    if (request.body_too_large) return too_large(request, service);
    return answer(service, request);
}

}  // namespace kov::http
