/*
 * Drives a NotificationHub through FakeSink streams that record what is written to them, which
 * delays are asked for and which tasks are queued, so no socket or server is needed. Attaching a
 * sink writes a greeting comment and queues a keep-alive check, publishing writes to the open
 * streams of one user, and closing a sink takes it out of the hub. Timers do not fire by
 * themselves here: a test calls run_scheduled() when it wants the queued check to run.
 */
#include <gtest/gtest.h>

#include <thread>

#include "notifications/notification_hub.hpp"
#include "support/fake_sink.hpp"

using namespace kov;
using namespace kov::notifications;
using kov::test::FakeSink;
using namespace std::chrono_literals;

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
    // The single chunk is the greeting from attach, so the event for anna did not reach boris.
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
    // The two chunks are the greeting and the "x" comment; running the leftover task after the
    // close added no third one.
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
    // The next delay is the interval less the silence so far. Only moments have passed since the
    // greeting, so it falls just under ten minutes, and the one-minute margin absorbs a slow
    // machine.
    EXPECT_GT(sink->delays[1], 9min);

    auto eager = std::make_shared<NotificationHub>(1ms);
    auto other = std::make_shared<FakeSink>();
    eager->attach("anna", other);
    // Five milliseconds is longer than the 1 ms interval, so the check finds a stream that has
    // been silent long enough and writes the comment.
    std::this_thread::sleep_for(5ms);
    other->run_scheduled();
    ASSERT_EQ(other->chunks.size(), 2u);
    EXPECT_EQ(other->chunks[1], ": keep-alive\n\n");
    // One task is queued after the run, so the check has scheduled its successor and the
    // keep-alive goes on.
    EXPECT_EQ(other->tasks.size(), 1u);
}

TEST(NotificationsHub, AUserKeepsAtMostSixteenStreamsAndTheOldestEnds) {
    auto hub = std::make_shared<NotificationHub>(10min);
    std::vector<std::shared_ptr<FakeSink>> sinks;
    // Two streams more than the limit are attached, so exactly the two oldest, at indexes 0 and 1,
    // have to be ended.
    for (std::size_t i = 0; i < NotificationHub::kMaxStreamsPerUser + 2; ++i) {
        sinks.push_back(std::make_shared<FakeSink>());
        hub->attach("anna", sinks.back());
    }
    hub->attach("boris", std::make_shared<FakeSink>());
    // The limit counts per user: anna's full set plus the one stream of boris.
    EXPECT_EQ(hub->stream_count(), NotificationHub::kMaxStreamsPerUser + 1);
    EXPECT_FALSE(sinks[0]->is_open());
    EXPECT_FALSE(sinks[1]->is_open());
    EXPECT_TRUE(sinks[2]->is_open());
    EXPECT_EQ(hub->publish("anna", "x"), NotificationHub::kMaxStreamsPerUser);

    hub->close_all();
    EXPECT_EQ(hub->stream_count(), 0u);
    for (const auto& sink : sinks) EXPECT_FALSE(sink->is_open());
}
