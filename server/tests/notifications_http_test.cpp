// The notifications service over HTTP: the list with its filters, read and
// dismiss with the rights between users, and the live stream.
#include <gtest/gtest.h>

#include <cstdlib>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// Drives a real server over HTTP to check what each user's notification list holds, who may change
// an entry, and what arrives on the open event streams. The tests of the suite share one server,
// started once, so each registers users of its own and counts only what belongs to them.
// `fresh_user` hands back an account that already has one `storage` notification, and `analyse`
// adds an `ai_suggestion` when a test needs another. Stream tests wait for the `: connected`
// comment or the response status before they cause an event, so that the event reaches a listening
// stream. The shutdown test runs a server process of its own, because it stops it.
class Notifications : public ServerSuite {
protected:
    static void SetUpTestSuite() {
        // A short keep-alive interval, so the test sees a comment without waiting 10 s.
        ::setenv("KOV_STREAM_KEEPALIVE_MS", "300", 1);
        // The variable has to be set before the server starts, and it is removed right after so
        // that servers started later from this test program, as in the shutdown test, do not
        // inherit the short interval.
        start_server();
        ::unsetenv("KOV_STREAM_KEEPALIVE_MS");
    }
    // Runs an analysis, which notifies its user with kind `ai_suggestion`.
    static void analyse(const Tokens& user, const std::string& text) {
        auto result =
            client().call("POST", "/ai/analyze", user.access,
                          {{"noteId", "n1"}, {"title", "Заметка"}, {"text", text}, {"entities", json::array()}});
        // A failed ASSERT here returns only from this helper. The calling test carries on, and
        // then fails at its own count or wait.
        ASSERT_EQ(result.status, 200) << result.body;
    }
};

}  // namespace

TEST_F(Notifications, StorageConnectionIsNotifiedAndListsFilterByStatus) {
    auto user = fresh_user("notify");
    auto list = client().call("GET", "/notifications/notifications?status=unread&limit=50", user.access);
    ASSERT_EQ(list.status, 200) << list.body;
    // The one entry comes from the storage connection made while `fresh_user` set up the account.
    // Its status is `delivered`, yet the `unread` filter finds it, so `unread` covers entries that
    // were delivered but neither read nor dismissed.
    ASSERT_EQ(list.json()["notifications"].size(), 1u);
    auto storage = list.json()["notifications"][0];
    EXPECT_EQ(storage["kind"], "storage");
    EXPECT_EQ(storage["status"], "delivered");
    EXPECT_FALSE(storage["title"].get<std::string>().empty());

    analyse(user, "Первая заметка для анализа о весне и прогулках.");
    auto all = client().call("GET", "/notifications/notifications", user.access).json()["notifications"];
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["kind"], "ai_suggestion");  // newest first
    // Two entries exist by now, so a single result shows that the limit cuts the list.
    EXPECT_EQ(client().call("GET", "/notifications/notifications?limit=1", user.access).json()["notifications"].size(),
              1u);

    auto read = client().call("POST", "/notifications/notifications/" + storage["id"].get<std::string>() + "/read",
                              user.access);
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.json()["notification"]["status"], "read");
    EXPECT_EQ(read.json()["notification"]["id"], storage["id"]);
    // `all[0]` is the suggestion and `storage` the older entry, so each of the two notifications
    // gets a different final status.
    auto dismissed = client().call(
        "POST", "/notifications/notifications/" + all[0]["id"].get<std::string>() + "/dismiss", user.access);
    EXPECT_EQ(dismissed.json()["notification"]["status"], "dismissed");

    // Asks the server anew on each call, so the counts reflect the read and the dismissal above.
    auto count = [&](const std::string& query) {
        return client().call("GET", "/notifications/notifications" + query, user.access).json()["notifications"].size();
    };
    // The two entries are now split as one read and one dismissed. Nothing is left for `unread` or
    // `delivered`, although both filters would have matched the storage entry at the start.
    EXPECT_EQ(count("?status=unread"), 0u);
    EXPECT_EQ(count("?status=read"), 1u);
    EXPECT_EQ(count("?status=dismissed"), 1u);
    EXPECT_EQ(count("?status=delivered"), 0u);
}

TEST_F(Notifications, RightsAndBadInput) {
    auto owner = fresh_user("notify");
    auto other = fresh_user("notify");
    // Taking element 0 relies on the storage notification that every `fresh_user` account here
    // starts with.
    auto id = client()
                  .call("GET", "/notifications/notifications", owner.access)
                  .json()["notifications"][0]["id"]
                  .get<std::string>();
    struct Case {
        std::string method, target, token;
        int status;
    };
    // Another user's notification answers 404, just like an unknown id, so the status does not
    // reveal that the id exists. An unknown action on an existing id is a 404 as well, while
    // malformed filters give 400 and missing or bad tokens 401.
    for (const auto& c : std::vector<Case>{
             {"POST", "/notifications/notifications/" + id + "/read", other.access, 404},
             {"POST", "/notifications/notifications/" + id + "/dismiss", other.access, 404},
             {"POST", "/notifications/notifications/ntf-unknown/read", owner.access, 404},
             {"GET", "/notifications/notifications?status=new", owner.access, 400},
             {"GET", "/notifications/notifications?limit=0", owner.access, 400},
             {"GET", "/notifications/notifications?limit=abc", owner.access, 400},
             {"GET", "/notifications/notifications", "", 401},
             {"GET", "/notifications/notifications", "not-a-token", 401},
             {"POST", "/notifications/notifications/" + id + "/archive", owner.access, 404},
         }) {
        auto result = client().call(c.method, c.target, c.token);
        EXPECT_EQ(result.status, c.status) << c.method << " " << c.target << " " << result.body;
        EXPECT_TRUE(result.json().contains("error")) << c.target;
    }
    // The other user's attempt changed nothing.
    EXPECT_EQ(client().call("GET", "/notifications/notifications", owner.access).json()["notifications"][0]["status"],
              "delivered");
}

TEST_F(Notifications, ConnectingStorageNotifiesOpenStreamsOnce) {
    // Gives a new address each time the body runs within one process (connect1, connect2 and so
    // on), since the shared server keeps the accounts registered before.
    static int counter = 0;
    std::string email = "connect" + std::to_string(++counter) + "@example.com";
    // Registers without connecting storage, unlike `fresh_user`, so the stream can be open before
    // the first connection takes place.
    auto user = client().register_user(email);
    EventStream stream(port(), user.access);
    ASSERT_TRUE(stream.wait_for(": connected\n\n", 2s)) << stream.body();

    ASSERT_EQ(client().connect_storage(email).status, 303);
    // A closing brace followed by a blank line ends an event's JSON data. The `: connected`
    // comment has no brace, so the wait cannot be satisfied before a whole event has come.
    ASSERT_TRUE(stream.wait_for("}\n\n", 5s)) << stream.body();
    auto events = stream.notifications();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "storage");

    // Connecting again (another device) is no news.
    ASSERT_EQ(client().connect_storage(email).status, 303);
    // The stored list is checked rather than the stream, so no waiting is needed to show that the
    // second connection added nothing.
    EXPECT_EQ(client().call("GET", "/notifications/notifications", user.access).json()["notifications"].size(), 1u);
}

TEST_F(Notifications, StreamDeliversOwnEventsLiveWithKeepAlive) {
    auto anna = fresh_user("notify");
    auto boris = fresh_user("notify");
    EventStream anna_stream(port(), anna.access);
    EventStream boris_stream(port(), boris.access);
    ASSERT_EQ(anna_stream.status(), 200);
    EXPECT_NE(anna_stream.head().find("content-type: text/event-stream"), std::string::npos);
    EXPECT_NE(anna_stream.head().find("transfer-encoding: chunked"), std::string::npos);
    ASSERT_TRUE(anna_stream.wait_for(": connected\n\n", 2s)) << anna_stream.body();

    analyse(anna, "Заметка Анны о путешествии в горы и ночёвке в палатке.");
    ASSERT_TRUE(anna_stream.wait_for("event: notification\n", 5s)) << anna_stream.body();
    // The event name can arrive before its data, so the end of the JSON is awaited too before the
    // events are parsed.
    ASSERT_TRUE(anna_stream.wait_for("}\n\n", 5s));
    auto events = anna_stream.notifications();
    // Anna's storage notification is older than the stream. A count of one therefore also shows
    // that earlier notifications are not replayed on connecting.
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "ai_suggestion");
    EXPECT_EQ(events[0]["status"], "delivered");
    EXPECT_TRUE(events[0]["createdAt"].is_string());
    // `body()` is already free of the chunk framing, so a carriage return found here would come
    // from the event text itself.
    EXPECT_EQ(anna_stream.body().find('\r'), std::string::npos);

    // Boris's stream got nothing of Anna's; his own event is the first he sees.
    analyse(boris, "Заметка Бориса о рецепте борща и свёкле.");
    // Anna's event was sent first. Had it leaked to Boris, his stream would hold two events, or
    // one with her id.
    ASSERT_TRUE(boris_stream.wait_for("}\n\n", 5s)) << boris_stream.body();
    auto boris_events = boris_stream.notifications();
    ASSERT_EQ(boris_events.size(), 1u);
    EXPECT_NE(boris_events[0]["id"], events[0]["id"]);

    // Marking read is sent to the stream too; silence brings a keep-alive comment.
    client().call("POST", "/notifications/notifications/" + events[0]["id"].get<std::string>() + "/read", anna.access);
    ASSERT_TRUE(anna_stream.wait_for("\"status\":\"read\"", 5s)) << anna_stream.body();
    EXPECT_TRUE(anna_stream.wait_for(": keep-alive\n\n", 3s)) << anna_stream.body();
    // The two are the creation and the change to `read`; keep-alive comments are not
    // `notification` events and do not count.
    EXPECT_EQ(anna_stream.notifications().size(), 2u);
}

TEST_F(Notifications, StreamNeedsAToken) {
    EventStream anonymous(port(), "");
    EXPECT_EQ(anonymous.status(), 401);
    EXPECT_TRUE(anonymous.wait_for("unauthorized", 2s));
}

TEST(Shutdown, SigtermEndsOpenStreamsProperlyAndExitsCleanly) {
    TempDir dir;
    // The directory is declared before the server, so it is destroyed after it and the data
    // outlives the process using it.
    ServerProcess server(dir.path() / "data");
    KovClient client(server.port());
    auto anna = client.storage_user("shutdown@example.com");
    std::vector<std::unique_ptr<EventStream>> streams;
    for (int i = 0; i < 3; ++i) {
        streams.push_back(std::make_unique<EventStream>(server.port(), anna.access));
        ASSERT_TRUE(streams.back()->wait_for(": connected\n\n", 2s));
    }
    EXPECT_EQ(server.stop(), 0);
    // `wait_for_end` needs the last chunk of the body, so a connection that was merely cut would
    // not pass.
    for (const auto& stream : streams) EXPECT_TRUE(stream->wait_for_end(2s)) << stream->body();
}

TEST_F(Notifications, AUsersSeventeenthStreamEndsTheOldest) {
    auto anna = fresh_user("notify");
    std::vector<std::unique_ptr<EventStream>> streams;
    // Waiting for each stream to be connected before opening the next fixes their order, which
    // makes `streams.front()` the oldest.
    for (int i = 0; i < 17; ++i) {
        streams.push_back(std::make_unique<EventStream>(port(), anna.access));
        ASSERT_TRUE(streams.back()->wait_for(": connected\n\n", 2s));
    }
    EXPECT_TRUE(streams.front()->wait_for_end(2s));
    // Here the wait is meant to run out: the seventeenth stream ends only the first, and the
    // second stays open.
    EXPECT_FALSE(streams[1]->wait_for_end(200ms));
}

TEST_F(Notifications, HeadOnTheStreamAnswersItsHeadAlone) {
    auto user = fresh_user("head");
    auto started = std::chrono::steady_clock::now();
    auto head =
        send_request(port(), {"HEAD", "/notifications/stream", {{"Authorization", "Bearer " + user.access}}, {}});
    EXPECT_EQ(head.status, 200);
    EXPECT_EQ(head.header("content-type"), "text/event-stream");
    EXPECT_EQ(head.body, "");
    // A HEAD request handled like GET would keep the connection open with keep-alives, so the
    // elapsed time is checked as well as the empty body.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "the answer ends instead of streaming";
    EXPECT_EQ(send_request(port(), {"HEAD", "/notifications/stream", {}, {}}).status, 401);
}
