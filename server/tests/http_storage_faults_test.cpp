// The SQLite file losing and regaining write access under a running server
// (chmod, with the server running as an ordinary user so that modes hold),
// and a server started on a database it may not write.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_process.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

// The user the server runs as: `nobody` when the tests run as root (who writes any file whatever its mode).
constexpr uid_t kNobody = 65534;
uid_t server_user() { return ::geteuid() == 0 ? kNobody : 0; }

// A folder the server's user owns.
void hand_over(const std::filesystem::path& folder) {
    if (server_user() != 0 && ::chown(folder.c_str(), server_user(), server_user()) != 0)
        throw std::runtime_error("chown failed");
}

// Saves `count` notes at once, `parallel` at a time; the statuses answered.
std::vector<int> save_notes(const KovClient& client, const Tokens& user, const std::string& prefix, int count) {
    std::vector<int> statuses(static_cast<std::size_t>(count));
    std::vector<std::thread> saves;
    for (int i = 0; i < count; ++i)
        saves.emplace_back([&, i] {
            json body = {{"title", prefix}, {"content", note_envelope({prefix + " " + std::to_string(i)})}};
            auto result = client.call("PUT", "/api/notes/" + prefix + std::to_string(i), user.access, body);
            statuses[static_cast<std::size_t>(i)] = result.status;
            if (result.status == 503) {
                EXPECT_EQ(result.json()["error"], "storage_unavailable");
                EXPECT_NE(result.json()["message"].get<std::string>().find("Хранилище сейчас недоступно"),
                          std::string::npos);
            }
        });
    for (auto& save : saves) save.join();
    return statuses;
}

TEST(StorageFaults, SavesHealOnceTheDatabaseIsWritableAgain) {
    TempDir dir;
    hand_over(dir.path());
    auto data = dir.path() / "data";
    ServerProcess server(data, {}, {}, {0, server_user()});
    KovClient client(server.port());
    Tokens user = client.storage_user("chmod@example.com");
    auto database = data / "kov.db";

    ASSERT_EQ(::chmod(database.c_str(), 0444), 0);
    // Connections of the pool opened before keep writing; those opened now cannot.
    int refused = 0;
    for (int status : save_notes(client, user, "readonly", 12)) {
        EXPECT_TRUE(status == 200 || status == 503) << status;
        refused += status == 503;
    }
    EXPECT_GT(refused, 0);
    ASSERT_EQ(::chmod(database.c_str(), 0644), 0);
    // Connections opened while the file was read-only are gone: every save succeeds.
    for (int round = 0; round < 3; ++round)
        for (int status : save_notes(client, user, "again" + std::to_string(round), 12)) EXPECT_EQ(status, 200);
    auto list = client.call("GET", "/api/notes?limit=100", user.access);
    ASSERT_EQ(list.status, 200);
}

TEST(StorageFaults, AServerDoesNotStartOnADatabaseItMayNotWrite) {
    TempDir dir;
    hand_over(dir.path());
    auto data = dir.path() / "data";
    { ServerProcess first(data, {}, {}, {0, server_user()}); }
    ASSERT_EQ(::chmod((data / "kov.db").c_str(), 0444), 0);
    EXPECT_THROW((ServerProcess{data, {}, {}, {0, server_user()}}), std::runtime_error);
    EXPECT_NE(read_text_file(dir.path() / "data.log").find("kov-server: the database "), std::string::npos);
    EXPECT_NE(read_text_file(dir.path() / "data.log").find("is read-only"), std::string::npos);
}

TEST(DataFolder, OneServerPerFolderAndTheLockGoesWithItsHolder) {
    TempDir dir;
    auto data = dir.path() / "data";
    for (const char* end : {"stop", "kill -9"}) {
        ServerProcess first(data);
        auto second = run_server_binary({"--listen", "127.0.0.1:0", "--data-dir", data.string()});
        EXPECT_EQ(second.exit_code, 1) << end;
        EXPECT_NE(second.err.find("kov-server: " + data.string() + " is in use by another kov-server (pid " +
                                  std::to_string(first.pid()) + ")"),
                  std::string::npos)
            << second.err;
        EXPECT_EQ(KovClient(first.port()).call("GET", "/auth/providers").status, 200);
        if (std::string(end) == "stop")
            EXPECT_EQ(first.stop(), 0);
        else
            first.kill_hard();
    }
    // Once its holder has ended, however it ended, the folder takes a new server.
    ServerProcess next(data);
    EXPECT_EQ(KovClient(next.port()).call("GET", "/auth/providers").status, 200);
}

}  // namespace
