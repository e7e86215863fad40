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

// Whether a Kov gateway answers at the address: GET /auth/providers returns a
// 2xx status within the timeout. A listener of another kind does not count.
bool gateway_answers(const GatewayAddress& address, std::chrono::milliseconds timeout);

}  // namespace kov::shell::services
