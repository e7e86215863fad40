// Starts the real kov-server for HTTP-level tests: a temporary data folder,
// a free port (--listen 127.0.0.1:0, read back from the "listening" line).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kov::test {

// A temporary folder, removed with its contents.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The whole text of a file (empty when it cannot be read).
std::string read_text_file(const std::filesystem::path& path);

struct ProcessResult {
    int exit_code;
    std::string out;
    std::string err;
};
// Runs kov-server with the arguments to its end (at most 20 s).
ProcessResult run_server_binary(const std::vector<std::string>& args);

// How a server process is started beyond its arguments.
struct ServerLaunch {
    // Above 0: its limit of open files (soft and hard, as `ulimit -n` sets them).
    long descriptor_limit = 0;
    // Above 0: the user it runs as (when the tests run as root), so that file modes hold.
    uid_t user = 0;
};

class ServerProcess {
public:
    // Starts the server on `data_dir` with further arguments and environment
    // entries (NAME=VALUE).
    explicit ServerProcess(std::filesystem::path data_dir, std::vector<std::string> extra_args = {},
                           const std::vector<std::string>& extra_env = {}, ServerLaunch launch = {});
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::uint16_t port() const { return port_; }
    pid_t pid() const { return pid_; }
    std::string origin() const { return "http://127.0.0.1:" + std::to_string(port_); }
    // Ends the server with SIGKILL (no clean shutdown).
    void kill_hard();
    // Ends it with SIGTERM and returns its exit status.
    int stop();

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace kov::test
