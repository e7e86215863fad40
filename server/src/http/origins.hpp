// The origins allowed to call the services from a browser (CORS) and to be
// sent back to after a sign-in: the gateway's own origin(s), the desktop
// page's `kov://app` and each --allow-origin. Matching is exact on scheme,
// host and port.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace kov::http {

class OriginPolicy {
public:
    OriginPolicy() = default;
    // `gateway_host`/`port` are the --listen address; `extra` the --allow-origin values.
    OriginPolicy(const std::string& gateway_host, unsigned port, const std::vector<std::string>& extra);

    bool allows(std::string_view origin) const;
    // The allowed origin of an absolute URL, if it has one.
    std::optional<std::string> allowed_origin_of(std::string_view url) const;
    // The gateway's own origin (`http://HOST:PORT`).
    const std::string& gateway_origin() const { return gateway_origin_; }
    // Every allowed origin, in a stable order.
    const std::set<std::string>& allowed() const { return allowed_; }

    // Adds the CORS headers for an allowed `Origin` to a response.
    void decorate(const Request& request, Response& response) const;
    // The answer to a preflight (OPTIONS with Access-Control-Request-Method).
    Response preflight(const Request& request) const;

private:
    std::string gateway_origin_;
    std::set<std::string> allowed_;
};

}  // namespace kov::http
