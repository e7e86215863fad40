// What a client may hold open: connections per address, streams in all, and
// a server out of file descriptors that waits instead of spinning. Faults are
// real: a server with few descriptors (as `ulimit -n` sets), raw sockets held
// from other loopback addresses.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_process.hpp"

using namespace kov::test;
using namespace std::chrono_literals;

namespace {

// TCP connections to the server from one loopback address, held open
// without a request until destroyed.
class HeldConnections {
public:
    // Binding to `from` before connecting makes the server see that address as the client; the
    // local port stays 0 and the kernel picks one. A failed bind or connect is skipped and a
    // failed socket() ends the loop, so fewer than `count` may be held: a test that needs the full
    // number checks size().
    HeldConnections(std::uint16_t port, const char* from, int count) {
        for (int i = 0; i < count; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            if (fd < 0) break;
            sockaddr_in local{};
            local.sin_family = AF_INET;
            ::inet_pton(AF_INET, from, &local.sin_addr);
            sockaddr_in server{};
            server.sin_family = AF_INET;
            server.sin_port = htons(port);
            server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
                ::connect(fd, reinterpret_cast<sockaddr*>(&server), sizeof server) != 0) {
                ::close(fd);
                continue;
            }
            fds_.push_back(fd);
        }
    }
    ~HeldConnections() {
        for (int fd : fds_) ::close(fd);
    }
    std::size_t size() const { return fds_.size(); }
    // How many of them the server answered 503 (read without waiting long).
    int refused() const {
        int count = 0;
        // Each silent connection costs 20 ms, so 300 of them take about 6 s at most. Reading takes
        // the bytes off the socket, so a second call would not count the same refusals again.
        for (int fd : fds_) {
            timeval timeout{0, 20'000};
            ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
            char head[32] = {};
            if (::recv(fd, head, sizeof head - 1, 0) > 0 && std::string(head).rfind("HTTP/1.1 503", 0) == 0) ++count;
        }
        return count;
    }

private:
    std::vector<int> fds_;
};

// The CPU time (user and system, in seconds) the process has used so far.
double cpu_seconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The process name in parentheses may itself hold spaces or brackets, so the text is cut after
    // the last ')' and the space behind it; what remains starts at field 3. Fields 14 and 15 are
    // user and system time in clock ticks.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i)
        if (i == 14 || i == 15) ticks += std::stol(field);
    return static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The CPU the server spends while nothing but the held connections happens.
double cpu_while_idle(pid_t pid) {
    double before = cpu_seconds(pid);
    std::this_thread::sleep_for(1s);
    return cpu_seconds(pid) - before;
}

TEST(ConnectionLimits, OneAddressHoldingConnectionsLocksNobodyElseOut) {
    TempDir dir;
    ServerProcess server(dir.path() / "data", {}, {}, {256});
    // 300 connections are more than the 256 files the server may open, so without a limit per
    // address this one address could use them all up. Of the 300, 236 are over the 64 allowed; the
    // check below asks for at least 228 refusals.
    HeldConnections held(server.port(), "127.0.0.2", 300);
    ASSERT_EQ(held.size(), 300u);
    KovClient other(server.port(), "127.0.0.3");
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(other.call("GET", "/auth/providers").status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_LT(cpu_while_idle(server.pid()), 0.3);
    // Those over the address's 64 were told the server is busy.
    EXPECT_GE(held.refused(), 300 - 64 - 8);
    EXPECT_NE(read_text_file(dir.path() / "data.log").find("kov-server: up to 256 open files"), std::string::npos);
}

TEST(ConnectionLimits, OutOfDescriptorsTheServerWaitsAndServesOnceSomeAreFree) {
    TempDir dir;
    // The limit per address is raised out of the way, so that 400 connections run into the 256
    // descriptors instead. Leaving the inner block closes them, and the same server process must
    // then accept again without a restart.
    ServerProcess server(dir.path() / "data", {"--max-connections-per-address", "1000000"}, {}, {256});
    {
        HeldConnections held(server.port(), "127.0.0.2", 400);
        std::this_thread::sleep_for(200ms);
        EXPECT_LT(cpu_while_idle(server.pid()), 0.3) << "no busy retries of accept";
        EXPECT_NE(read_text_file(dir.path() / "data.log").find("out of file descriptors"), std::string::npos);
    }
    KovClient other(server.port(), "127.0.0.3");
    EXPECT_EQ(other.call("GET", "/auth/providers").status, 200);
}

TEST(ConnectionLimits, StreamsBeyondTheLimitAreRefused) {
    TempDir dir;
    ServerProcess server(dir.path() / "data", {"--max-streams", "2"});
    KovClient client(server.port());
    Tokens user = client.register_user("streams@example.com");
    EventStream first(server.port(), user.access), second(server.port(), user.access);
    // The greeting shows that the stream is open on the server. Without waiting for both, the
    // third request could arrive before them and take one of the two places.
    ASSERT_TRUE(first.wait_for(": connected\n\n", 2s));
    ASSERT_TRUE(second.wait_for(": connected\n\n", 2s));
    auto third = client.call("GET", "/notifications/stream", user.access);
    EXPECT_EQ(third.status, 503);
    EXPECT_EQ(third.json()["error"], "server_busy");
    EXPECT_EQ(client.call("GET", "/auth/me", user.access).status, 200);
}

TEST(ConnectionLimits, BadLimitsAreUsageErrors) {
    for (const char* value : {"0", "-1", "many", "2000000", ""}) {
        // The data folder is a poor one as well, but the complaint must be about --max-streams:
        // the option's value is judged first.
        auto result = run_server_binary({"--max-streams", value, "--data-dir", "/nonexistent/kov"});
        EXPECT_EQ(result.exit_code, 2) << value;
        EXPECT_NE(result.err.find("--max-streams wants a whole number"), std::string::npos) << result.err;
    }
}

}  // namespace

namespace {

TEST(Log, JsonLinesAreWholeObjectsWithTheCauseOnItsLine) {
    TempDir dir;
    {
        ServerProcess server(dir.path() / "data", {"--log-format", "json"});
        KovClient client(server.port());
        std::vector<std::thread> callers;
        for (int i = 0; i < 8; ++i)
            callers.emplace_back([&client] {
                // %0A and %22 decode to a line break and a quote; written raw into the log, they
                // would break a JSON line apart. 8 threads with 20 calls each give the 160 request
                // lines counted below, and lines mixed up by concurrent writing would fail to
                // parse.
                for (int j = 0; j < 20; ++j) client.call("GET", "/auth/providers?x=%0A%22");
            });
        for (auto& caller : callers) caller.join();
    }
    std::istringstream lines(read_text_file(dir.path() / "data.log"));
    std::string line;
    int requests = 0;
    while (std::getline(lines, line)) {
        // With exceptions off, a broken line parses to a discarded value, which is no object, so
        // the assertion can print the line.
        auto entry = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(entry.is_object()) << line;
        EXPECT_TRUE(entry.contains("time") && entry.contains("level")) << line;
        if (entry.value("path", "") == "/auth/providers") ++requests;
    }
    EXPECT_EQ(requests, 160);
}

}  // namespace
