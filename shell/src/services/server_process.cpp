/*
 * Finds, starts, watches and stops a server process. spawn_tied forks the program and returns its
 * id with its start time; wait_until_listening then polls the log for the listening line and tries
 * the health check at that port. stop_process ends the process by signals. Before it sends one,
 * the start time is read again from /proc, so an id the system has since given to another process
 * is left alone. Both wait loops reap a child that has ended.
 */
#include "services/server_process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <fstream>
#include <regex>
#include <system_error>
#include <thread>

extern char** environ;

namespace kov::shell::services {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
constexpr auto kPollInterval = std::chrono::milliseconds(50);
constexpr std::string_view kServerName = "kov-server";

// access() also grants X_OK on a folder that may be entered, hence the regular-file test. The
// error_code overload gives false instead of an exception for a path that cannot be looked at.
bool is_executable_file(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Reaps the process if it is our child and has ended; true when it has.
bool reap_if_ended(pid_t pid, int* exit_status) {
    int status = 0;
    // waitpid gives 0 while the child runs and -1 for a process that is not our child; both count
    // as not ended here.
    if (::waitpid(pid, &status, WNOHANG) != pid) return false;
    // An exit with code 3 gives 3; an end by SIGKILL, signal 9, gives 128 + 9 = 137.
    if (exit_status != nullptr) *exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Reaps first, so that an ended child leaves the process table; its exit status is dropped here. A
// process that is not our child is judged by /proc alone, and one with another start time counts
// as gone.
bool still_runs(const ProcessId& process) {
    reap_if_ended(process.pid, nullptr);
    const auto now = running_process(process.pid);
    return now && now->start_time == process.start_time;
}

}  // namespace

std::optional<fs::path> find_server(const fs::path& program_dir, std::string_view path_variable) {
    if (auto beside = program_dir / kServerName; is_executable_file(beside)) return beside;
    while (!path_variable.empty()) {
        // The value "/usr/bin::/bin" gives "/usr/bin", an empty entry and "/bin". Without a colon
        // the entry is all that remains, and the emptied value then ends the loop.
        const auto colon = path_variable.find(':');
        const auto entry = path_variable.substr(0, colon);
        path_variable = colon == std::string_view::npos ? std::string_view() : path_variable.substr(colon + 1);
        // An empty entry means the working folder, which a menu launch does not choose: skip it.
        if (entry.empty()) continue;
        if (auto candidate = fs::path(entry) / kServerName; is_executable_file(candidate)) return candidate;
    }
    return std::nullopt;
}

std::string ProcessId::format() const { return std::to_string(pid) + " " + std::to_string(start_time); }

std::optional<ProcessId> ProcessId::parse(std::string_view text) {
    ProcessId id;
    const char* end = text.data() + text.size();
    auto [after_pid, pid_error] = std::from_chars(text.data(), end, id.pid);
    // Zero and negative ids are refused because kill() would take them as process groups.
    if (pid_error != std::errc() || id.pid <= 0 || after_pid == end || *after_pid != ' ') return std::nullopt;
    auto [after_time, time_error] = std::from_chars(after_pid + 1, end, id.start_time);
    if (time_error != std::errc()) return std::nullopt;
    // One closing newline is allowed: "4711 98765\n" is read, "4711 98765 x" is not.
    if (after_time != end && !(after_time + 1 == end && *after_time == '\n')) return std::nullopt;
    return id;
}

std::optional<ProcessId> running_process(pid_t pid) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    // The command name is in parentheses and may hold spaces: fields count from the last ')'.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) return std::nullopt;
    std::string_view rest(stat);
    rest.remove_prefix(name_end + 2);
    // Field 3 is the state; field 22 the start time.
    if (rest.empty() || rest.front() == 'Z' || rest.front() == 'X') return std::nullopt;
    // Each round drops one field: 19 rounds lead from field 3 to field 22.
    for (int field = 3; field < 22; ++field) {
        const auto space = rest.find(' ');
        if (space == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(space + 1);
    }
    ProcessId id{pid, 0};
    if (std::from_chars(rest.data(), rest.data() + rest.size(), id.start_time).ec != std::errc()) return std::nullopt;
    return id;
}

std::string process_name(pid_t pid) {
    std::ifstream name_file("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(name_file, name);
    return name;
}

std::optional<pid_t> parent_of(pid_t pid) {
    std::ifstream stat_file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(stat_file)), std::istreambuf_iterator<char>());
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos || name_end + 4 >= stat.size()) return std::nullopt;
    // After the name: the state, then the parent's id.
    std::string_view rest(stat);
    // In "4711 (my prog) S 4700" the first digit of 4700 is four places after the ')'.
    rest.remove_prefix(name_end + 4);
    pid_t parent = 0;
    if (std::from_chars(rest.data(), rest.data() + rest.size(), parent).ec != std::errc()) return std::nullopt;
    return parent;
}

ProcessId spawn_tied(const fs::path& program, const std::vector<std::string>& arguments, const fs::path& log_file) {
    // Everything the child needs is made before the fork: between fork and
    // exec only async-signal-safe calls are allowed.
    std::vector<std::string> argv_strings{program.string()};
    argv_strings.insert(argv_strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& argument : argv_strings) argv.push_back(argument.data());
    argv.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at exec, while the copies dup2 makes of it below stay open
    // as the program's output.
    const int log = ::open(log_file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0) throw std::system_error(errno, std::generic_category(), "cannot open " + log_file.string());
    const pid_t parent = ::getpid();
    // exec keeps the signal mask: without clearing it, a SIGTERM blocked in the calling thread
    // would stay blocked in the program.
    sigset_t none;
    sigemptyset(&none);

    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have gone before the line above: then nobody ties us.
        if (::getppid() != parent) ::_exit(127);
        ::setsid();
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        const int input = ::open("/dev/null", O_RDONLY);
        if (input < 0 || ::dup2(input, STDIN_FILENO) < 0 || ::dup2(log, STDOUT_FILENO) < 0 ||
            ::dup2(log, STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execve(program.c_str(), argv.data(), environ);
        ::_exit(127);
    }
    // Saved at once, as close() may change errno.
    const int fork_error = errno;
    ::close(log);
    if (pid < 0) throw std::system_error(fork_error, std::generic_category(), "cannot start " + program.string());
    // A child that has already ended has no start time to read; waiting for it still reaps it by its id.
    auto id = running_process(pid);
    return id ? *id : ProcessId{pid, 0};
}

std::optional<std::uint16_t> listening_port(std::string_view server_output) {
    // The line must be complete: with the newline required, a port written only half so far, such
    // as 80 of 8080, is not taken. A host in brackets, as for IPv6, may hold colons.
    static const std::regex line(R"(kov-server listening on http://(?:\[[^\]]*\]|[^:/\s]+):(\d{1,5})\r?\n)");
    std::match_results<std::string_view::const_iterator> match;
    if (!std::regex_search(server_output.begin(), server_output.end(), match, line)) return std::nullopt;
    unsigned port = 0;
    const auto digits = match[1].str();
    std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // Five digits can reach 99999, so a value such as 70000 is refused before the cast would cut
    // it down.
    if (port == 0 || port > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(port);
}

Readiness wait_until_listening(const ProcessId& process, const std::string& host, const fs::path& log_file,
                               std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        int exit_status = 0;
        // Asked before the log is read, so a server that wrote its line and then ended counts as
        // exited.
        if (reap_if_ended(process.pid, &exit_status)) return {Readiness::Kind::exited, exit_status};
        std::ifstream log(log_file);
        const std::string output((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        if (const auto port = listening_port(output);
            port && kov_server_answers({host, *port}, std::chrono::milliseconds(500))) {
            return {Readiness::Kind::listening, 0, *port};
        }
        // Checked after the attempt, so a timeout of zero still gets one try.
        if (Clock::now() >= deadline) return {Readiness::Kind::timed_out};
        std::this_thread::sleep_for(kPollInterval);
    }
}

void stop_process(const ProcessId& process, std::chrono::milliseconds grace) {
    if (!still_runs(process)) return;
    ::kill(process.pid, SIGTERM);
    const auto deadline = Clock::now() + grace;
    while (still_runs(process)) {
        // SIGKILL cannot be caught, so the wait after it has no deadline.
        if (Clock::now() >= deadline) {
            ::kill(process.pid, SIGKILL);
            while (still_runs(process)) std::this_thread::sleep_for(kPollInterval);
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::string tail_of_file(const fs::path& file, std::size_t max_bytes) {
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    const auto size = static_cast<std::size_t>(in.tellg());
    // For the 11 bytes of "ab\ncdef\ngh\n" and a limit of 6, reading starts at byte 5 with
    // "ef\ngh\n", and "gh" is left.
    const auto start = size > max_bytes ? size - max_bytes : 0;
    in.seekg(static_cast<std::streamoff>(start));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Start at a whole line when the cut fell inside one.
    if (start > 0) {
        const auto newline = text.find('\n');
        text = newline == std::string::npos ? std::string() : text.substr(newline + 1);
    }
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

}  // namespace kov::shell::services
