// Routes of the five services and how a service plugs in.
//
// Each service module offers one function, `register_<name>_routes(Router&,
// Services&)` (see app/services.hpp), called from app/modules.cpp. It adds its
// routes with `router.add(ServiceId::x, "GET", "/path/{param}", handler)`;
// patterns are written without the gateway prefix, exactly as the service
// answers on its own port with --service-ports. The gateway adds the prefix
// of `service_mounts()` (storage `/api`, statistics `/stats`, notifications
// `/notifications`; auth and AI routes already begin with `/auth` and `/ai`).
//
// A handler takes the Request and returns a Response; it throws HttpError for
// failures (JSON error body). Handlers run on the server's small thread pool
// and may block briefly (SQLite); a long-lived answer (Server-Sent Events)
// returns a Response whose `stream` callback receives a StreamSink and must not
// block. Unknown paths answer 404, known paths with another method 405.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace kov::http {

enum class ServiceId { storage, auth, ai, stats, notifications };

// Where a service is reached: its prefix on the gateway (the routes of auth and
// AI carry their own `/auth` and `/ai`, so theirs is empty but `match` names the
// first segment the gateway routes to them) and its port with --service-ports.
struct ServiceMount {
    ServiceId id;
    std::string_view name;
    std::string_view gateway_prefix;
    std::string_view first_segment;
    std::uint16_t port;
};
const std::array<ServiceMount, 5>& service_mounts();

using Handler = std::function<Response(Request&)>;

class Router {
public:
    // Adds a route; `{name}` in the pattern matches one non-empty path segment.
    // Its requests may carry bodies of up to `max_body` bytes, when given.
    void add(ServiceId service, std::string method, std::string pattern, Handler handler,
             std::optional<std::size_t> max_body = std::nullopt);
    // Runs the matching handler of that service for `request.path`; answers
    // 404 `not_found` / 405 `method_not_allowed` when no route matches, and
    // turns HttpError and other exceptions into JSON errors.
    Response dispatch(ServiceId service, Request& request) const;
    // Whether some route of the service matches the path (any method).
    bool knows_path(ServiceId service, std::string_view path) const;
    // Runs every handler through `around`, which calls the handler it is
    // given (once or more) and may throw HttpError for failures it knows.
    void run_handlers_through(std::function<Response(const std::function<Response()>&)> around) {
        around_ = std::move(around);
    }
    // The largest body the route of that method and path takes, when the
    // route has a limit of its own.
    std::optional<std::size_t> body_limit(ServiceId service, const std::string& method, std::string_view path) const;

private:
    struct Route {
        ServiceId service;
        std::string method;
        std::vector<std::string> segments;
        Handler handler;
        std::optional<std::size_t> max_body;
    };
    std::vector<Route> routes_;
    std::function<Response(const std::function<Response()>&)> around_;
};

// The path split at '/', without empty leading segment.
std::vector<std::string_view> split_path(std::string_view path);

}  // namespace kov::http
