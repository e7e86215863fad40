// Streamed responses (Server-Sent Events): a handler hands back a stream that
// is fed over time, without holding one of the server's threads, and learns
// when the peer goes away.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <thread>

#include "http/json.hpp"
#include "http/server.hpp"
#include "support/http_client.hpp"

using namespace std::chrono_literals;
using kov::http::Response;
using kov::http::StreamSink;

namespace {

// Each test gets its own server, driven by runner_. The path /plain is answered at once with JSON;
// every other path opens a stream that sends three events over about 200 ms and then closes
// itself.
class StreamingServer : public ::testing::Test {
protected:
    void SetUp() override {
        // Port 0 asks the system for a free port, and listen returns the one to connect to.
        port_ = server_.listen("127.0.0.1", 0, [this](kov::http::Request& request) {
            if (request.path == "/plain") return kov::http::json_ok({{"ok", true}});
            Response response;
            response.content_type = "text/event-stream";
            response.stream = [this](std::shared_ptr<StreamSink> sink) {
                sink->on_close([this] { ++closed_; });
                sink->send("data: 1\n\n");
                // Each delayed step captures its own copy of the shared_ptr, so the sink stays
                // alive after this function has returned.
                sink->schedule(100ms, [sink] {
                    sink->send("data: 2\n\n");
                    sink->schedule(100ms, [sink] {
                        sink->send("data: 3\n\n");
                        sink->close();
                    });
                });
            };
            return response;
        });
        runner_ = std::thread([this] { server_.run(); });
    }
    void TearDown() override {
        // The order matters: join waits for run() to return, and stop() is what ends it.
        server_.stop();
        runner_.join();
    }

    kov::http::Server server_{1};  // one thread: a stream that held it would block every other request
    std::uint16_t port_ = 0;
    std::thread runner_;
    // Raised by the close callback and polled from the test's thread, hence atomic.
    std::atomic<int> closed_{0};
};

TEST_F(StreamingServer, ChunksArriveOverTimeWhileOtherRequestsAreServed) {
    auto streamed = std::async(std::launch::async, [this] {
        return kov::test::send_request(port_, {"GET", "/events", {}, {}});
    });
    // At 50 ms the first event should be out while the next is due at 100 ms and the close at 200
    // ms, so the plain request falls inside the stream's life.
    std::this_thread::sleep_for(50ms);
    auto plain = kov::test::send_request(port_, {"GET", "/plain", {}, {}});
    EXPECT_EQ(plain.status, 200);
    EXPECT_EQ(streamed.wait_for(0ms), std::future_status::timeout);  // the stream is still open
    auto result = streamed.get();
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.header("content-type"), "text/event-stream");
    EXPECT_EQ(result.body, "data: 1\n\ndata: 2\n\ndata: 3\n\n");
    // The client can have the whole body before the close callback has run, so this polls for up
    // to 50 × 20 ms, one second.
    for (int i = 0; i < 50 && closed_ == 0; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(closed_, 1);
}

TEST_F(StreamingServer, APeerThatLeavesEndsTheStream) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    std::string request = "GET /events HTTP/1.1\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), 0), static_cast<ssize_t>(request.size()));
    char buffer[512];
    // Receiving something first makes sure the response has begun before the peer leaves.
    ASSERT_GT(::recv(fd, buffer, sizeof buffer, 0), 0);
    ::close(fd);
    for (int i = 0; i < 100 && closed_ == 0; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(closed_, 1);
}

}  // namespace
