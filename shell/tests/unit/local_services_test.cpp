/*
 * Tests finding, starting, sharing and stopping kov-server, using the real binary at
 * KOV_SERVER_BINARY and real loopback sockets. The small tests cover the server search, the
 * parsing of origins and the process id text. The LocalServicesTest cases then open and close
 * LocalServices objects, each standing for one window, and check both the reported status and
 * whether the port answers. Each of those cases has its own home folder and port.
 */
#include "services/local_services.hpp"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace kov::shell::services {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

const fs::path kServer = KOV_SERVER_BINARY;

class TempFolder {
public:
    // mkdtemp replaces the X's in place and creates the folder, so it needs a writable string and
    // the name is unique.
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "kov-services-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

void write_executable(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all);
}

// Binding to port 0 lets the kernel pick a free port, which getsockname then reads back. The
// socket is closed before returning so that a server can bind the port.
std::uint16_t free_port() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

TEST(FindServer, PrefersTheOneBesideTheProgramThenThePathInOrder) {
    TempFolder temp;
    const auto beside = temp.path() / "bin";
    const auto first = temp.path() / "first";
    const auto second = temp.path() / "second";
    write_executable(second / "kov-server");
    write_executable(first / "kov-server");
    fs::create_directories(beside);
    // Empty entries and a folder that does not exist are passed over.
    std::string path = ":";
    // Gives ":missing:first:second:" with full paths; the colons at both ends make the empty
    // entries.
    for (const auto& folder : {temp.path() / "missing", first, second}) path.append(folder.string()).append(":");

    EXPECT_EQ(find_server(beside, path), first / "kov-server");
    // Until now the folder beside the program existed without a server in it, so the search went
    // on to the path.
    write_executable(beside / "kov-server");
    EXPECT_EQ(find_server(beside, path), beside / "kov-server");
    EXPECT_EQ(find_server(temp.path() / "elsewhere", ""), std::nullopt);

    // A file that cannot be run is passed over.
    fs::permissions(first / "kov-server", fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(find_server(temp.path() / "elsewhere", path), second / "kov-server");
}

// A missing port becomes 80 and a lone trailing slash is dropped. Port 0, a port above 65535 such
// as 70000, a longer path, https and a host that is not loopback all give no gateway. An IPv6 host
// keeps its brackets in the listen argument.
TEST(LocalGateway, OnlyPlainHttpOnALoopbackHostNamesAGatewayToStart) {
    struct Case {
        const char* origin;
        std::optional<std::string> listen;
    };
    const std::vector<Case> cases{
        {"http://127.0.0.1:8790", "127.0.0.1:8790"}, {"http://localhost:8790/", "localhost:8790"},
        {"http://[::1]:9000", "[::1]:9000"},         {"http://127.0.0.1", "127.0.0.1:80"},
        {"https://127.0.0.1:8790", std::nullopt},    {"http://kov.example:8790", std::nullopt},
        {"http://127.0.0.1:0", std::nullopt},        {"http://127.0.0.1:70000", std::nullopt},
        {"http://127.0.0.1:8790/api", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto gateway = local_gateway(c.origin);
        EXPECT_EQ(gateway ? std::optional(gateway->listen_argument()) : std::nullopt, c.listen) << c.origin;
    }
}

// The text is the pid, a space and the start time, with at most one newline after it. A pid of
// zero or below, a missing number and a third number are all rejected. The kernel can reuse a pid,
// and the start time tells the two processes apart.
TEST(ProcessId, ReadsBackWhatItWritesAndRejectsOtherText) {
    const ProcessId id{4242, 987654321};
    EXPECT_EQ(ProcessId::parse(id.format() + "\n")->start_time, id.start_time);
    EXPECT_EQ(ProcessId::parse(id.format())->pid, id.pid);
    for (const char* text : {"", "4242", "4242 ", "x 1", "0 5", "-3 5", "4242 5 6", "4242 5\n\n"}) {
        EXPECT_EQ(ProcessId::parse(text), std::nullopt) << '"' << text << '"';
    }
}

class LocalServicesTest : public ::testing::Test {
protected:
    // With an empty path variable, program_dir alone decides whether a server can be found,
    // whatever is installed on the machine.
    LocalServices::Options options(const fs::path& program_dir) const {
        LocalServices::Options result{
            .address = {"127.0.0.1", port_},
            .paths = {home_.path() / "data/kov", home_.path() / "state/kov"},
            .program_dir = program_dir,
            .path_variable = "",
        };
        result.start_timeout = milliseconds(15000);
        return result;
    }
    bool answers() const { return gateway_answers({"127.0.0.1", port_}, milliseconds(1000)); }

    TempFolder home_;
    // googletest creates a new fixture object for each test, so each one gets a fresh port.
    std::uint16_t port_ = free_port();
};

TEST_F(LocalServicesTest, TheFirstWindowStartsTheServerAndTheLastOneOutStopsIt) {
    // Declared outside the block because the pid is still needed after both windows are gone.
    std::optional<ProcessId> server;
    {
        // Held in an optional so that the first window can be closed while the second is still
        // open.
        auto first = std::make_optional<LocalServices>(options(kServer.parent_path()));
        ASSERT_EQ(first->status().kind, ServicesStatus::Kind::started) << first->status().message;
        EXPECT_TRUE(answers());
        EXPECT_TRUE(fs::exists(home_.path() / "data/kov")) << "the data folder given to the server";
        std::ifstream record(home_.path() / "state/kov/started-server");
        std::string text((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
        server = ProcessId::parse(text);
        ASSERT_TRUE(server.has_value());

        // The gateway already answers on the port, so this window joins it instead of starting
        // another.
        LocalServices second(options(kServer.parent_path()));
        EXPECT_EQ(second.status().kind, ServicesStatus::Kind::running);
        first.reset();
        EXPECT_TRUE(answers()) << "another window still uses the server";
        EXPECT_TRUE(running_process(server->pid).has_value());
    }
    // The end of the block closed the second and last window, which must stop the server before
    // its destructor returns.
    EXPECT_FALSE(answers());
    EXPECT_FALSE(running_process(server->pid).has_value());

    LocalServices again(options(kServer.parent_path()));
    EXPECT_EQ(again.status().kind, ServicesStatus::Kind::started) << "a new window starts a new server";
}

TEST_F(LocalServicesTest, AServerStartedElsewhereIsUsedAndLeftRunning) {
    const auto log = home_.path() / "own.log";
    const auto own = spawn_detached(
        kServer, {"--listen", "127.0.0.1:" + std::to_string(port_), "--data-dir", (home_.path() / "own").string()},
        log);
    // The server must be listening before the window opens, or the window would find no gateway.
    ASSERT_EQ(wait_until_listening(own, {"127.0.0.1", port_}, milliseconds(15000)).kind, Readiness::Kind::listening);
    {
        // This folder holds no server, so the status can only be "running" if the window found the
        // one started above.
        LocalServices window(options(home_.path() / "no-server-here"));
        EXPECT_EQ(window.status().kind, ServicesStatus::Kind::running);
    }
    EXPECT_TRUE(answers());
    // The window leaves this server alone, so the test has to stop it itself.
    stop_process(own, milliseconds(5000));
    EXPECT_FALSE(running_process(own.pid).has_value());
}

TEST_F(LocalServicesTest, AServerThatCannotStartIsReportedWithItsOwnWords) {
    // Something that is not a Kov gateway holds the port, so kov-server cannot listen there.
    const int holder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The kernel completes connections to this socket, but nobody accepts or answers them, so a
    // probe connects and gets no gateway reply.
    ASSERT_EQ(::listen(holder, 4), 0);

    // The status is settled in the constructor, so the port can be released right after it.
    LocalServices window(options(kServer.parent_path()));
    ::close(holder);
    EXPECT_EQ(window.status().kind, ServicesStatus::Kind::failed);
    EXPECT_NE(window.status().message.find("kov-server завершился при запуске"), std::string::npos)
        << window.status().message;
    // The first text is the shell's own, saying that kov-server exited during start-up; this one
    // comes from the server's error output.
    EXPECT_NE(window.status().message.find("kov-server:"), std::string::npos) << "the server's reason is shown";
    // A failed start must leave no record of a server behind.
    EXPECT_FALSE(fs::exists(home_.path() / "state/kov/started-server"));
}

// The folder does not exist and the path variable is empty, so there is nowhere to find a server.
// The message must name both the program and PATH.
TEST_F(LocalServicesTest, NoServerToStartIsReported) {
    LocalServices window(options(home_.path() / "empty"));
    EXPECT_EQ(window.status().kind, ServicesStatus::Kind::failed);
    EXPECT_NE(window.status().message.find("kov-server"), std::string::npos);
    EXPECT_NE(window.status().message.find("PATH"), std::string::npos);
}

}  // namespace
}  // namespace kov::shell::services
