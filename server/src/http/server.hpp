// The HTTP/1.1 server: listeners, connections as coroutines on a few network
// threads, handlers on a separate worker pool (they may block without holding
// up other connections or streams), request bodies up to 4 MiB unless a route allows more, streamed
// bodies, bounded connections (per address, streams in all, slow request
// heads, out of descriptors), one log line per request and one per failure.
// Beast stays inside server.cpp.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace kov::http {

// What one server lets its clients hold open.
struct ConnectionLimits {
    // Open connections from one address (0: no limit). Addresses named in
    // `unlimited_addresses` (trusted proxies, which carry many clients) are
    // not counted.
    std::size_t per_address = 64;
    std::vector<std::string> unlimited_addresses;
    // Streamed answers open at once; beyond, a new one is answered 503.
    std::size_t streams = 4096;
    // A connection that has not sent a complete request head in this time is closed.
    std::chrono::milliseconds head_timeout{10'000};
    // A stream is ended after this long (its client reconnects).
    std::chrono::milliseconds stream_lifetime{3'600'000};
};

// Answers one request; runs on a worker thread. An exception it lets escape
// is logged with the request and answered 500.
using RequestHandler = std::function<Response(Request&)>;
// The largest body a request of that method and path (without its query) may
// carry; a longer one is answered 413 without being read.
using BodyLimit = std::function<std::size_t(const std::string& method, std::string_view path)>;

inline constexpr std::size_t max_body_bytes = default_body_limit;
// The body limit of a request for that method and target that no route's
// own limit raises.
std::size_t body_limit_for(std::string_view method, std::string_view target);

class Server {
public:
    // `threads` serve connections; `workers` run handlers.
    explicit Server(std::size_t threads, std::size_t workers = 8, ConnectionLimits limits = {});
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Binds and starts accepting on host:port (port 0 picks a free one) and
    // returns the bound port. Bodies are limited by `body_limit`, or to
    // max_body_bytes without one. Throws std::runtime_error with a readable
    // reason (for example a busy port).
    std::uint16_t listen(const std::string& host, std::uint16_t port, RequestHandler handler,
                         BodyLimit body_limit = {});
    // Adds a step that stop() runs after it has closed the listeners (such as
    // ending open streams).
    void on_stop(std::function<void()> step);
    // Runs until SIGINT or SIGTERM (or stop()), then closes everything.
    void run();
    // Stops accepting, runs the stop steps, lets the answers in progress and
    // the open streams end (at most 3 s) and then makes run() return.
    void stop();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace kov::http
