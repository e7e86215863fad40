#include <gtest/gtest.h>

#include <thread>

#include "notifications/notification_hub.hpp"

using namespace kov;
using namespace kov::notifications;
using namespace std::chrono_literals;

namespace {

// A sink that records what it is sent and keeps scheduled tasks for the test to run.
class FakeSink : public http::StreamSink {
public:
    bool send(std::string chunk) override {
        if (!open_) return false;
        chunks.push_back(std::move(chunk));
        return true;
    }
    void close() override {
        if (!open_) return;
        open_ = false;
        for (auto& callback : closers) callback();
    }
    bool is_open() const override { return open_; }
    void schedule(std::chrono::milliseconds delay, std::function<void()> task) override {
        delays.push_back(delay);
        tasks.push_back(std::move(task));
    }
    void on_close(std::function<void()> callback) override { closers.push_back(std::move(callback)); }

    // Runs the tasks scheduled so far (they may schedule more).
    void run_scheduled() {
        auto pending = std::move(tasks);
        tasks.clear();
        for (auto& task : pending) task();
    }

    std::vector<std::string> chunks;
    std::vector<std::chrono::milliseconds> delays;
    std::vector<std::function<void()>> tasks;
    std::vector<std::function<void()>> closers;

private:
    bool open_ = true;
};

}  // namespace

TEST(NotificationsHub, FansOutToEveryStreamOfTheUserOnly) {
    auto hub = std::make_shared<NotificationHub>(10min);
    auto anna1 = std::make_shared<FakeSink>();
    auto anna2 = std::make_shared<FakeSink>();
    auto boris = std::make_shared<FakeSink>();
    hub->attach("anna", anna1);
    hub->attach("anna", anna2);
    hub->attach("boris", boris);
    EXPECT_EQ(hub->stream_count(), 3u);
    EXPECT_EQ(anna1->chunks, std::vector<std::string>{": connected\n\n"});

    auto event = sse_event("notification", R"({"id":"n1"})");
    EXPECT_EQ(event, "event: notification\ndata: {\"id\":\"n1\"}\n\n");
    EXPECT_EQ(hub->publish("anna", event), 2u);
    EXPECT_EQ(anna1->chunks.back(), event);
    EXPECT_EQ(anna2->chunks.back(), event);
    EXPECT_EQ(boris->chunks.size(), 1u);
    EXPECT_EQ(hub->publish("nobody", event), 0u);
}

TEST(NotificationsHub, ClosedStreamLeavesTheHub) {
    auto hub = std::make_shared<NotificationHub>(10min);
    auto first = std::make_shared<FakeSink>();
    auto second = std::make_shared<FakeSink>();
    hub->attach("anna", first);
    hub->attach("anna", second);
    first->close();
    EXPECT_EQ(hub->stream_count(), 1u);
    EXPECT_EQ(hub->publish("anna", sse_comment("x")), 1u);
    second->close();
    EXPECT_EQ(hub->stream_count(), 0u);
    // A keep-alive task left on a closed stream does nothing.
    second->run_scheduled();
    EXPECT_EQ(second->chunks.size(), 2u);
}

TEST(NotificationsHub, KeepAliveCommentOnlyAfterSilence) {
    auto quiet = std::make_shared<NotificationHub>(10min);
    auto sink = std::make_shared<FakeSink>();
    quiet->attach("anna", sink);
    EXPECT_EQ(sink->delays, std::vector<std::chrono::milliseconds>{10min});
    // Woken early (the stream just wrote): no comment, and the next check is due
    // when the silence would reach the interval.
    sink->run_scheduled();
    EXPECT_EQ(sink->chunks.size(), 1u);
    ASSERT_EQ(sink->delays.size(), 2u);
    EXPECT_LE(sink->delays[1], 10min);
    EXPECT_GT(sink->delays[1], 9min);

    auto eager = std::make_shared<NotificationHub>(1ms);
    auto other = std::make_shared<FakeSink>();
    eager->attach("anna", other);
    std::this_thread::sleep_for(5ms);
    other->run_scheduled();
    ASSERT_EQ(other->chunks.size(), 2u);
    EXPECT_EQ(other->chunks[1], ": keep-alive\n\n");
    EXPECT_EQ(other->tasks.size(), 1u);
}
