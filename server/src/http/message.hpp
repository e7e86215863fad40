// Plain request and response records that handlers see. Nothing here pulls in
// the HTTP library: only the connection code (http/server.cpp) knows Beast.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kov::http {

// The largest request body a route takes unless it asks for more.
inline constexpr std::size_t default_body_limit = 4 * 1024 * 1024;

// One parsed request. Header names are lower-case; `path` is the target's path
// as sent (still percent-encoded, no query) with the gateway prefix of its
// service removed; route parameters are decoded.
struct Request {
    std::string method;
    std::string path;
    std::string raw_target;
    std::multimap<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    std::map<std::string, std::string> params;  // from `{name}` segments of the route
    std::string body;
    std::string remote_address;
    // The body was over the size limit and was not read: the answer must be 413.
    bool body_too_large = false;

    // The header's value, or empty when absent.
    std::string header(const std::string& lower_name) const;
    // The first query parameter of that name.
    std::optional<std::string> query_param(const std::string& name) const;
    // The value of the first cookie of that name in the Cookie header, or empty.
    std::string cookie(std::string_view name) const;
    // The value of a `{name}` route segment (empty when the route has none).
    const std::string& param(const std::string& name) const;
};

// A long-lived streamed body (Server-Sent Events). The connection owns it; a
// service keeps a shared_ptr and may call send() from any thread at any time.
// Nothing blocks: chunks are queued and written by the connection in order.
class StreamSink {
public:
    virtual ~StreamSink() = default;
    // Queues a chunk of the body. Returns false once the peer has gone.
    virtual bool send(std::string chunk) = 0;
    // Ends the body and closes the connection after the queued chunks.
    virtual void close() = 0;
    virtual bool is_open() const = 0;
    // Bytes queued and not yet written, for a sender that paces itself.
    virtual std::size_t queued_bytes() const { return 0; }
    // Runs `task` on the connection's executor after `delay`, unless the
    // stream has ended by then (for heartbeats and polling).
    virtual void schedule(std::chrono::milliseconds delay, std::function<void()> task) = 0;
    // Called once, on the connection's executor, when the stream ends for any reason.
    virtual void on_close(std::function<void()> callback) = 0;
};

// One answer. A response with `stream` set sends its status and headers, then
// hands the sink to `stream`, which returns at once and feeds the sink later.
struct Response {
    int status = 200;
    std::string content_type;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    std::function<void(std::shared_ptr<StreamSink>)> stream;

    Response& with_header(std::string name, std::string value) {
        headers.emplace_back(std::move(name), std::move(value));
        return *this;
    }
};

}  // namespace kov::http
