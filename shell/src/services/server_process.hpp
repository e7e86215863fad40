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

// The command name of a running process (at most 15 characters), empty when none runs under the id.
std::string process_name(pid_t pid);

// The id of a process's parent, or nothing when none runs under the id.
std::optional<pid_t> parent_of(pid_t pid);

// Starts the program in a session of its own (so a closing terminal does not
// end it) with standard output and error appended to the log file, tied to
// the calling thread: when that thread ends, or the whole process ends in any
// way (a crash, SIGKILL), the program gets SIGTERM. Call it from a thread that
// lives as long as the program should. Throws std::system_error when it cannot
// be started.
ProcessId spawn_tied(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                     const std::filesystem::path& log_file);

// The port of kov-server's "kov-server listening on http://HOST:PORT" line in
// what it has written so far; nothing before that line.
std::optional<std::uint16_t> listening_port(std::string_view server_output);

// How waiting for a started gateway ended.
struct Readiness {
    enum class Kind { listening, exited, timed_out } kind;
    int exit_status = 0;     // for exited: the exit code, or 128 + the signal that ended it
    std::uint16_t port = 0;  // for listening: where it listens
};

// Waits until the server, writing its output to the log file, says where it
// listens and answers its health check there, until it ends, or until the
// timeout passes.
Readiness wait_until_listening(const ProcessId& process, const std::string& host, const std::filesystem::path& log_file,
                               std::chrono::milliseconds timeout);

// Ends the process if it still runs: SIGTERM, then SIGKILL after the grace
// period. Returns once it is gone (reaped, when it is our child).
void stop_process(const ProcessId& process, std::chrono::milliseconds grace);

// The last lines of a text file (at most max_bytes of it); empty when unreadable.
std::string tail_of_file(const std::filesystem::path& file, std::size_t max_bytes);

}  // namespace kov::shell::services
