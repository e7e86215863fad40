// Every acknowledged save survives kill -9.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include "support/kov_client.hpp"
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
        KovClient client(server.port());
        tokens = client.storage_user("durable@example.com");
        std::mutex mutex;
        std::atomic<bool> stop{false};
        auto writer = [&](int lane) {
            std::map<std::string, int> versions;
            for (int i = 0; !stop; ++i) {
                std::string id = "lane" + std::to_string(lane) + "-" + std::to_string(i % 7);
                json body = {{"title", id}, {"content", "text " + std::to_string(i)}};
                if (versions.count(id)) body["version"] = versions[id];
                HttpResult result;
                try {
                    result = client.call("PUT", "/api/notes/" + id, tokens.access, body);
                } catch (const std::exception&) {
                    return;  // the server is gone
                }
                if (result.status != 200) return;
                versions[id] = result.json()["version"];
                std::lock_guard lock(mutex);
                acknowledged[id] = versions[id];
            }
        };
        std::thread a(writer, 0), b(writer, 1);
        for (int waited = 0; waited < 600; ++waited) {
            {
                std::lock_guard lock(mutex);
                if (acknowledged.size() >= 14) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        server.kill_hard();
        stop = true;
        a.join();
        b.join();
    }
    ASSERT_FALSE(acknowledged.empty());
    ServerProcess restarted(data, database.args, database.env);
    KovClient client(restarted.port());
    for (const auto& [id, version] : acknowledged) {
        auto note = client.call("GET", "/api/notes/" + id, tokens.access);
        ASSERT_EQ(note.status, 200) << id;
        EXPECT_GE(note.json()["version"].get<int>(), version) << id;
    }
}
