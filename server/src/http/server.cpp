// clang-format off
#include <utility>
// clang-format on
#include "http/server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "http/url.hpp"

namespace kov::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using net::awaitable;
using net::use_awaitable;

namespace {

constexpr auto idle_timeout = std::chrono::seconds(60);
constexpr auto write_timeout = std::chrono::seconds(30);

void log_request(const std::string& method, const std::string& path, int status,
                 std::chrono::steady_clock::duration elapsed) {
    double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    std::fprintf(stderr, "%s %s %d %.1fms\n", method.c_str(), path.c_str(), status, ms);
}

Request to_request(const bhttp::request<bhttp::string_body>& message, const std::string& remote) {
    Request request;
    request.method = std::string(message.method_string());
    request.raw_target = std::string(message.target());
    std::string_view target = message.target();
    size_t question = target.find('?');
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = parse_form(target.substr(question + 1));
    for (const auto& field : message) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        auto [it, inserted] = request.headers.emplace(name, std::string(field.value()));
        if (!inserted) it->second += ", " + std::string(field.value());
    }
    request.body = message.body();
    request.remote_address = remote;
    return request;
}

// The sink of a streamed body: a queue of chunks that the connection writes.
class ConnectionSink : public StreamSink, public std::enable_shared_from_this<ConnectionSink> {
public:
    explicit ConnectionSink(net::any_io_executor executor) : executor_(executor), signal_(executor) {}

    bool send(std::string chunk) override {
        {
            std::lock_guard lock(mutex_);
            if (!open_ || closing_) return false;
            queue_.push_back(std::move(chunk));
        }
        wake();
        return true;
    }

    void close() override {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        wake();
    }

    bool is_open() const override {
        std::lock_guard lock(mutex_);
        return open_ && !closing_;
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        auto self = shared_from_this();
        net::post(executor_, [self, delay, task = std::move(task)]() mutable {
            if (!self->is_open()) return;
            auto timer = std::make_shared<net::steady_timer>(self->executor_, delay);
            self->timers_.push_back(timer);
            timer->async_wait([self, timer, task = std::move(task)](beast::error_code ec) {
                auto& timers = self->timers_;
                timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
                if (!ec && self->is_open()) task();
            });
        });
    }

    void on_close(std::function<void()> callback) override {
        auto self = shared_from_this();
        net::post(executor_, [self, callback = std::move(callback)]() mutable {
            if (self->ended_)
                callback();
            else
                self->close_callbacks_.push_back(std::move(callback));
        });
    }

    // Writes queued chunks until the stream is closed by either side.
    awaitable<void> pump(beast::tcp_stream& stream) {
        for (;;) {
            std::deque<std::string> batch;
            bool closing;
            {
                std::lock_guard lock(mutex_);
                batch.swap(queue_);
                closing = closing_ || !open_;
            }
            if (batch.empty()) {
                if (closing) break;
                signal_.expires_at(net::steady_timer::time_point::max());
                beast::error_code ec;
                co_await signal_.async_wait(net::redirect_error(use_awaitable, ec));
                continue;
            }
            beast::error_code ec;
            for (const std::string& chunk : batch) {
                if (chunk.empty()) continue;
                stream.expires_after(write_timeout);
                co_await net::async_write(stream, bhttp::make_chunk(net::buffer(chunk)),
                                          net::redirect_error(use_awaitable, ec));
                if (ec) break;
            }
            stream.expires_never();
            if (ec) {
                peer_gone();
                break;
            }
        }
        bool peer_still_there;
        {
            std::lock_guard lock(mutex_);
            peer_still_there = open_;
        }
        if (peer_still_there) {
            beast::error_code ec;
            co_await net::async_write(stream, bhttp::make_chunk_last(), net::redirect_error(use_awaitable, ec));
        }
        finish();
    }

    // The peer closed its side (seen by the connection's reader).
    void peer_gone() {
        {
            std::lock_guard lock(mutex_);
            open_ = false;
        }
        wake();
    }

private:
    void wake() {
        auto self = shared_from_this();
        net::post(executor_, [self] { self->signal_.cancel(); });
    }

    void finish() {
        {
            std::lock_guard lock(mutex_);
            open_ = false;
        }
        ended_ = true;
        for (auto& timer : timers_) timer->cancel();
        timers_.clear();
        auto callbacks = std::move(close_callbacks_);
        close_callbacks_.clear();
        for (auto& callback : callbacks) callback();
    }

    net::any_io_executor executor_;
    net::steady_timer signal_;
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    bool open_ = true;
    bool closing_ = false;
    // Touched only on the executor:
    bool ended_ = false;
    std::vector<std::shared_ptr<net::steady_timer>> timers_;
    std::vector<std::function<void()>> close_callbacks_;
};

template <class Message>
void apply_headers(Message& message, const Response& response) {
    message.set(bhttp::field::server, "kov-server");
    if (!response.content_type.empty()) message.set(bhttp::field::content_type, response.content_type);
    for (const auto& [name, value] : response.headers) message.insert(name, value);
}

// Reads what the peer still sends after an early answer, so that closing does
// not reset the connection before the peer has read that answer.
awaitable<void> drain_and_close(beast::tcp_stream& stream) {
    beast::error_code ec;
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    std::vector<char> sink(64 * 1024);
    stream.expires_after(std::chrono::seconds(5));
    size_t total = 0;
    while (total < 16 * max_body_bytes) {
        size_t n = co_await stream.async_read_some(net::buffer(sink), net::redirect_error(use_awaitable, ec));
        if (ec) break;
        total += n;
    }
    stream.socket().close(ec);
}

// Answers 413 to a request whose body is over the limit and closes.
awaitable<void> reject_too_large(beast::tcp_stream& stream, const bhttp::request<bhttp::string_body>& message,
                                 std::chrono::steady_clock::time_point started) {
    bhttp::response<bhttp::string_body> too_large{bhttp::status::payload_too_large, message.version()};
    too_large.set(bhttp::field::server, "kov-server");
    too_large.set(bhttp::field::content_type, "application/json; charset=utf-8");
    too_large.body() = R"({"error":"payload_too_large","message":"Тело запроса больше 4 МиБ."})";
    too_large.keep_alive(false);
    too_large.prepare_payload();
    beast::error_code ec;
    co_await bhttp::async_write(stream, too_large, net::redirect_error(use_awaitable, ec));
    std::string_view target = message.target();
    log_request(std::string(message.method_string()), std::string(target.substr(0, target.find('?'))), 413,
                std::chrono::steady_clock::now() - started);
    co_await drain_and_close(stream);
}

awaitable<void> serve_stream(beast::tcp_stream& stream, const bhttp::request<bhttp::string_body>& message,
                             Response& response) {
    bhttp::response<bhttp::empty_body> head{static_cast<bhttp::status>(response.status), message.version()};
    apply_headers(head, response);
    head.set(bhttp::field::cache_control, "no-cache");
    head.keep_alive(false);
    head.chunked(true);
    bhttp::response_serializer<bhttp::empty_body> serializer{head};
    beast::error_code ec;
    stream.expires_after(write_timeout);
    co_await bhttp::async_write_header(stream, serializer, net::redirect_error(use_awaitable, ec));
    stream.expires_never();
    if (ec) co_return;

    auto sink = std::make_shared<ConnectionSink>(stream.get_executor());
    // A reader that only notices the peer going away.
    net::co_spawn(
        stream.get_executor(),
        [&stream, sink]() -> awaitable<void> {
            std::array<char, 512> scratch;
            beast::error_code read_error;
            for (;;) {
                co_await stream.socket().async_read_some(net::buffer(scratch),
                                                         net::redirect_error(use_awaitable, read_error));
                if (read_error) break;
            }
            sink->peer_gone();
        },
        net::detached);
    response.stream(sink);
    co_await sink->pump(stream);
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream.socket().close(ec);
    // Let the reader observe the close before the stream object goes away.
    net::steady_timer settle(stream.get_executor(), std::chrono::milliseconds(0));
    co_await settle.async_wait(net::redirect_error(use_awaitable, ec));
}

awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<RequestHandler> handler) {
    beast::error_code ec;
    std::string remote;
    {
        auto endpoint = socket.remote_endpoint(ec);
        if (!ec) remote = endpoint.address().to_string();
    }
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        parser.body_limit(max_body_bytes);
        parser.header_limit(64 * 1024);
        stream.expires_after(idle_timeout);
        co_await bhttp::async_read_header(stream, buffer, parser, net::redirect_error(use_awaitable, ec));
        auto started = std::chrono::steady_clock::now();
        if (ec == bhttp::error::body_limit) {
            co_await reject_too_large(stream, parser.get(), started);
            co_return;
        }
        if (ec) break;
        if (beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
            bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, parser.get().version()};
            co_await bhttp::async_write(stream, proceed, net::redirect_error(use_awaitable, ec));
            if (ec) break;
        }
        co_await bhttp::async_read(stream, buffer, parser, net::redirect_error(use_awaitable, ec));
        if (ec == bhttp::error::body_limit) {  // a chunked body that grew past the limit
            co_await reject_too_large(stream, parser.get(), started);
            co_return;
        }
        if (ec) break;
        const auto& message = parser.get();
        Request request = to_request(message, remote);
        std::string logged_path = request.path;
        Response response = (*handler)(request);
        log_request(request.method, logged_path, response.status, std::chrono::steady_clock::now() - started);

        if (response.stream) {
            co_await serve_stream(stream, message, response);
            co_return;
        }
        bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(response.status), message.version()};
        apply_headers(out, response);
        out.keep_alive(message.keep_alive());
        size_t length = response.body.size();
        if (message.method() != bhttp::verb::head) out.body() = std::move(response.body);
        if (response.status != 204 && response.status != 304) out.content_length(length);
        stream.expires_after(write_timeout);
        co_await bhttp::async_write(stream, out, net::redirect_error(use_awaitable, ec));
        if (ec || !out.keep_alive()) break;
    }
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor, std::shared_ptr<RequestHandler> handler) {
    for (;;) {
        beast::error_code ec;
        tcp::socket socket = co_await acceptor->async_accept(net::make_strand(acceptor->get_executor()),
                                                             net::redirect_error(use_awaitable, ec));
        if (ec) {
            if (!acceptor->is_open()) co_return;
            continue;
        }
        auto executor = socket.get_executor();
        net::co_spawn(executor, serve_connection(std::move(socket), handler), net::detached);
    }
}

}  // namespace

struct Server::Impl {
    explicit Impl(std::size_t threads) : context(static_cast<int>(threads)), thread_count(threads) {}
    net::io_context context;
    std::size_t thread_count;
    std::vector<std::shared_ptr<tcp::acceptor>> acceptors;
};

Server::Server(std::size_t threads) : impl_(std::make_unique<Impl>(std::max<std::size_t>(1, threads))) {}
Server::~Server() = default;

std::uint16_t Server::listen(const std::string& host, std::uint16_t port, RequestHandler handler) {
    beast::error_code ec;
    auto address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) throw std::runtime_error("invalid listen address '" + host + "'");
    tcp::endpoint endpoint{address, port};
    auto acceptor = std::make_shared<tcp::acceptor>(impl_->context);
    acceptor->open(endpoint.protocol(), ec);
    if (!ec) acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    }
    std::uint16_t bound = acceptor->local_endpoint().port();
    impl_->acceptors.push_back(acceptor);
    net::co_spawn(impl_->context, accept_loop(acceptor, std::make_shared<RequestHandler>(std::move(handler))),
                  net::detached);
    return bound;
}

void Server::run() {
    net::signal_set signals(impl_->context, SIGINT, SIGTERM);
    signals.async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
    });
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl_->thread_count; ++i) threads.emplace_back([this] { impl_->context.run(); });
    impl_->context.run();
    for (auto& thread : threads) thread.join();
}

void Server::stop() {
    net::post(impl_->context, [this] {
        beast::error_code ec;
        for (auto& acceptor : impl_->acceptors) acceptor->close(ec);
        impl_->context.stop();
    });
}

}  // namespace kov::http
