#include "http/gateway.hpp"

#include "http/json.hpp"

namespace kov::http {

Gateway::Gateway(const Router& router, const OriginPolicy& origins, const StaticFiles& files)
    : router_(router), origins_(origins), files_(files) {}

static bool is_preflight(const Request& request) {
    return request.method == "OPTIONS" && !request.header("access-control-request-method").empty();
}

Response Gateway::answer(ServiceId service, Request& request) const {
    if (is_preflight(request)) return finish(origins_.preflight(request));
    Response response = router_.dispatch(service, request);
    origins_.decorate(request, response);
    return finish(std::move(response));
}

Response Gateway::finish(Response response) const {
    bool has_cache_control = false;
    for (const auto& [name, value] : response.headers) has_cache_control = has_cache_control || name == "Cache-Control";
    if (!has_cache_control) response.with_header("Cache-Control", "no-store");
    return response;
}

Response Gateway::too_large(const Request& request) const {
    Response response = error_response(413, "payload_too_large", "Тело запроса больше 4 МиБ.");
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

Response Gateway::handle(Request& request) const {
    if (request.body_too_large) return too_large(request);
    if (request.path == "/health") {
        Response response = health(request);
        origins_.decorate(request, response);
        return finish(std::move(response));
    }
    auto segments = split_path(request.path);
    std::string_view first = segments.empty() ? std::string_view{} : segments.front();
    if (first != "api" && router_.knows_path(ServiceId::storage, request.path) &&
        !router_.knows_path(ServiceId::auth, request.path))
        return answer(ServiceId::storage, request);
    for (const ServiceMount& mount : service_mounts()) {
        if (first != mount.first_segment) continue;
        if (!mount.gateway_prefix.empty()) {
            request.path = request.path.substr(mount.gateway_prefix.size());
            if (request.path.empty()) request.path = "/";
        }
        return answer(mount.id, request);
    }
    return files_.serve(request);
}

Response Gateway::handle_service(ServiceId service, Request& request) const {
    if (request.body_too_large) return too_large(request);
    return answer(service, request);
}

}  // namespace kov::http
