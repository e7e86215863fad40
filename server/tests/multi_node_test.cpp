// Two kov-server nodes on one PostgreSQL database: what one writes the other
// reads and finds, a notification caused on one reaches streams on the other,
// the same version saved on both is taken once, the AI index of one follows
// saves on the other, and a node killed under saves loses no acknowledged one
// while the other keeps serving.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <thread>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/pictures.hpp"
#include "support/postgres_cluster.hpp"
#include "support/save_loop.hpp"
#include "support/server_process.hpp"
#include "support/test_database.hpp"

using namespace kov::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

// The nodes are started once and shared by the tests, so each test signs up users of its own to
// keep clear of notes, streams and sign-in counts left by the others.
class Nodes : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Leaves the node pointers null when there is no PostgreSQL. SetUp then skips each test,
        // so a() and b() never follow a null pointer.
        if (!PostgresCluster::available()) return;
        dir_ = std::make_unique<TempDir>();
        database_ = fresh_postgres_database();
        // Each node gets a directory of its own but the same database arguments and environment,
        // so what passes between them can't go through a shared directory.
        a_ = std::make_unique<ServerProcess>(dir_->path() / "a", database_.args, database_.env);
        b_ = std::make_unique<ServerProcess>(dir_->path() / "b", database_.args, database_.env);
    }
    static void TearDownTestSuite() {
        // Both servers are stopped before the directory they run in is removed.
        a_.reset();
        b_.reset();
        dir_.reset();
    }
    void SetUp() override {
        if (!PostgresCluster::available()) GTEST_SKIP() << "PostgreSQL is not installed";
    }

    static KovClient a() { return KovClient(a_->port()); }
    static KovClient b() { return KovClient(b_->port()); }
    static std::string fresh_email() {
        // Static, so the number keeps rising from test to test and no address is used twice on the
        // shared database.
        static int counter = 0;
        return "node" + std::to_string(++counter) + "@example.com";
    }
    // Without a version the field is left out of the request, which suits the first save of a
    // note. With one, it states which stored version the change is based on, and a stale value is
    // answered with 409.
    static HttpResult put(const KovClient& node, const Tokens& user, const std::string& id, const std::string& text,
                          std::optional<int> version = std::nullopt) {
        json body = {{"title", id}, {"content", note_envelope({text})}};
        if (version) body["version"] = *version;
        return node.call("PUT", "/api/notes/" + id, user.access, body);
    }

    static inline std::unique_ptr<TempDir> dir_;
    static inline ServerDatabase database_;
    static inline std::unique_ptr<ServerProcess> a_;
    static inline std::unique_ptr<ServerProcess> b_;
};

}  // namespace

TEST_F(Nodes, ANoteSavedOnOneIsReadAndFoundOnTheOther) {
    auto user = a().storage_user(fresh_email());
    ASSERT_EQ(put(a(), user, "walk", "Гуляли вдоль реки, ёжик шуршал в листьях").status, 200);

    auto read = b().call("GET", "/api/notes/walk", user.access);
    ASSERT_EQ(read.status, 200) << read.body;
    EXPECT_EQ(read.json()["version"], 1);
    auto found = b().call("GET", "/api/notes?search=%D0%B5%D0%B6%D0%B8%D0%BA%20%D1%80%D0%B5%D0%BA%D0%B0", user.access);
    ASSERT_EQ(found.status, 200) << found.body;  // "ежик река": ё read as е, another form of the word
    ASSERT_EQ(found.json()["notes"].size(), 1u);
    EXPECT_EQ(found.json()["notes"][0]["id"], "walk");
}

TEST_F(Nodes, ANotificationCausedOnOneReachesStreamsOnTheOther) {
    const auto email = fresh_email();
    auto user = a().register_user(email);
    EventStream stream(b_->port(), user.access);
    // The stream must be open before the event is caused, or the notification might pass before
    // anyone listens.
    ASSERT_TRUE(stream.wait_for(": connected\n\n", 2s)) << stream.body();

    ASSERT_EQ(a().connect_storage(email).status, 303);  // tells the user the storage is connected
    // A closing brace and a blank line end an event, so the body can be parsed once they have
    // arrived.
    ASSERT_TRUE(stream.wait_for("}\n\n", 5s)) << stream.body();
    auto events = stream.notifications();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["kind"], "storage");

    // A change of status on one node reaches the other's streams too.
    const std::string id = events[0]["id"];
    ASSERT_EQ(a().call("POST", "/notifications/notifications/" + id + "/read", user.access).status, 200);
    // Goes by the number of parsed events, since the awaited text can arrive before the end of its
    // event. Gives up after 50 waits of at most 100 ms, about five seconds.
    for (int waited = 0; waited < 50 && stream.notifications().size() < 2; ++waited)
        stream.wait_for("\"status\":\"read\"", 100ms);
    ASSERT_EQ(stream.notifications().size(), 2u) << stream.body();
    EXPECT_EQ(stream.notifications()[1]["status"], "read");
}

TEST_F(Nodes, TheSameVersionSavedOnBothIsTakenOnce) {
    auto user = a().storage_user(fresh_email());
    ASSERT_EQ(put(a(), user, "race", "первая версия").status, 200);
    // The note starts at version 1, so the round number is also the version both nodes are
    // offered. Round 1 leaves version 2, round 5 leaves 6.
    for (int round = 1; round <= 5; ++round) {
        // Each thread fills its own result, and both are joined before the results are read, so no
        // lock is needed.
        HttpResult on_a, on_b;
        std::thread first([&] { on_a = put(a(), user, "race", "с узла A", round); });
        std::thread second([&] { on_b = put(b(), user, "race", "с узла B", round); });
        first.join();
        second.join();
        // Either node may win, so the statuses are compared without regard to order.
        std::multiset<int> statuses{on_a.status, on_b.status};
        EXPECT_EQ(statuses, (std::multiset<int>{200, 409})) << on_a.body << on_b.body;
        auto stored = b().call("GET", "/api/notes/race", user.access).json();
        // One step up per round shows that the refused save left no trace in the version.
        EXPECT_EQ(stored["version"], round + 1);
    }
}

TEST_F(Nodes, TheAiIndexOfOneFollowsSavesTrashAndRestoresOnTheOther) {
    auto user = a().storage_user(fresh_email());
    ASSERT_EQ(put(a(), user, "garden", "Посадила томаты и полила грядки тёплой водой").status, 200);
    // Asks node B, while saves, trashing and restoring go through node A. The status check is an
    // EXPECT because gtest's ASSERT can't be used in a function that returns a value.
    auto similar = [&] {
        auto result = b().call("POST", "/ai/similar", user.access, {{"text", "томаты на грядках"}});
        EXPECT_EQ(result.status, 200) << result.body;
        return result.json()["matches"];
    };
    // The other node hears of the save once it has committed: a moment later.
    json matches = similar();
    // Polls for about five seconds at most, and ends early once the note turns up.
    for (int waited = 0; waited < 50 && matches.empty(); ++waited) {
        std::this_thread::sleep_for(100ms);
        matches = similar();
    }
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["noteId"], "garden");

    ASSERT_EQ(a().call("DELETE", "/api/notes/garden", user.access).status, 204);
    // Starts from the match found above and waits for it to go; the check after the loop tells
    // success from running out of time.
    for (int waited = 0; waited < 50 && !matches.empty(); ++waited) {
        std::this_thread::sleep_for(100ms);
        matches = similar();
    }
    EXPECT_TRUE(matches.empty());

    // Back from the trash on one node, found again on the other.
    ASSERT_EQ(a().call("POST", "/api/trash/garden/restore", user.access).status, 200);
    // The list is empty at this point, so a match found now comes from a query made after the
    // restore.
    for (int waited = 0; waited < 50 && matches.empty(); ++waited) {
        std::this_thread::sleep_for(100ms);
        matches = similar();
    }
    ASSERT_EQ(matches.size(), 1u);
    EXPECT_EQ(matches[0]["noteId"], "garden");
}

TEST_F(Nodes, KillingOneNodeUnderSavesLosesNoAcknowledgedSave) {
    auto user = a().storage_user(fresh_email());
    // A third node is started for the kill, which leaves the two shared ones running for the other
    // tests.
    auto doomed = std::make_unique<ServerProcess>(dir_->path() / "doomed", database_.args, database_.env);
    SaveLoop saves(doomed->port(), user, 5);
    saves.wait_for(10);
    std::this_thread::sleep_for(200ms);
    // The loop is finished only after this, so it is still running when the node dies.
    doomed->kill_hard();
    const auto acknowledged = saves.finish();

    // With nothing acknowledged the loop below would check nothing, and begin() could not be
    // dereferenced.
    ASSERT_FALSE(acknowledged.empty());
    for (const auto& [id, version] : acknowledged) {
        auto note = b().call("GET", "/api/notes/" + id, user.access);
        ASSERT_EQ(note.status, 200) << id;
        // At least, not exactly: the node may have committed a save and died before its answer got
        // out, leaving a higher version than the client knows.
        EXPECT_GE(note.json()["version"].get<int>(), version) << id;
    }
    // The other node keeps serving: it saves on top of what the killed one left.
    const auto& [id, version] = *acknowledged.begin();
    // Read afresh for the same reason: the acknowledged version may already be behind, and a save
    // based on it would be refused.
    auto latest = b().call("GET", "/api/notes/" + id, user.access).json()["version"].get<int>();
    EXPECT_EQ(put(b(), user, id, "после падения узла", latest).status, 200);
}

TEST_F(Nodes, FailedSignInsCountOnEveryNode) {
    const auto email = fresh_email();
    a().register_user(email);
    for (int attempt = 0; attempt < 5; ++attempt) {
        // A takes attempts 0, 2 and 4, and B takes 1 and 3. Neither sees five failures itself, so
        // the 429 that both give afterwards rests on a shared count. The reference keeps the
        // temporary client alive for the whole pass.
        const auto& node = attempt % 2 == 0 ? a() : b();
        EXPECT_EQ(node.submit_sign_in(email, "wrong password", "signin").status, 401) << attempt;
    }
    EXPECT_EQ(a().submit_sign_in(email, "correct horse", "signin").status, 429);
    EXPECT_EQ(b().submit_sign_in(email, "correct horse", "signin").status, 429);
}

TEST_F(Nodes, LogoutOnOneEndsTheSessionsAccessTokensOnBoth) {
    const auto email = fresh_email();
    Tokens user = a().register_user(email);
    // A second user's session, to show that the logout ends one session and leaves others working.
    Tokens kept = b().register_user(fresh_email());
    // B accepts the token first, so the later 401 is a real change and not a token it never knew.
    ASSERT_EQ(b().call("GET", "/auth/me", user.access).status, 200);
    // Only the refresh token is sent, yet the access token of the same session must stop working
    // too.
    ASSERT_EQ(a().call("POST", "/auth/logout", "", {{"refreshToken", user.refresh}}).status, 204);
    EXPECT_EQ(a().call("GET", "/auth/me", user.access).status, 401);
    auto deadline = std::chrono::steady_clock::now() + 5s;
    // A refuses at once, but B has to hear of the logout, so it gets up to five seconds. The loop
    // may also end at the deadline, which is why the status is asked for again below.
    while (b().call("GET", "/auth/me", user.access).status != 401 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(b().call("GET", "/auth/me", user.access).status, 401);
    EXPECT_EQ(b().call("GET", "/auth/me", kept.access).status, 200);
    // A node started after the logout reads the ended sessions from the database.
    ServerProcess c(dir_->path() / "c", database_.args, database_.env);
    EXPECT_EQ(KovClient(c.port()).call("GET", "/auth/me", user.access).status, 401);
    EXPECT_EQ(KovClient(c.port()).call("GET", "/auth/me", kept.access).status, 200);
}

TEST_F(Nodes, UpdatedAtStaysStrictlyIncreasingPerUserAcrossNodes) {
    auto user = a().storage_user(fresh_email());
    // One list per thread, so the two savers never write to the same vector.
    std::vector<std::string> stamps[2];
    // A failed ASSERT leaves only this lambda, ending its own lane while the other goes on. Note
    // ids carry the lane and the index, such as lane0-3, so the savers never compete for a note,
    // only for the user's next timestamp.
    auto saver = [&](int lane) {
        const auto node = lane == 0 ? a() : b();
        for (int i = 0; i < 15; ++i) {
            auto result = put(node, user, "lane" + std::to_string(lane) + "-" + std::to_string(i), "запись");
            ASSERT_EQ(result.status, 200) << result.body;
            stamps[lane].push_back(result.json()["updatedAt"]);
        }
    };
    std::thread first(saver, 0), second(saver, 1);
    first.join();
    second.join();
    std::set<std::string> all;
    for (const auto& lane : stamps) {
        // The stamps are compared as strings, which follows time only while they keep one
        // fixed-width format. Equal neighbours pass here and are caught by the count below.
        EXPECT_TRUE(std::is_sorted(lane.begin(), lane.end())) << "a node's own saves went back in time";
        all.insert(lane.begin(), lane.end());
    }
    // A set drops repeats, so two equal stamps make it smaller than the two lists together: 30
    // saves must give 30 entries.
    EXPECT_EQ(all.size(), stamps[0].size() + stamps[1].size()) << "two saves of one user got the same updatedAt";
}

TEST_F(Nodes, TheConnectPageReturnsToTheOriginLastUsedOnAnyNode) {
    const auto email = fresh_email();
    auto user = a().register_user(email);
    const std::string b_origin = "http://127.0.0.1:" + std::to_string(b_->port());
    // The order app, B's origin, app is the point. If A skipped the third call as an origin it
    // already knew, B's would remain the last one stored and the redirect would go there.
    a().call("GET", "/api/auth/session", user.access, nullptr, "kov://app");
    b().call("GET", "/api/auth/session", user.access, nullptr, b_origin);
    // Node A saw this origin before, but node B has seen another since.
    a().call("GET", "/api/auth/session", user.access, nullptr, "kov://app");
    EXPECT_EQ(a().connect_storage(email).header("location"), "kov://app/");
}

TEST_F(Nodes, AnAttachmentUploadedOnOneIsServedByTheOther) {
    Tokens user = a().storage_user(fresh_email());
    std::string png = make_picture("png", 200, 100);
    // Sent as a raw request because the body is the picture's bytes, not JSON.
    auto created = send_request(
        a_->port(),
        {"POST", "/api/attachments", {{"Authorization", "Bearer " + user.access}, {"Content-Type", "image/png"}}, png});
    ASSERT_EQ(created.status, 201) << created.body;
    std::string target = "/api/attachments/" + created.json()["id"].get<std::string>();
    auto whole = send_request(b_->port(), {"GET", target, {{"Authorization", "Bearer " + user.access}}, ""});
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, png);
    // A copy made by one node is kept for both.
    auto copy = send_request(b_->port(), {"GET", target + "?w=320", {{"Authorization", "Bearer " + user.access}}, ""});
    ASSERT_EQ(copy.status, 200);
    EXPECT_EQ(
        send_request(a_->port(), {"GET", target + "?w=320", {{"Authorization", "Bearer " + user.access}}, ""}).body,
        copy.body);
}
