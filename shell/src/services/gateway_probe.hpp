#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov::shell::services {

// Where a local gateway listens: a loopback host and a port.
struct GatewayAddress {
    std::string host;
    std::uint16_t port = 0;

    // "HOST:PORT", as kov-server's --listen takes it.
    std::string listen_argument() const;
};

// The gateway address of a service origin such as "http://127.0.0.1:8790":
// only plain http on a loopback host (127.0.0.1, localhost, [::1]) names a
// gateway this machine can start; any other origin gives nothing.
std::optional<GatewayAddress> local_gateway(std::string_view service_origin);

// Whether a raw HTTP answer to GET /health comes from kov-server: a 2xx status
// and a JSON body naming the service "kov-server". A listener of another kind
// (a web server whose every path answers 200, another program) does not count.
bool names_kov_server(std::string_view http_answer);

// Whether kov-server answers GET /health at the address within the timeout.
bool kov_server_answers(const GatewayAddress& address, std::chrono::milliseconds timeout);

// "http://HOST:PORT", the origin a page calls the gateway at.
std::string origin_of(const GatewayAddress& address);

}  // namespace kov::shell::services
