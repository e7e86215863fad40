// kov-server in a child process on a free loopback port, for the load
// benchmarks; stopped with SIGTERM when the object goes. KOV_BENCH_SERVER
// names another kov-server executable to run (to compare two builds).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace kov::bench {

class ServerChild {
public:
    // Starts the server on `data`, with further arguments and NAME=VALUE
    // environment entries, and waits (at most a minute) for its "listening"
    // line; throws when it does not come.
    explicit ServerChild(const std::filesystem::path& data, const std::vector<std::string>& extra_args = {},
                         const std::vector<std::string>& extra_env = {});
    ~ServerChild();
    ServerChild(const ServerChild&) = delete;
    ServerChild& operator=(const ServerChild&) = delete;

    pid_t pid() const { return pid_; }
    std::uint16_t port() const { return port_; }

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};

}  // namespace kov::bench
