/*
 * Runs kov-server as a child process for tests, either to its end with both output streams
 * captured or in the background until it is stopped. Both ways go through spawn, which forks with
 * the given descriptors as standard output and error, and read_until, which collects a pipe until
 * a condition, a time limit or end of file. A background server counts as started once its
 * listening line has arrived, and its port is parsed from that line. From then on pid_ marks
 * ownership: above 0 the child must still be ended and reaped, -1 means that is done.
 */
#include "support/server_process.hpp"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace kov::test {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "kov-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string read_text_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

namespace {

pid_t spawn(const std::vector<std::string>& args, int out_fd, int err_fd, const std::vector<std::string>& env = {},
            ServerLaunch launch = {}) {
    // This process's environment with `env`'s NAME=VALUE entries added.
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    entries.insert(entries.end(), env.begin(), env.end());
    std::vector<char*> environment;
    // Pointers are taken after the last insertion, since a growing vector moves its strings and
    // would leave earlier pointers dangling.
    for (auto& entry : entries) environment.push_back(entry.data());
    environment.push_back(nullptr);
    pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        ::dup2(out_fd, 1);
        ::dup2(err_fd, 2);
        if (launch.descriptor_limit > 0) {
            rlimit limit{static_cast<rlim_t>(launch.descriptor_limit), static_cast<rlim_t>(launch.descriptor_limit)};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
        }
        // Groups go first and the user last: after setuid the process no longer has the right to
        // change its groups. The user's number serves as the group's too.
        if (launch.user > 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(launch.user) != 0 || ::setuid(launch.user) != 0))
            ::_exit(126);
        std::vector<char*> argv;
        std::string binary = KOV_SERVER_BINARY;
        argv.push_back(binary.data());
        std::vector<std::string> copy = args;
        for (auto& arg : copy) argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execve(binary.c_str(), argv.data(), environment.data());
        ::_exit(127);
    }
    return pid;
}

// Reads what is available on `fd` until `done` says stop or the time is up.
template <class Done>
std::string read_until(int fd, std::chrono::milliseconds limit, Done done) {
    std::string text;
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done(text)) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
        char buffer[4096];
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        // 0 is end of file: all write ends are closed, which is why callers close their own copy
        // after spawn.
        if (n <= 0) break;
        text.append(buffer, static_cast<size_t>(n));
    }
    return text;
}

}  // namespace

ProcessResult run_server_binary(const std::vector<std::string>& args) {
    int out[2], err[2];
    if (::pipe(out) != 0 || ::pipe(err) != 0) throw std::runtime_error("pipe failed");
    pid_t pid = spawn(args, out[1], err[1]);
    ::close(out[1]);
    ::close(err[1]);
    auto never = [](const std::string&) { return false; };
    std::string out_text = read_until(out[0], std::chrono::seconds(20), never);
    std::string err_text = read_until(err[0], std::chrono::seconds(2), never);
    ::close(out[0]);
    ::close(err[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out_text, err_text};
}

ServerProcess::ServerProcess(std::filesystem::path data_dir, std::vector<std::string> extra_args,
                             const std::vector<std::string>& extra_env, ServerLaunch launch) {
    std::vector<std::string> args{"--listen", "127.0.0.1:0", "--data-dir", data_dir.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    // A data folder x/data logs to x/data.log; O_APPEND keeps the lines of an earlier server on
    // the same folder.
    int log = ::open((data_dir.parent_path() / (data_dir.filename().string() + ".log")).c_str(),
                     O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    pid_ = spawn(args, out[1], log >= 0 ? log : 2, extra_env, launch);
    ::close(out[1]);
    if (log >= 0) ::close(log);
    const std::string marker = "kov-server listening on http://127.0.0.1:";
    // Waiting for the newline as well keeps a port cut off in mid-number from being parsed.
    std::string text = read_until(out[0], std::chrono::seconds(20), [&](const std::string& seen) {
        size_t at = seen.find(marker);
        return at != std::string::npos && seen.find('\n', at) != std::string::npos;
    });
    ::close(out[0]);
    size_t at = text.find(marker);
    if (at == std::string::npos) {
        // The destructor does not run when a constructor throws, so the child is ended and reaped
        // here.
        kill_hard();
        throw std::runtime_error("kov-server did not start: " + text);
    }
    port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + marker.size())));
}

ServerProcess::~ServerProcess() {
    if (pid_ > 0) stop();
}

void ServerProcess::kill_hard() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Later calls return early, so no signal goes to a reaped pid that the system may have given
    // to another process.
    pid_ = -1;
}

int ServerProcess::stop() {
    if (pid_ <= 0) return -1;
    ::kill(pid_, SIGTERM);
    int status = 0;
    // 100 polls 50 ms apart give about 5 s for a clean end; after that SIGKILL follows and the
    // result is -1, as for a death by signal.
    for (int i = 0; i < 100; ++i) {
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        ::usleep(50 * 1000);
    }
    kill_hard();
    return -1;
}

}  // namespace kov::test
