// The HTTP/1.1 server: listeners, connections as coroutines on a small thread
// pool, request bodies up to 4 MiB, streamed bodies, one log line per request.
// Beast stays inside server.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "http/message.hpp"

namespace kov::http {

// Answers one request; runs on a pool thread and must not throw.
using RequestHandler = std::function<Response(Request&)>;

inline constexpr std::size_t max_body_bytes = 4 * 1024 * 1024;

class Server {
public:
    explicit Server(std::size_t threads);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts accepting on host:port (port 0 picks a free one) and
    // returns the bound port. Throws std::runtime_error with a readable reason
    // (for example a busy port).
    std::uint16_t listen(const std::string& host, std::uint16_t port, RequestHandler handler);
    // Runs until SIGINT or SIGTERM (or stop()), then closes everything.
    void run();
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kov::http
