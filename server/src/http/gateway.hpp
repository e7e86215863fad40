// The front door of every listener: CORS (preflights and headers, on every
// answer including 413), `GET /health` naming the server, the split
// of the gateway's paths between the five services and the web root, and the
// per-service listeners of --service-ports (paths without prefix).
//
// The gateway serves storage under `/api`, and also without the prefix (`/notes`,
// `/auth/session`, ...), where a front end built without a service origin looks
// for it on its own origin; auth keeps every other `/auth/...` path.
#pragma once

#include <optional>

#include "http/message.hpp"
#include "http/origins.hpp"
#include "http/router.hpp"
#include "http/static_files.hpp"

namespace kov::http {

class Gateway {
public:
    Gateway(const Router& router, const OriginPolicy& origins, const StaticFiles& files);
    // A request to the gateway origin.
    Response handle(Request& request) const;
    // A request to one service's own port.
    Response handle_service(ServiceId service, Request& request) const;
    // The largest body the gateway takes for that method and path (as sent,
    // without the query); `service`: on that service's own port.
    std::size_t body_limit(const std::string& method, std::string_view path,
                           std::optional<ServiceId> service = std::nullopt) const;

private:
    Response answer(ServiceId service, Request& request) const;
    // The headers every answer of the services gets.
    Response finish(Response response) const;
    // The 413 answer to a request whose body was over the limit.
    Response too_large(const Request& request, std::optional<ServiceId> service) const;
    // The service of a gateway path and the path that service sees; none for
    // the web root.
    std::optional<std::pair<ServiceId, std::string>> route_of(const std::string& path) const;

    const Router& router_;
    const OriginPolicy& origins_;
    const StaticFiles& files_;
};

}  // namespace kov::http
