#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/gateway_probe.hpp"

namespace kov::shell::services {

// Where kov-server is: the executable beside the running program, else the
// first executable of that name on the PATH value; nothing when neither exists.
std::optional<std::filesystem::path> find_server(const std::filesystem::path& program_dir,
                                                 std::string_view path_variable);

// One process, told apart from a later one that reuses its id by its start time.
struct ProcessId {
    pid_t pid = 0;
    std::uint64_t start_time = 0;  // clock ticks after boot, from /proc/PID/stat

    // "PID START_TIME", the form kept in a file; parse gives nothing for other text.
    std::string format() const;
    static std::optional<ProcessId> parse(std::string_view text);
};

// The process now running under the id, when it runs (a zombie does not).
std::optional<ProcessId> running_process(pid_t pid);

// Starts the program in a session of its own (so a closing terminal does not
// end it) with standard output and error appended to the log file. Throws
// std::system_error when it cannot be started.
ProcessId spawn_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& log_file);

// How waiting for a started gateway ended.
struct Readiness {
    enum class Kind { listening, exited, timed_out } kind;
    int exit_status = 0;  // for exited: the exit code, or 128 + the signal that ended it
};

// Waits until the gateway answers, the process ends, or the timeout passes.
Readiness wait_until_listening(const ProcessId& process, const GatewayAddress& address,
                               std::chrono::milliseconds timeout);

// Ends the process if it still runs: SIGTERM, then SIGKILL after the grace
// period. Returns once it is gone (reaped, when it is our child).
void stop_process(const ProcessId& process, std::chrono::milliseconds grace);

// The last lines of a text file (at most max_bytes of it); empty when unreadable.
std::string tail_of_file(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace kov::shell::services
