// Every acknowledged save survives kill -9.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>

#include "support/kov_client.hpp"
#include "support/save_loop.hpp"
#include "support/server_process.hpp"
#include "support/test_database.hpp"

using namespace kov::test;
using nlohmann::json;

TEST(Durability, AcknowledgedSavesSurviveKillNine) {
    TempDir dir;
    auto data = dir.path() / "data";
    const auto database = fresh_database();
    std::map<std::string, int> acknowledged;  // note id → version
    Tokens tokens;
    {
        ServerProcess server(data, database.args, database.env);
        tokens = KovClient(server.port()).storage_user("durable@example.com");
        SaveLoop saves(server.port(), tokens, 7);
        saves.wait_for(14);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // The kill comes before finish(), while the loop is still saving, so that the server dies
        // in the middle of its work and not when idle.
        server.kill_hard();
        acknowledged = saves.finish();
    }
    ASSERT_FALSE(acknowledged.empty());
    // The same data directory and database arguments are used again, so this server has to recover
    // what the killed one left behind.
    ServerProcess restarted(data, database.args, database.env);
    KovClient client(restarted.port());
    for (const auto& [id, version] : acknowledged) {
        auto note = client.call("GET", "/api/notes/" + id, tokens.access);
        ASSERT_EQ(note.status, 200) << id;
        // A save may have been stored although its answer was lost in the kill, so a higher
        // version is fine; a lower one means an acknowledged save is gone.
        EXPECT_GE(note.json()["version"].get<int>(), version) << id;
    }
}
