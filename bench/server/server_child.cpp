/*
 * Runs a kov-server executable as a child process and learns its port from what it prints. The
 * child listens on port 0, so the system picks a free port, and the constructor reads the child's
 * standard output through a pipe until the first line is complete. The destructor asks the child
 * to stop and waits until it has ended.
 */
#include "server_child.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <vector>

namespace kov::bench {

ServerChild::ServerChild(const std::filesystem::path& data, const std::vector<std::string>& extra_args,
                         const std::vector<std::string>& extra_env) {
    // KOV_BENCH_SERVER names another build of kov-server to measure (a before/after comparison).
    const char* chosen = std::getenv("KOV_BENCH_SERVER");
    const std::string binary = chosen != nullptr && *chosen != '\0' ? chosen : KOV_SERVER_BINARY;
    std::vector<std::string> args{binary, "--listen", "127.0.0.1:0", "--data-dir", data.string()};
    args.insert(args.end(), extra_args.begin(), extra_args.end());
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) env.emplace_back(*entry);
    env.insert(env.end(), extra_env.begin(), extra_env.end());
    // These arrays point into the strings of `args` and `env`, which must stay unchanged until
    // execve. Each ends with the null pointer that execve requires.
    std::vector<char*> argv, envp;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    int out[2];
    if (::pipe(out) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork failed");
    if (pid_ == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(out[1], 1);
        ::dup2(null, 2);
        ::execve(binary.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    ::close(out[1]);
    std::string text;
    while (text.find('\n') == std::string::npos) {
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, 60000) <= 0) break;
        char buffer[256];
        ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // Zero means the output was closed before a full line came, as when execve fails and the
        // child exits with 127.
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::string marker = "listening on http://127.0.0.1:";
    auto at = text.find(marker);
    if (at == std::string::npos) {
        ::kill(pid_, SIGTERM);
        ::waitpid(pid_, nullptr, 0);
        throw std::runtime_error("kov-server did not start");
    }
    // stoi stops at the first character that is not a digit, so "40123" followed by a newline
    // gives 40123.
    port_ = static_cast<std::uint16_t>(std::stoi(text.substr(at + marker.size())));
}

ServerChild::~ServerChild() {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace kov::bench
