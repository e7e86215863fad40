// A test suite whose tests share one kov-server, started in a fresh data
// folder (and, in a PostgreSQL run, a fresh database) before the suite's
// first test and stopped after its last.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "support/kov_client.hpp"
#include "support/server_process.hpp"
#include "support/test_database.hpp"

namespace kov::test {

class ServerSuite : public ::testing::Test {
protected:
    static void SetUpTestSuite() { start_server(); }
    static void TearDownTestSuite() {
        server_.reset();
        dir_.reset();
    }
    // Starts the suite's server on `folder()/data` with extra command-line arguments.
    static void start_server(std::vector<std::string> extra_args = {}) {
        auto database = fresh_database();
        extra_args.insert(extra_args.end(), database.args.begin(), database.args.end());
        server_ = std::make_unique<ServerProcess>(folder() / "data", std::move(extra_args), database.env);
    }
    // The suite's own temporary folder, removed after the suite.
    static const std::filesystem::path& folder() {
        if (!dir_) dir_ = std::make_unique<TempDir>();
        return dir_->path();
    }
    static std::uint16_t port() { return server_->port(); }
    static KovClient client() { return KovClient(server_->port()); }
    // A new account with its storage connected; `name` keeps the emails of suites apart.
    static Tokens fresh_user(const std::string& name) {
        static int counter = 0;
        return client().storage_user(name + std::to_string(++counter) + "@example.com");
    }

private:
    static inline std::unique_ptr<TempDir> dir_;
    static inline std::unique_ptr<ServerProcess> server_;
};

}  // namespace kov::test
