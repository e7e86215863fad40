// clang-format off
#include <utility>
// clang-format on
#include "http/server.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "common/log.hpp"
#include "http/url.hpp"

namespace kov::http {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using tcp = net::ip::tcp;
using net::awaitable;
using net::use_awaitable;

namespace {

// One deadline for the interim 100 answer and the whole body together, not restarted as data
// arrives. The wait for the head has its own limit, `head_timeout`.
constexpr auto idle_timeout = std::chrono::seconds(60);
// Set once for an ordinary answer, but anew for each chunk of a stream.
constexpr auto write_timeout = std::chrono::seconds(30);

// How long a stop waits for answers in progress and open streams to end.
constexpr auto drain_timeout = std::chrono::seconds(3);

void log_request(const std::string& method, const std::string& path, int status,
                 std::chrono::steady_clock::duration elapsed) {
    common::log_request(method, path, status, std::chrono::duration<double, std::milli>(elapsed).count());
}

// Logs an exception that ended some work of the server, naming that work.
void log_failure(const std::string& context, std::exception_ptr error) {
    // co_spawn calls its completion handler after a normal end too, with a null pointer, which is
    // no failure.
    if (!error) return;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        common::log_failure(context, failure.what());
    } catch (...) {
        common::log_failure(context, "an unknown exception");
    }
}

// What one listener does with its requests: the handler, and the largest body
// each request may carry.
struct Endpoint {
    RequestHandler handler;
    // May be empty; serve_requests() then falls back on body_limit_for().
    BodyLimit body_limit;
};

// What every connection shares: the worker pool that runs handlers (they may
// block: password hashing, database waits) and the count of exchanges in
// progress (a request being answered, an open stream).
struct Shared {
    Shared(std::size_t workers, ConnectionLimits limits) : workers(workers), limits(std::move(limits)) {}
    net::thread_pool workers;
    // Raised and lowered by BusyMark; stop_when_idle() polls it to learn when the context may
    // stop.
    std::atomic<int> busy{0};
    const ConnectionLimits limits;
    // Stays within `limits.streams`, because StreamSlot raises it only by a compare-and-exchange
    // that has seen room.
    std::atomic<std::size_t> streams{0};
    std::mutex connections_mutex;
    std::map<std::string, std::size_t> connections;  // open connections per counted address
};

// Counts one open connection of its address for its lifetime; not admitted
// when the address already holds as many as it may.
class ConnectionSlot {
public:
    ConnectionSlot(Shared& shared, std::string address) : shared_(shared), address_(std::move(address)) {
        const auto& limits = shared_.limits;
        // A `per_address` of 0 means no limit. Connections exempted here are admitted but not
        // counted, so the destructor must leave the map alone for them.
        if (limits.per_address == 0 || std::find(limits.unlimited_addresses.begin(), limits.unlimited_addresses.end(),
                                                 address_) != limits.unlimited_addresses.end()) {
            admitted_ = true;
            counted_ = false;
            return;
        }
        std::lock_guard lock(shared_.connections_mutex);
        // A new address starts at 0 and the limit is at least 1 here, so a fresh entry is admitted
        // and no entry stays at zero. With a limit of 2, a third connection finds 2 and is turned
        // away without changing the count.
        std::size_t& open = shared_.connections[address_];
        admitted_ = open < limits.per_address;
        if (admitted_) ++open;
    }
    ~ConnectionSlot() {
        if (!admitted_ || !counted_) return;
        std::lock_guard lock(shared_.connections_mutex);
        auto it = shared_.connections.find(address_);
        // The last connection of an address removes its entry; otherwise the map would grow with
        // each address ever seen.
        if (it != shared_.connections.end() && --it->second == 0) shared_.connections.erase(it);
    }
    // A copy would lower the count a second time when destroyed.
    ConnectionSlot(const ConnectionSlot&) = delete;
    ConnectionSlot& operator=(const ConnectionSlot&) = delete;
    bool admitted() const { return admitted_; }

private:
    Shared& shared_;
    std::string address_;
    bool admitted_ = false;
    bool counted_ = true;
};

// Counts one open stream for its lifetime, when there is room for it.
class StreamSlot {
public:
    explicit StreamSlot(Shared& shared) : shared_(shared) {
        std::size_t open = shared_.streams.load();
        // A failed exchange reloads `open` with the current count, so the loop ends either with
        // the count raised by this slot or with no room left. In both cases `open` is the count
        // before this slot: with a limit of 2, a 1 means admitted and a 2 means refused.
        while (open < shared_.limits.streams && !shared_.streams.compare_exchange_weak(open, open + 1)) {
        }
        admitted_ = open < shared_.limits.streams;
    }
    ~StreamSlot() {
        if (admitted_) --shared_.streams;
    }
    StreamSlot(const StreamSlot&) = delete;
    StreamSlot& operator=(const StreamSlot&) = delete;
    bool admitted() const { return admitted_; }

private:
    Shared& shared_;
    bool admitted_ = false;
};

// Counts one exchange as busy for its lifetime.
class BusyMark {
public:
    explicit BusyMark(Shared& shared) : shared_(shared) { ++shared_.busy; }
    ~BusyMark() { --shared_.busy; }
    BusyMark(const BusyMark&) = delete;
    BusyMark& operator=(const BusyMark&) = delete;

private:
    Shared& shared_;
};

// Used whole when no stream slot is free, while refuse_connection() takes only its body and writes
// the head by hand.
Response busy_answer() {
    Response response;
    response.status = 503;
    response.content_type = "application/json; charset=utf-8";
    response.body =
        R"({"error":"server_busy","message":"Сервер перегружен: слишком много открытых соединений. Попробуйте позже."})";
    response.with_header("Retry-After", "5");
    return response;
}

Response internal_error() {
    Response response;
    response.status = 500;
    response.content_type = "application/json; charset=utf-8";
    response.body = R"({"error":"internal_error","message":"Внутренняя ошибка сервера."})";
    return response;
}

// The handler's answer, computed on the worker pool; the coroutine resumes on
// its own executor. An exception becomes a logged 500.
awaitable<Response> answer_on_workers(Shared& shared, const RequestHandler& handler, Request& request) {
    // Makes the trip to the worker pool an operation the coroutine can await. The lambdas hold
    // references to the handler and the request, which stay valid because the calling coroutine is
    // suspended until the completion runs.
    co_return co_await net::async_initiate<decltype(use_awaitable), void(Response)>(
        [&shared, &handler, &request](auto completion) {
            net::post(shared.workers, [&handler, &request, completion = std::move(completion)]() mutable {
                Response response;
                try {
                    response = handler(request);
                } catch (...) {
                    // The coroutine resumes only through the completion, so whatever the handler
                    // throws has to become a Response here.
                    log_failure("answering " + request.method + " " + request.path, std::current_exception());
                    response = internal_error();
                }
                // Fetched before the completion is moved away below. Posting to this executor
                // brings the coroutine back to its connection's strand; calling the completion
                // here would continue the connection on a worker thread.
                auto executor = net::get_associated_executor(completion);
                net::post(executor, [completion = std::move(completion), response = std::move(response)]() mutable {
                    completion(std::move(response));
                });
            });
        },
        use_awaitable);
}

Request to_request(const bhttp::request<bhttp::string_body>& message, const std::string& remote) {
    Request request;
    request.method = std::string(message.method_string());
    request.raw_target = std::string(message.target());
    std::string_view target = message.target();
    size_t question = target.find('?');
    // Without a query `question` is npos, and substr() then takes the whole target.
    request.path = std::string(target.substr(0, question));
    if (question != std::string_view::npos) request.query = parse_form(target.substr(question + 1));
    for (const auto& field : message) {
        std::string name(field.name_string());
        // The lambda takes an unsigned char because std::tolower is undefined for negative values.
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        auto [it, inserted] = request.headers.emplace(name, std::string(field.value()));
        // Repeated fields are joined into one value: `Accept: a` followed by `Accept: b` is stored
        // as `a, b`.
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

    // Touches only the queue, under the mutex, and leaves the writing to pump(). True therefore
    // means queued, not delivered.
    bool send(std::string chunk) override {
        {
            std::lock_guard lock(mutex_);
            if (!open_ || closing_) return false;
            queued_ += chunk.size();
            queue_.push_back(std::move(chunk));
        }
        wake();
        return true;
    }

    void close() override {
        {
            std::lock_guard lock(mutex_);
            // `open_` stays set, so pump() still writes what is queued and then the final chunk.
            // From here send() refuses new chunks.
            closing_ = true;
        }
        wake();
    }

    bool is_open() const override {
        std::lock_guard lock(mutex_);
        return open_ && !closing_;
    }

    std::size_t queued_bytes() const override {
        std::lock_guard lock(mutex_);
        return queued_;
    }

    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        auto self = shared_from_this();
        // Arming is posted because `timers_` may be touched only on the executor. The delay counts
        // from when this lambda runs.
        net::post(executor_, [self, delay, task = std::move(task)]() mutable {
            if (!self->is_open()) return;
            auto timer = std::make_shared<net::steady_timer>(self->executor_, delay);
            self->timers_.push_back(timer);
            // The handler holds the sink and the timer, so both live until it has run.
            timer->async_wait([self, timer, task = std::move(task)](beast::error_code ec) {
                auto& timers = self->timers_;
                timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
                // A timer cancelled by finish() arrives with an error. One that had already
                // expired passes that test, so is_open() is asked as well; it also drops tasks
                // once close() has been called.
                if (!ec && self->is_open()) task();
            });
        });
    }

    void on_close(std::function<void()> callback) override {
        auto self = shared_from_this();
        net::post(executor_, [self, callback = std::move(callback)]() mutable {
            // A callback registered after the end runs now, since finish() has already gone
            // through the list and would never reach it.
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
                // Takes the whole queue at once, so the lock is not held while chunks are being
                // written and senders do not wait for the network.
                batch.swap(queue_);
                // Read under the same lock as the swap. Since send() refuses once either flag is
                // set, an empty batch with `closing` true means that nothing more can follow.
                closing = closing_ || !open_;
            }
            if (batch.empty()) {
                if (closing) break;
                // The timer never fires by itself; it is a wake-up that wake() triggers by
                // cancelling it. Nothing suspends between the look at the queue and this wait, and
                // the cancel is posted to the same strand, so it cannot slip in between and get
                // lost. A cancel for a chunk already taken only costs one more turn of the loop.
                signal_.expires_at(net::steady_timer::time_point::max());
                beast::error_code ec;
                co_await signal_.async_wait(net::redirect_error(use_awaitable, ec));
                continue;
            }
            beast::error_code ec;
            for (const std::string& chunk : batch) {
                // In chunked coding a chunk of size zero marks the end of the body, so an empty
                // one must not be written.
                if (chunk.empty()) continue;
                stream.expires_after(write_timeout);
                co_await net::async_write(stream, bhttp::make_chunk(net::buffer(chunk)),
                                          net::redirect_error(use_awaitable, ec));
                if (ec) break;
                std::lock_guard lock(mutex_);
                // Lowered only after the write, so a sender that paces itself sees the bytes still
                // on their way.
                queued_ -= chunk.size();
            }
            // A stream may be silent for long between chunks, so no deadline runs while it waits.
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
        // The final chunk tells the client that the body is complete. It is written after close(),
        // but not when the peer has gone.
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
            // Reached from the reader and from pump() after a failed write. send() returns false
            // from now on, and the wake-up lets pump() leave its wait.
            open_ = false;
        }
        wake();
    }

private:
    void wake() {
        auto self = shared_from_this();
        // The timer must not be touched from a sender's thread, so the cancel is posted. Holding
        // `self` keeps the sink alive until the lambda has run.
        net::post(executor_, [self] { self->signal_.cancel(); });
    }

    void finish() {
        {
            std::lock_guard lock(mutex_);
            open_ = false;
        }
        // Set before the callbacks run; an on_close() handled later sees it and calls back
        // directly.
        ended_ = true;
        // Waits still pending end with an error, so their tasks do not run.
        for (auto& timer : timers_) timer->cancel();
        timers_.clear();
        // Moved into a local, so that whatever the callbacks capture is released when this
        // returns, even if a service still holds the sink.
        auto callbacks = std::move(close_callbacks_);
        close_callbacks_.clear();
        for (auto& callback : callbacks) callback();
    }

    net::any_io_executor executor_;
    net::steady_timer signal_;
    mutable std::mutex mutex_;
    std::deque<std::string> queue_;
    std::size_t queued_ = 0;  // bytes in queue_ and in the batch being written
    // Cleared when the peer has gone or the stream has ended, whereas `closing_` records a close()
    // whose queued chunks may still be going out.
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
    for (const auto& [name, value] : response.headers) {
        // A header never ends early: a value with a line break is a fault upstream, dropped here.
        if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
            common::log_event("dropped the header " + name + " holding a line break");
            continue;
        }
        // insert() keeps fields of the same name side by side, so two `Set-Cookie` headers both go
        // out; set() above replaces instead.
        message.insert(name, value);
    }
}

// Reads what the peer still sends after an early answer, so that closing does
// not reset the connection before the peer has read that answer.
awaitable<void> drain_and_close(beast::tcp_stream& stream) {
    beast::error_code ec;
    // Ends only the sending side, so the peer sees the answer finish while its own data can still
    // be read.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
    std::vector<char> sink(64 * 1024);
    // One deadline for the whole drain. Together with the byte bound below it keeps a peer that
    // goes on sending from holding the connection.
    stream.expires_after(std::chrono::seconds(5));
    size_t total = 0;
    while (total < 16 * max_body_bytes) {
        size_t n = co_await stream.async_read_some(net::buffer(sink), net::redirect_error(use_awaitable, ec));
        if (ec) break;
        total += n;
    }
    stream.socket().close(ec);
}

// Answers 413 (through the handler, which sees `body_too_large`) to a request
// whose body is over the limit, and closes.
awaitable<void> reject_too_large(beast::tcp_stream& stream, const bhttp::request<bhttp::string_body>& message,
                                 const std::string& remote, Shared& shared, const RequestHandler& handler,
                                 std::chrono::steady_clock::time_point started) {
    Request request = to_request(message, remote);
    // A chunked body may have been read in part before it passed the limit; the handler must not
    // take that fragment for a body.
    request.body.clear();
    request.body_too_large = true;
    // The handler gets the request by non-const reference and may change its path, so the log
    // keeps a copy of what was asked.
    std::string logged_path = request.path;
    Response response = co_await answer_on_workers(shared, handler, request);
    bhttp::response<bhttp::string_body> too_large{static_cast<bhttp::status>(response.status), message.version()};
    apply_headers(too_large, response);
    too_large.body() = std::move(response.body);
    // The rest of the body is still on its way and would otherwise be read as the start of the
    // next request.
    too_large.keep_alive(false);
    too_large.prepare_payload();
    beast::error_code ec;
    co_await bhttp::async_write(stream, too_large, net::redirect_error(use_awaitable, ec));
    log_request(request.method, logged_path, response.status, std::chrono::steady_clock::now() - started);
    co_await drain_and_close(stream);
}

// Writes the head, hands a new sink to `response.stream`, then stays in pump() until the stream
// ends. The connection is not used for another request afterwards.
awaitable<void> serve_stream(beast::tcp_stream& stream, const bhttp::request<bhttp::string_body>& message,
                             Response& response, std::chrono::milliseconds lifetime) {
    bhttp::response<bhttp::empty_body> head{static_cast<bhttp::status>(response.status), message.version()};
    apply_headers(head, response);
    head.set(bhttp::field::cache_control, "no-cache");
    head.keep_alive(false);
    head.chunked(true);
    // The serializer allows the head to be written alone; the chunks that follow are framed by
    // pump().
    bhttp::response_serializer<bhttp::empty_body> serializer{head};
    beast::error_code ec;
    stream.expires_after(write_timeout);
    co_await bhttp::async_write_header(stream, serializer, net::redirect_error(use_awaitable, ec));
    // pump() sets a deadline for each chunk from here on.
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
                // Reads from the socket itself, so the deadlines pump() sets on the stream for its
                // writes do not apply to this read.
                co_await stream.socket().async_read_some(net::buffer(scratch),
                                                         net::redirect_error(use_awaitable, read_error));
                if (read_error) break;
            }
            sink->peer_gone();
        },
        [](std::exception_ptr error) { log_failure("reading a stream's peer", error); });
    // Runs on the connection's strand, so a callback that blocks would hold up pump() too. Chunks
    // it sends right away wait in the queue until pump() starts.
    response.stream(sink);
    // A stream ends after its lifetime; the client opens a new one.
    sink->schedule(std::chrono::duration_cast<std::chrono::milliseconds>(lifetime), [sink] { sink->close(); });
    co_await sink->pump(stream);
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    // Closing makes the reader's pending read fail, which ends its loop.
    stream.socket().close(ec);
    // Let the reader observe the close before the stream object goes away.
    net::steady_timer settle(stream.get_executor(), std::chrono::milliseconds(0));
    co_await settle.async_wait(net::redirect_error(use_awaitable, ec));
}

// Answers the requests of one connection in turn; `current` names the request
// in progress, for the log.
awaitable<void> serve_requests(beast::tcp_stream& stream, const std::string& remote, Shared& shared,
                               const Endpoint& endpoint, std::string& current) {
    const RequestHandler& handler = endpoint.handler;
    beast::error_code ec;
    // Outlives the single request: bytes read beyond the end of one request are the start of the
    // next. The parser holds one message and is made anew each turn.
    beast::flat_buffer buffer;
    for (;;) {
        bhttp::request_parser<bhttp::string_body> parser;
        // The body's limit depends on the route, known once the header is read.
        parser.body_limit(std::numeric_limits<std::uint64_t>::max());
        parser.header_limit(64 * 1024);
        // Also bounds how long a kept-alive connection may sit idle before its next request.
        stream.expires_after(shared.limits.head_timeout);
        co_await bhttp::async_read_header(stream, buffer, parser, net::redirect_error(use_awaitable, ec));
        // Taken once the head is in, so the logged time leaves out the wait for the client.
        auto started = std::chrono::steady_clock::now();
        // This is also the ordinary way out, when the client closes or the head does not come in
        // time.
        if (ec) break;
        // Placed after the wait for a head, so an idle connection does not delay a stop. It lasts
        // to the end of this turn, which for a stream is its whole life.
        BusyMark busy(shared);
        current = std::string(parser.get().method_string()) + " " + std::string(parser.get().target());
        std::string_view target = parser.get().target();
        std::string method(parser.get().method_string());
        // The listener's own function gets the path without its query: `/a?b=1` is passed as `/a`.
        std::size_t limit = endpoint.body_limit ? endpoint.body_limit(method, target.substr(0, target.find('?')))
                                                : body_limit_for(method, target);
        // A declared length is checked before `100 Continue` is sent: with a limit of 4 MiB, a
        // declared 5 MiB is refused before the client is told to go on.
        if (auto declared = parser.content_length();
            declared && *declared > limit) {  // a Content-Length over the limit
            co_await reject_too_large(stream, parser.get(), remote, shared, handler, started);
            co_return;
        }
        // A chunked body declares no length, so the parser has to count it as it arrives.
        parser.body_limit(limit);
        stream.expires_after(idle_timeout);
        // A client that sends this field may hold its body back until it sees the interim answer,
        // so that has to go out before the body is read.
        if (beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
            bhttp::response<bhttp::empty_body> proceed{bhttp::status::continue_, parser.get().version()};
            co_await bhttp::async_write(stream, proceed, net::redirect_error(use_awaitable, ec));
            if (ec) break;
        }
        co_await bhttp::async_read(stream, buffer, parser, net::redirect_error(use_awaitable, ec));
        if (ec == bhttp::error::body_limit) {  // a chunked body that grew past the limit
            co_await reject_too_large(stream, parser.get(), remote, shared, handler, started);
            co_return;
        }
        if (ec) break;
        const auto& message = parser.get();
        Request request = to_request(message, remote);
        std::string logged_path = request.path;
        Response response = co_await answer_on_workers(shared, handler, request);
        // HEAD asks for the head alone: a stream's answer is its status and headers.
        if (response.stream && message.method() == bhttp::verb::head) response.stream = nullptr;
        // Declared outside the branch, so that an admitted slot stays taken until serve_stream()
        // has returned.
        std::optional<StreamSlot> stream_slot;
        if (response.stream) {
            stream_slot.emplace(shared);
            // Replaces the whole response, its `stream` included, so the refusal continues below
            // as an ordinary answer.
            if (!stream_slot->admitted()) response = busy_answer();
        }
        // For a stream this is the time until it starts, not how long it stays open.
        log_request(request.method, logged_path, response.status, std::chrono::steady_clock::now() - started);

        if (response.stream) {
            co_await serve_stream(stream, message, response, shared.limits.stream_lifetime);
            co_return;
        }
        bhttp::response<bhttp::string_body> out{static_cast<bhttp::status>(response.status), message.version()};
        apply_headers(out, response);
        out.keep_alive(message.keep_alive());
        // Read before the body is moved. An answer to HEAD carries the length of the body it
        // leaves out.
        size_t length = response.body.size();
        if (message.method() != bhttp::verb::head) out.body() = std::move(response.body);
        // Answers with these statuses end at the head, so no length is set for them.
        if (response.status != 204 && response.status != 304) out.content_length(length);
        stream.expires_after(write_timeout);
        co_await bhttp::async_write(stream, out, net::redirect_error(use_awaitable, ec));
        if (ec || !out.keep_alive()) break;
    }
    // Tells the client that nothing more comes; the socket itself closes when serve_connection()
    // destroys the stream.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// Tells a connection over its address's limit that the server is busy, and closes it.
awaitable<void> refuse_connection(tcp::socket socket) {
    // Built on the first refusal and kept, so the buffer outlasts each write. The length is
    // counted in bytes, as Content-Length requires, not in characters, which matters for Cyrillic
    // text.
    static const std::string answer =
        "HTTP/1.1 503 Service Unavailable\r\nServer: kov-server\r\nContent-Type: application/json; "
        "charset=utf-8\r\nRetry-After: 5\r\nConnection: close\r\nContent-Length: " +
        std::to_string(busy_answer().body.size()) + "\r\n\r\n" + busy_answer().body;
    beast::tcp_stream stream(std::move(socket));
    // A peer that does not read its refusal holds the descriptor for about five seconds at most.
    stream.expires_after(std::chrono::seconds(5));
    beast::error_code ec;
    co_await net::async_write(stream, net::buffer(answer), net::redirect_error(use_awaitable, ec));
    // Closed at once: a refused connection must not hold a descriptor.
    stream.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream.socket().close(ec);
}

awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<Shared> shared,
                                 std::shared_ptr<Endpoint> endpoint) {
    beast::error_code ec;
    std::string remote;
    {
        auto peer = socket.remote_endpoint(ec);
        // If the peer has already gone, the address stays empty, and such connections are counted
        // together under the empty name.
        if (!ec) remote = peer.address().to_string();
    }
    // Declared before the stream and so destroyed after it: the address gets its place back only
    // once the socket is closed.
    ConnectionSlot slot(*shared, remote);
    if (!slot.admitted()) {
        co_await refuse_connection(std::move(socket));
        co_return;
    }
    beast::tcp_stream stream(std::move(socket));
    // serve_requests() overwrites this through its reference, so the catch below names the request
    // that was in progress.
    std::string current = "a connection from " + remote;
    try {
        co_await serve_requests(stream, remote, *shared, *endpoint, current);
    } catch (...) {
        log_failure(current, std::current_exception());
    }
}

// Whether an accept failed for want of file descriptors (of the process or the system).
bool out_of_descriptors(const beast::error_code& ec) {
    // `no_descriptors` is the limit of the process (EMFILE); ENFILE is that of the whole system.
    return ec == net::error::no_descriptors || ec == beast::error_code(ENFILE, beast::system_category());
}

awaitable<void> accept_loop(std::shared_ptr<tcp::acceptor> acceptor, std::shared_ptr<Shared> shared,
                            std::shared_ptr<Endpoint> endpoint) {
    // After a failed accept the loop waits, longer each time up to a second,
    // rather than retrying at once (which would spin while nothing can succeed).
    constexpr auto first_pause = std::chrono::milliseconds(10);
    constexpr auto longest_pause = std::chrono::milliseconds(1000);
    auto pause = first_pause;
    // Keeps a run of failures to one log entry; the first success clears it.
    bool reported = false;
    net::steady_timer timer(acceptor->get_executor());
    for (;;) {
        beast::error_code ec;
        // Each socket gets its own strand, on which its coroutine, its sink and its timers run.
        // The fields of ConnectionSink that have no lock rely on this when several threads run the
        // context.
        tcp::socket socket = co_await acceptor->async_accept(net::make_strand(acceptor->get_executor()),
                                                             net::redirect_error(use_awaitable, ec));
        if (ec) {
            // Server::stop() closes the acceptor, which makes the pending accept fail and ends the
            // loop here.
            if (!acceptor->is_open()) co_return;
            // The client gave up before it was accepted. That says nothing about the server, so
            // the loop goes on without a pause.
            if (ec == net::error::connection_aborted) continue;
            if (!reported) {
                common::log_failure("accepting a connection",
                                    (out_of_descriptors(ec) ? std::string("out of file descriptors") : ec.message()) +
                                        "; trying again shortly");
                reported = true;
            }
            timer.expires_after(pause);
            co_await timer.async_wait(net::redirect_error(use_awaitable, ec));
            // The pauses run 10, 20, 40, 80, 160, 320 and 640 ms, then stay at 1000.
            pause = std::min(pause * 2, longest_pause);
            continue;
        }
        if (reported) common::log_event("accepting connections again");
        reported = false;
        pause = first_pause;
        // Taken beforehand, because the call below moves the socket and the order in which its
        // arguments are evaluated is not fixed.
        auto executor = socket.get_executor();
        net::co_spawn(executor, serve_connection(std::move(socket), shared, endpoint),
                      [](std::exception_ptr error) { log_failure("a connection", error); });
    }
}

}  // namespace

// The fallback for a listener without a BodyLimit: one limit, whatever the method and path.
std::size_t body_limit_for(std::string_view, std::string_view) { return max_body_bytes; }

struct Server::Impl {
    Impl(std::size_t threads, std::size_t workers, ConnectionLimits limits)
        : context(static_cast<int>(threads)),
          thread_count(threads),
          shared(std::make_shared<Shared>(workers, std::move(limits))) {}

    // Stops once nothing is busy any more, or when the drain time is up.
    void stop_when_idle(std::chrono::steady_clock::time_point deadline) {
        // Checked every 10 ms on the context itself. Connections that merely wait for a next
        // request are not busy and do not delay the stop.
        if (shared->busy == 0 || std::chrono::steady_clock::now() >= deadline) {
            context.stop();
            return;
        }
        auto timer = std::make_shared<net::steady_timer>(context, std::chrono::milliseconds(10));
        // The handler holds the timer, which would otherwise be destroyed, and its wait cancelled,
        // on return.
        timer->async_wait([this, timer, deadline](beast::error_code) { stop_when_idle(deadline); });
    }

    // Declared first and so destroyed last, after the acceptors that refer to it.
    net::io_context context;
    std::size_t thread_count;
    std::shared_ptr<Shared> shared;
    std::vector<std::shared_ptr<tcp::acceptor>> acceptors;
    std::vector<std::function<void()>> stop_steps;
    bool stopping = false;
};

// A count of 0 is raised to 1, since neither pool makes progress without a thread.
Server::Server(std::size_t threads, std::size_t workers, ConnectionLimits limits)
    : impl_(std::make_unique<Impl>(std::max<std::size_t>(1, threads), std::max<std::size_t>(1, workers),
                                   std::move(limits))) {}

Server::~Server() = default;

std::uint16_t Server::listen(const std::string& host, std::uint16_t port, RequestHandler handler,
                             BodyLimit body_limit) {
    beast::error_code ec;
    // make_address() reads numeric addresses only, so `localhost` is translated by hand and other
    // host names are refused.
    auto address = net::ip::make_address(host == "localhost" ? "127.0.0.1" : host, ec);
    if (ec) throw std::runtime_error("invalid listen address '" + host + "'");
    tcp::endpoint endpoint{address, port};
    auto acceptor = std::make_shared<tcp::acceptor>(impl_->context);
    acceptor->open(endpoint.protocol(), ec);
    // Each step runs only if the one before it succeeded, so `ec` still holds the first error when
    // it is reported.
    if (!ec) acceptor->set_option(net::socket_base::reuse_address(true), ec);
    if (!ec) acceptor->bind(endpoint, ec);
    if (!ec) acceptor->listen(net::socket_base::max_listen_connections, ec);
    if (ec) {
        throw std::runtime_error("cannot listen on " + host + ":" + std::to_string(port) + ": " + ec.message());
    }
    // With port 0 the system picks a free port, so the real one is read back for the caller.
    std::uint16_t bound = acceptor->local_endpoint().port();
    impl_->acceptors.push_back(acceptor);
    // Accepting starts once run() drives the context; until then the system queues arriving
    // connections.
    net::co_spawn(impl_->context,
                  accept_loop(acceptor, impl_->shared,
                              std::make_shared<Endpoint>(Endpoint{std::move(handler), std::move(body_limit)})),
                  [](std::exception_ptr error) { log_failure("accepting connections", error); });
    return bound;
}

// Steps run in the order they were added. The list has no lock, so add them before run().
void Server::on_stop(std::function<void()> step) { impl_->stop_steps.push_back(std::move(step)); }

void Server::run() {
    net::signal_set signals(impl_->context, SIGINT, SIGTERM);
    signals.async_wait([this](beast::error_code ec, int) {
        if (!ec) stop();
    });
    std::vector<std::thread> threads;
    // Starts at 1 because the calling thread is one of the pool: a count of 4 starts three more.
    for (std::size_t i = 1; i < impl_->thread_count; ++i) threads.emplace_back([this] { impl_->context.run(); });
    impl_->context.run();
    for (auto& thread : threads) thread.join();
    // Handlers still running finish before their connections go away.
    impl_->shared->workers.join();
}

void Server::stop() {
    // Only posts the work, so the call returns at once and may come from any thread, a handler's
    // included.
    net::post(impl_->context, [this] {
        if (impl_->stopping) return;
        impl_->stopping = true;
        beast::error_code ec;
        // The listeners close first, so no new connection is accepted while the steps run.
        for (auto& acceptor : impl_->acceptors) acceptor->close(ec);
        // The steps come before the wait because an open stream counts as busy: one that a step
        // closes need not use up the drain time. A step that throws is logged and the rest still
        // run.
        for (auto& step : impl_->stop_steps) {
            try {
                step();
            } catch (...) {
                log_failure("a stop step", std::current_exception());
            }
        }
        impl_->stop_when_idle(std::chrono::steady_clock::now() + drain_timeout);
    });
}

}  // namespace kov::http
