/*
 * Checks the helper that runs a temporary PostgreSQL server for other tests. Three tests work on
 * the cluster from shared(), so the database names they create must not collide with one another,
 * while the tests about shutdown start clusters of their own. Whether a server is up is judged
 * from outside, by connecting to its port and looking for its folder.
 */
#include "support/postgres_cluster.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>

namespace kov::test {
namespace {

namespace fs = std::filesystem;

class PostgresClusterTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, so no test touches a cluster on a machine
    // without the server programs.
    void SetUp() override {
        if (!PostgresCluster::available())
            GTEST_SKIP() << "PostgreSQL server programs are not installed (Debian package postgresql)";
    }
};

// Only asks whether the port takes a TCP connection on the loopback address; no PostgreSQL message
// is exchanged, so true does not mean that a query would work.
bool accepts_connections(std::uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// Waits (up to a generous limit) until nothing listens on `port` and `folder` is gone.
void expect_cleaned_up(std::uint16_t port, const fs::path& folder) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((accepts_connections(port) || fs::exists(folder)) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // The loop ends in silence at the deadline, so both conditions are tested again here, and a
    // failure tells whether the port or the folder was left.
    EXPECT_FALSE(accepts_connections(port)) << "the cluster still listens on " << port;
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST_F(PostgresClusterTest, CreatedDatabasesAreSeparateAndReachableByUrl) {
    PostgresCluster& cluster = PostgresCluster::shared();
    const std::string first = "cluster_test_first";
    // PostgreSQL keeps at most 63 bytes of an identifier and cuts off the rest, so this is the
    // longest name that survives whole; the query below reads it back to prove it.
    const std::string longest(63, 'z');
    cluster.create_database(first);
    cluster.create_database(longest);

    EXPECT_EQ(cluster.url(first), "postgresql://kov@127.0.0.1:" + std::to_string(cluster.port()) + "/" + first);
    EXPECT_EQ(cluster.query(first, "SELECT current_database() || ' ' || current_user"), first + " kov");
    EXPECT_EQ(cluster.query(longest, "SELECT current_database()"), longest);

    cluster.query(first, "CREATE TABLE only_here (id integer)");
    // to_regclass gives NULL for a missing table where a plain reference would raise an error, so
    // the same query can answer "t" in one database and "f" in the other.
    EXPECT_EQ(cluster.query(first, "SELECT to_regclass('only_here') IS NOT NULL"), "t");
    EXPECT_EQ(cluster.query(longest, "SELECT to_regclass('only_here') IS NOT NULL"), "f");
    // Under the C locale upper() changes ASCII letters only, so this result shows that the cluster
    // was set up with a locale that knows Cyrillic.
    EXPECT_EQ(cluster.query(first, "SELECT upper('ёлка')"), "ЁЛКА");
}

TEST_F(PostgresClusterTest, ToolFailuresThrowWithTheirMessage) {
    PostgresCluster& cluster = PostgresCluster::shared();
    cluster.create_database("cluster_test_twice");
    // A try block in place of EXPECT_THROW, because the text of the error matters: it has to carry
    // PostgreSQL's own "already exists". ADD_FAILURE is reached only when nothing was thrown.
    try {
        cluster.create_database("cluster_test_twice");
        ADD_FAILURE() << "a second database of the same name was reported as created";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("already exists"), std::string::npos) << error.what();
    }
    EXPECT_THROW(cluster.query("cluster_test_twice", "SELECT * FROM missing_table"), std::runtime_error);
}

TEST_F(PostgresClusterTest, RefusesNamesOutsideLowercaseLettersDigitsAndUnderscore) {
    PostgresCluster& cluster = PostgresCluster::shared();
    // Each name breaks the rule in its own way: empty, a capital letter, a space, punctuation, a
    // path, non-ASCII letters, and 64 characters, one more than the longest name accepted above.
    const std::string names[] = {
        "",        "Upper",     "two words", "dash-name", "semi;colon",
        "quote'd", "../escape", "ёлка",      "a/b",       std::string(64, 'a'),
    };
    for (const std::string& name : names) {
        EXPECT_THROW(cluster.create_database(name), std::invalid_argument) << '"' << name << '"';
        // url() has to refuse the same names as create_database(), even though it is asked about
        // databases that do not exist.
        EXPECT_THROW(cluster.url(name), std::invalid_argument) << '"' << name << '"';
    }
}

TEST_F(PostgresClusterTest, DestroyingStopsTheServerAndRemovesTheFolder) {
    // Both values are copied out of the inner block because the cluster is gone by the time they
    // are checked.
    std::uint16_t port;
    fs::path folder;
    {
        PostgresCluster cluster;
        port = cluster.port();
        folder = cluster.folder();
        ASSERT_TRUE(accepts_connections(port));
    }
    // Checked once, without waiting: the destructor must not return before the server has stopped
    // and the folder is deleted.
    EXPECT_FALSE(accepts_connections(port));
    EXPECT_FALSE(fs::exists(folder)) << folder;
}

TEST_F(PostgresClusterTest, AKilledTestProcessLeavesNoServerBehind) {
    // Forking is safe only while this process has a single thread.
    if (std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()) != 1)
        GTEST_SKIP() << "the test process has other threads";
    // After fork the two processes no longer share memory, so the child sends its cluster's port
    // and folder back through this pipe.
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            PostgresCluster cluster;
            report = std::to_string(cluster.port()) + " " + cluster.folder().string();
        } catch (const std::exception& error) {
            report = std::string("error ") + error.what();
        }
        (void)!::write(fds[1], report.data(), report.size());
        ::kill(::getpid(), SIGKILL);
    }
    ::close(fds[1]);
    std::string report;
    char buffer[512];
    // read() returns 0 only when every write end is closed. The parent has closed its own just
    // above, and the child's goes when the child dies; otherwise this loop would never finish.
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Any other ending of the child, such as a normal exit, stops the test here.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    // The report is the port, a space and the folder, so the first space divides them. A startup
    // failure also contains a space, and so the "error" prefix is ruled out separately.
    size_t space = report.find(' ');
    ASSERT_TRUE(space != std::string::npos && report.rfind("error", 0) != 0) << report;

    expect_cleaned_up(static_cast<std::uint16_t>(std::stoi(report.substr(0, space))), report.substr(space + 1));
}

}  // namespace
}  // namespace kov::test
