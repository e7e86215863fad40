// Two nodes on a PostgreSQL server that restarts, idle and under saves: no
// acknowledged save is lost, the next save on each node succeeds (the pooled
// connections the restart ended are found and replaced), and each node's
// similar-notes index and streams hear again what the other does.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/postgres_cluster.hpp"
#include "support/save_loop.hpp"
#include "support/server_process.hpp"
#include "support/test_database.hpp"

using namespace kov::test;
using namespace std::chrono_literals;
using nlohmann::json;

namespace {

class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!PostgresCluster::available()) GTEST_SKIP() << "PostgreSQL is not installed";
        cluster_ = std::make_unique<PostgresCluster>();
        cluster_->create_database("kov");
        std::vector<std::string> args{"--database", cluster_->url("kov")};
        std::vector<std::string> env{"KOV_TOKEN_KEY=" + shared_token_key()};
        a_ = std::make_unique<ServerProcess>(dir_.path() / "a", args, env);
        b_ = std::make_unique<ServerProcess>(dir_.path() / "b", args, env);
    }

    KovClient a() const { return KovClient(a_->port()); }
    KovClient b() const { return KovClient(b_->port()); }

    static HttpResult put(const KovClient& node, const Tokens& user, const std::string& id, const std::string& text) {
        return node.call("PUT", "/api/notes/" + id, user.access, {{"title", id}, {"content", note_envelope({text})}});
    }

    // Whether `node`'s similar-notes index finds the note for `text` within 5 s.
    static bool finds_within_5s(const KovClient& node, const Tokens& user, const std::string& text,
                                const std::string& id) {
        auto deadline = std::chrono::steady_clock::now() + 5s;
        do {
            auto result = node.call("POST", "/ai/similar", user.access, {{"text", text}});
            if (result.status == 200)
                for (const auto& match : result.json()["matches"])
                    if (match["noteId"] == id) return true;
            std::this_thread::sleep_for(100ms);
        } while (std::chrono::steady_clock::now() < deadline);
        return false;
    }

    // After a restart: the first save on each node succeeds, and each node's
    // index and streams follow what the other one does.
    void both_nodes_serve_and_follow(const Tokens& user, EventStream& stream_on_b, const std::string& round) {
        ASSERT_EQ(put(a(), user, "a-" + round, "Сажали яблони у старого забора " + round).status, 200);
        ASSERT_EQ(put(b(), user, "b-" + round, "Чинили велосипед и меняли цепь " + round).status, 200);
        EXPECT_TRUE(finds_within_5s(b(), user, "яблони у забора", "a-" + round));
        EXPECT_TRUE(finds_within_5s(a(), user, "велосипед и цепь", "b-" + round));
        std::size_t before = stream_on_b.notifications().size();
        auto analysis = a().call("POST", "/ai/analyze", user.access,
                                 {{"noteId", "a-" + round},
                                  {"title", "Сад"},
                                  {"text", "Сажали яблони у старого забора, весна."},
                                  {"entities", json::array()}});
        ASSERT_EQ(analysis.status, 200) << analysis.body;
        auto deadline = std::chrono::steady_clock::now() + 5s;
        while (stream_on_b.notifications().size() <= before && std::chrono::steady_clock::now() < deadline)
            stream_on_b.wait_for("never sent", 100ms);
        EXPECT_GT(stream_on_b.notifications().size(), before) << stream_on_b.body();
    }

    TempDir dir_;
    std::unique_ptr<PostgresCluster> cluster_;
    std::unique_ptr<ServerProcess> a_, b_;
};

}  // namespace

TEST_F(Restart, WhileIdleAndWhileSavingNothingAcknowledgedIsLostAndBothNodesHeal) {
    Tokens user = a().storage_user("restart@example.com");
    // Every node's pool holds a few connections before the restart.
    for (int i = 0; i < 4; ++i) {
        ASSERT_EQ(put(a(), user, "warm-a" + std::to_string(i), "разогрев").status, 200);
        ASSERT_EQ(put(b(), user, "warm-b" + std::to_string(i), "разогрев").status, 200);
    }
    EventStream stream(b_->port(), user.access);
    ASSERT_TRUE(stream.wait_for(": connected\n\n", 2s));

    cluster_->restart();
    both_nodes_serve_and_follow(user, stream, "idle");

    // Saves keep coming on both nodes (each of its own user, so they never conflict) while it restarts.
    Tokens other = b().storage_user("restart-b@example.com");
    SaveLoop on_a(a_->port(), user, 3), on_b(b_->port(), other, 3);
    on_a.wait_for(6);
    on_b.wait_for(6);
    cluster_->restart();
    for (auto [saves, owner] : {std::pair{&on_a, &user}, std::pair{&on_b, &other}}) {
        const auto acknowledged = saves->finish();
        ASSERT_FALSE(acknowledged.empty());
        for (const auto& [id, version] : acknowledged) {
            auto note = a().call("GET", "/api/notes/" + id, owner->access);
            ASSERT_EQ(note.status, 200) << id << " " << note.body;
            EXPECT_GE(note.json()["version"].get<int>(), version) << id;
        }
    }
    both_nodes_serve_and_follow(user, stream, "saving");
}
