/*
 * Translates the engine named in KOV_TEST_ENGINE into the arguments and environment a server is
 * started with; for an unset or different value fresh_database adds nothing.
 */
#include "support/test_database.hpp"

#include <atomic>
#include <cstdlib>
#include <string_view>

#include "support/postgres_cluster.hpp"

namespace kov::test {

bool postgres_run() {
    const char* engine = std::getenv("KOV_TEST_ENGINE");
    return engine != nullptr && std::string_view(engine) == "postgres";
}

std::string shared_token_key() { return "test-key-shared-by-every-node-0123456789"; }

ServerDatabase fresh_postgres_database() {
    // Atomic, so concurrent callers get different names: kov_test_1, kov_test_2 and so on.
    static std::atomic<int> counter{0};
    const std::string name = "kov_test_" + std::to_string(++counter);
    auto& cluster = PostgresCluster::shared();
    cluster.create_database(name);
    return {{"--database", cluster.url(name)}, {"KOV_TOKEN_KEY=" + shared_token_key()}};
}

ServerDatabase fresh_database() { return postgres_run() ? fresh_postgres_database() : ServerDatabase{}; }

}  // namespace kov::test
