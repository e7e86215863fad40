/*
 * Checks the search for a server and the text parsers on small tables, then runs LocalServices
 * against a real kov-server binary. The fixture gives each test a temporary home whose data and
 * state folders go into the options. Constructing LocalServices does the whole start, so its
 * status can be read at once, and leaving its scope ends a server it started. The tests learn
 * which process that was from the started-server record, which has to be read while the window
 * lives. Servers a test spawns itself are waited for until they listen.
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
#include <thread>
#include <vector>

namespace kov::shell::services {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Tests pass this file's folder as the program folder when a server should be found, and a folder
// that does not exist when none should.
const fs::path kServer = KOV_SERVER_BINARY;

class TempFolder {
public:
    TempFolder() {
        // mkdtemp writes the chosen name over the six X characters, so it needs a writable buffer
        // and not a literal.
        std::string pattern = (fs::temp_directory_path() / "kov-services-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The stream is a temporary that closes at the end of its statement, so the script is complete
// before its mode is set. owner_all replaces the mode with 0700, which includes the execute bit
// the search asks for.
void write_executable(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "#!/bin/sh\n";
    fs::permissions(file, fs::perms::owner_all);
}

TEST(FindServer, PrefersTheOneBesideTheProgramThenThePathInOrder) {
    TempFolder temp;
    const auto beside = temp.path() / "bin";
    const auto first = temp.path() / "first";
    const auto second = temp.path() / "second";
    // The second folder is filled before the first, so the expected result can come only from the
    // order in the path and not from the order of creation.
    write_executable(second / "kov-server");
    write_executable(first / "kov-server");
    fs::create_directories(beside);
    // Empty entries and a folder that does not exist are passed over.
    std::string path = ":";
    // Together with the leading colon this gives ":<temp>/missing:<temp>/first:<temp>/second:",
    // which has an empty entry at each end.
    for (const auto& folder : {temp.path() / "missing", first, second}) path.append(folder.string()).append(":");

    EXPECT_EQ(find_server(beside, path), first / "kov-server");
    write_executable(beside / "kov-server");
    EXPECT_EQ(find_server(beside, path), beside / "kov-server");
    EXPECT_EQ(find_server(temp.path() / "elsewhere", ""), std::nullopt);

    // A file that cannot be run is passed over.
    fs::permissions(first / "kov-server", fs::perms::owner_read | fs::perms::owner_write);
    // The copy beside the program still exists but is out of play, because another program folder
    // is given; the search has to go on from first to second.
    EXPECT_EQ(find_server(temp.path() / "elsewhere", path), second / "kov-server");
}

TEST(LocalGateway, OnlyPlainHttpOnALoopbackHostNamesAGatewayToStart) {
    struct Case {
        const char* origin;
        std::optional<std::string> listen;
    };
    // A missing port becomes 80, and a lone trailing slash is accepted while a path is not. IPv6
    // brackets are kept in the listen argument. Ports 0 and 70000 lie outside 1 to 65535 and name
    // no gateway.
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

// The text is the pid, one space and the start time, here "4242 987654321". One trailing newline
// is accepted, as the first check shows, and two are refused. The pid must be positive, and a pid
// alone is not enough.
TEST(ProcessId, ReadsBackWhatItWritesAndRejectsOtherText) {
    const ProcessId id{4242, 987654321};
    EXPECT_EQ(ProcessId::parse(id.format() + "\n")->start_time, id.start_time);
    EXPECT_EQ(ProcessId::parse(id.format())->pid, id.pid);
    for (const char* text : {"", "4242", "4242 ", "x 1", "0 5", "-3 5", "4242 5 6", "4242 5\n\n"}) {
        EXPECT_EQ(ProcessId::parse(text), std::nullopt) << '"' << text << '"';
    }
}

// The raw response is judged as a whole: a success status alone is not enough, and neither is the
// right body under a 503. The body must be a complete JSON object whose service is the string
// "kov-server", so an array, a number or a missing closing brace is refused.
TEST(KovServerAnswer, OnlyAHealthAnswerNamingKovServerCounts) {
    const std::string ok = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n\r\n";
    struct Case {
        std::string answer;
        bool kov;
    };
    const std::vector<Case> cases{
        {ok + R"({"service":"kov-server","version":"0.1.0"})", true},
        {"HTTP/1.0 204 No Content\r\n\r\n", false},
        // A web server whose every path answers with its page.
        {"HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\n<!doctype html><title>Kov</title>", false},
        {ok + R"({"service":"other-server","version":"1"})", false},
        {ok + R"({"service":42})", false},
        {ok + R"(["kov-server"])", false},
        {ok + R"({"service":"kov-server")", false},
        {"HTTP/1.1 503 Service Unavailable\r\n\r\n" + std::string(R"({"service":"kov-server"})"), false},
        {"SSH-2.0-OpenSSH_9.2\r\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(names_kov_server(c.answer), c.kov) << c.answer;
}

// The log is read while the server writes it, so a port counts only once its newline has come:
// "4123" may be the start of "41234". Lines before and after are ignored, and a port of 0 or above
// 65535 gives nothing.
TEST(ListeningPort, ReadsTheServersOwnLineOnceItIsWhole) {
    struct Case {
        const char* output;
        std::optional<std::uint16_t> port;
    };
    const std::vector<Case> cases{
        {"kov-server listening on http://127.0.0.1:41234\n", 41234},
        {"migrating\nkov-server listening on http://[::1]:8790\nGET /health 200\n", 8790},
        {"kov-server listening on http://127.0.0.1:4123", std::nullopt},  // the line is still being written
        {"kov-server listening on http://127.0.0.1:0\n", std::nullopt},
        {"kov-server listening on http://127.0.0.1:99999\n", std::nullopt},
        {"kov-server: cannot listen on 127.0.0.1:0\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(listening_port(c.output), c.port) << c.output;
}

// A socket that accepts connections and never answers: something that is not Kov.
class SilentListener {
public:
    // Nothing here calls accept. The kernel completes connections into the listen backlog by
    // itself, so a client connects and then waits for an answer that does not come.
    SilentListener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed port makes bind choose a free one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(fd_, 8);
        // getsockname reads back the port that bind chose. The length must hold the buffer's size
        // on entry, and the port comes in network byte order.
        socklen_t length = sizeof address;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(fd_); }
    std::uint16_t port() const { return port_; }

private:
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Turns the origin a window reports back into the address form that kov_server_answers takes.
std::optional<GatewayAddress> address_of_origin(const std::string& origin) { return local_gateway(origin); }

// Polls up to 100 times with 50 ms between, about 5 seconds in all, because a process may need a
// moment to end. False means it was still running at the last look.
bool gone(pid_t pid) {
    for (int waited = 0; waited < 100; ++waited) {
        if (!running_process(pid)) return true;
        std::this_thread::sleep_for(milliseconds(50));
    }
    return false;
}

class LocalServicesTest : public ::testing::Test {
protected:
    // With path_variable empty, program_dir alone decides whether a server can be found. An empty
    // configured means there is no address to try first.
    LocalServices::Options options(const fs::path& program_dir, std::optional<GatewayAddress> configured) const {
        LocalServices::Options result{
            .configured = std::move(configured),
            .paths = {home_.path() / "data/kov", home_.path() / "state/kov"},
            .program_dir = program_dir,
            .path_variable = "",
        };
        result.start_timeout = milliseconds(15000);
        return result;
    }

    // A missing file reads as empty text, which parse refuses, so a missing record and a broken
    // one both give nullopt.
    std::optional<ProcessId> recorded_server() const {
        std::ifstream record(home_.path() / "state/kov/started-server");
        std::string text((std::istreambuf_iterator<char>(record)), std::istreambuf_iterator<char>());
        return ProcessId::parse(text);
    }

    // Destroyed after the test body's locals, so a window declared there has ended before its
    // folders are removed.
    TempFolder home_;
};

TEST_F(LocalServicesTest, WithAnotherProgramOnTheConfiguredPortItStartsItsOwnServerOnAFreePort) {
    // Declared outside the window's block so that the configured port stays taken for the window's
    // whole life.
    SilentListener other;
    std::optional<ProcessId> server;
    std::string origin;
    {
        LocalServices window(options(kServer.parent_path(), GatewayAddress{"127.0.0.1", other.port()}));
        ASSERT_EQ(window.status().kind, ServicesStatus::Kind::started) << window.status().message;
        origin = window.status().service_origin;
        const auto address = address_of_origin(origin);
        ASSERT_TRUE(address.has_value()) << origin;
        EXPECT_NE(address->port, other.port());
        EXPECT_TRUE(kov_server_answers(*address, milliseconds(1000)));
        EXPECT_TRUE(fs::exists(home_.path() / "data/kov")) << "the data folder given to the server";
        // Read before the block ends, since the record is gone once the window is.
        server = recorded_server();
        ASSERT_TRUE(server.has_value());
    }
    EXPECT_FALSE(running_process(server->pid).has_value()) << "the window's server ends with it";
    EXPECT_FALSE(kov_server_answers(*address_of_origin(origin), milliseconds(500)));
    EXPECT_FALSE(fs::exists(home_.path() / "state/kov/started-server"));

    // This window shares the home of the first, so it also shows that the data folder left behind
    // can be opened again.
    LocalServices again(options(kServer.parent_path(), std::nullopt));
    EXPECT_EQ(again.status().kind, ServicesStatus::Kind::started) << "a new window starts a new server";
}

TEST_F(LocalServicesTest, AKovServerAtTheConfiguredAddressIsUsedAndLeftRunning) {
    const auto log = home_.path() / "own.log";
    // Port 0 leaves the choice to the system; the wait below returns the port the server took.
    const auto own =
        spawn_tied(kServer, {"--listen", "127.0.0.1:0", "--data-dir", (home_.path() / "own").string()}, log);
    const auto ready = wait_until_listening(own, "127.0.0.1", log, milliseconds(15000));
    ASSERT_EQ(ready.kind, Readiness::Kind::listening);
    const GatewayAddress address{"127.0.0.1", ready.port};
    {
        // The program folder holds no server, so the status can be running only if the window uses
        // the one already at the address.
        LocalServices window(options(home_.path() / "no-server-here", address));
        EXPECT_EQ(window.status().kind, ServicesStatus::Kind::running);
        EXPECT_EQ(window.status().service_origin, "http://127.0.0.1:" + std::to_string(ready.port));
    }
    EXPECT_TRUE(kov_server_answers(address, milliseconds(1000)));
    // The window did not start this server, so the test has to stop it before the home folder is
    // removed.
    stop_process(own, milliseconds(5000));
    EXPECT_FALSE(running_process(own.pid).has_value());
}

// The window's process may go without its destructors running (a crash,
// SIGKILL): its server is tied to the thread that started it, and ends too.
TEST_F(LocalServicesTest, TheServerEndsWhenTheThreadThatStartedItEnds) {
    std::optional<ProcessId> server;
    std::thread([&] {
        auto* window = new LocalServices(options(kServer.parent_path(), std::nullopt));
        // The record is read on the starting thread, while the server is still tied to a living
        // thread. The join orders this write before the read below, so no lock is needed.
        if (window->status().kind == ServicesStatus::Kind::started) server = recorded_server();
        // Leaked on purpose, as a killed process leaves it: only the thread's end can stop the server.
        (void)window;
    }).join();
    ASSERT_TRUE(server.has_value());
    EXPECT_TRUE(gone(server->pid)) << "kov-server " << server->pid << " outlived the thread that started it";
}

// The server of an earlier window may still be finishing on the data folder
// when the next window starts: it is stopped first, unless a window that
// still runs holds it (its parent), which is then not this window's to stop.
TEST_F(LocalServicesTest, AnEarlierWindowsServerIsStoppedFirstUnlessARunningWindowHoldsIt) {
    // The record is written by hand before any window has run in this home, so its folder must be
    // made first.
    fs::create_directories(home_.path() / "state/kov");
    const auto record = home_.path() / "state/kov/started-server";

    const auto log = home_.path() / "earlier.log";
    const auto earlier =
        spawn_tied(kServer, {"--listen", "127.0.0.1:0", "--data-dir", (home_.path() / "earlier").string()}, log);
    ASSERT_EQ(wait_until_listening(earlier, "127.0.0.1", log, milliseconds(15000)).kind, Readiness::Kind::listening);
    // Plays the record of an earlier window. The server's parent is this test and not a
    // kov-desktop, so the next window may stop it. It uses a data folder of its own, so the record
    // is what links it to that window.
    std::ofstream(record) << earlier.format() << '\n';
    {
        LocalServices window(options(kServer.parent_path(), std::nullopt));
        EXPECT_EQ(window.status().kind, ServicesStatus::Kind::started) << window.status().message;
        // Checked while the new window lives, which shows that its start did the stopping and not
        // its end.
        EXPECT_FALSE(running_process(earlier.pid).has_value()) << "the earlier server was stopped first";
    }

    // A stand-in for a running window: a program named kov-desktop whose child is the server.
    const auto window_program = home_.path() / "bin/kov-desktop";
    fs::create_directories(window_program.parent_path());
    // The script runs the server in the background, writes its pid to the file and waits. Without
    // the wait the shell would exit and the server would lose the parent that marks it as held.
    std::ofstream(window_program)
        << "#!/bin/sh\n\"$1\" --listen 127.0.0.1:0 --data-dir \"$2\" &\necho $! > \"$3\"\nwait\n";
    fs::permissions(window_program, fs::perms::owner_all);
    const auto held_log = home_.path() / "held.log";
    const auto child_file = home_.path() / "held.pid";
    const auto holder =
        spawn_tied(window_program, {kServer.string(), (home_.path() / "held").string(), child_file.string()}, held_log);
    std::optional<ProcessId> held;
    // The file may be absent or still empty at first, so it is read again for up to about 5
    // seconds. running_process then adds the start time that the record needs to the bare pid.
    for (int waited = 0; waited < 100 && !held; ++waited) {
        std::this_thread::sleep_for(milliseconds(50));
        std::ifstream in(child_file);
        pid_t pid = 0;
        if (in >> pid) held = running_process(pid);
    }
    ASSERT_TRUE(held.has_value());
    ASSERT_EQ(wait_until_listening(*held, "127.0.0.1", held_log, milliseconds(15000)).kind, Readiness::Kind::listening);
    std::ofstream(record, std::ios::trunc) << held->format() << '\n';
    {
        LocalServices window(options(kServer.parent_path(), std::nullopt));
        EXPECT_EQ(window.status().kind, ServicesStatus::Kind::started) << window.status().message;
        EXPECT_TRUE(running_process(held->pid).has_value()) << "a running window's server is left to it";
    }
    // The server goes first; its end also lets the script's wait return, so the script can finish
    // by itself.
    stop_process(*held, milliseconds(5000));
    stop_process(holder, milliseconds(5000));
}

TEST_F(LocalServicesTest, AServerThatCannotStartIsReportedWithItsOwnWords) {
    // A plain file takes the data folder's path, so the server cannot make its folder there and
    // exits.
    fs::create_directories(home_.path() / "data");
    std::ofstream(home_.path() / "data/kov") << "a file where the data folder should be";
    LocalServices window(options(kServer.parent_path(), std::nullopt));
    EXPECT_EQ(window.status().kind, ServicesStatus::Kind::failed);
    // The Russian words are the window's own, saying that kov-server exited during start-up. The
    // search for "kov-server:" below, with its colon, looks for the line the server itself
    // printed.
    EXPECT_NE(window.status().message.find("kov-server завершился при запуске"), std::string::npos)
        << window.status().message;
    EXPECT_NE(window.status().message.find("kov-server:"), std::string::npos) << "the server's reason is shown";
    EXPECT_FALSE(fs::exists(home_.path() / "state/kov/started-server"));
}

// Neither the program folder nor the empty path offers a server. The message has to name both the
// program and PATH, so that the user can tell what was looked for and where.
TEST_F(LocalServicesTest, NoServerToStartIsReported) {
    LocalServices window(options(home_.path() / "empty", std::nullopt));
    EXPECT_EQ(window.status().kind, ServicesStatus::Kind::failed);
    EXPECT_NE(window.status().message.find("kov-server"), std::string::npos);
    EXPECT_NE(window.status().message.find("PATH"), std::string::npos);
}

}  // namespace
}  // namespace kov::shell::services
