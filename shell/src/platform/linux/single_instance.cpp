// The single instance on Linux: a lock file and a Unix socket in the user's
// runtime folder. The first start holds the lock and listens; a later start
// that finds the lock taken connects, asks the window to show itself and waits
// for the answer.
#include "platform/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <thread>

namespace kov::shell::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kShow = "show\n";
constexpr std::string_view kShown = "shown\n";
// How long a later start waits for the running window (which may be starting itself) to answer.
constexpr auto kAnswerWait = std::chrono::seconds(5);

// ${XDG_RUNTIME_DIR}/IDENTIFIER, or ${XDG_STATE_HOME:-~/.local/state}/IDENTIFIER without one.
std::optional<fs::path> instance_folder(const std::string& identifier) {
    // An empty or relative value is passed over: a relative one would depend on the working
    // directory, so starts from two directories would lock different files.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && *runtime == '/') {
        return fs::path(runtime) / identifier;
    }
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return fs::path(state) / identifier;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return std::nullopt;
    return fs::path(home) / ".local/state" / identifier;
}

// Gives nothing when the path and its closing zero byte don't fit in sun_path, 108 bytes on Linux:
// 107 characters pass, 108 are refused.
std::optional<sockaddr_un> socket_address(const fs::path& file) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const auto& text = file.native();
    if (text.size() >= sizeof address.sun_path) return std::nullopt;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    return address;
}

// The time left is worked out anew in each round, so a signal that interrupts poll doesn't
// lengthen the wait. Past the deadline it still polls once with a zero timeout, so input that has
// already arrived counts.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, left > 0 ? static_cast<int>(left) : 0);
        if (ready > 0) return true;
        if (ready == 0 || errno != EINTR) return false;
    }
}

// Reads until the expected line (or anything else of its length) arrives, or the deadline.
bool receive(int fd, std::string_view expected, Clock::time_point deadline) {
    std::string received;
    char buffer[32];
    // A stream may split a message: "sho" and then "w\n" take two rounds. Bytes beyond the
    // expected length are left out of the comparison.
    while (received.size() < expected.size()) {
        if (!wait_for(fd, POLLIN, deadline)) return false;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got > 0) {
            received.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return false;
        }
    }
    return received.compare(0, expected.size(), expected) == 0;
}

// A send that takes only part of the text counts as a failure. MSG_NOSIGNAL turns a vanished peer
// into an error instead of a SIGPIPE.
bool send_text(int fd, std::string_view text) {
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Asks the window listening at the address to show itself; true once it said it did.
bool ask_to_show(const sockaddr_un& address) {
    const auto deadline = Clock::now() + kAnswerWait;
    // One deadline covers both the retries and the answer: a connection made after 3 s leaves 2 s
    // for the reply. Only a failed connect is retried; once connected, the first result is final.
    while (Clock::now() < deadline) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            const bool shown = send_text(fd, kShow) && receive(fd, kShown, deadline);
            ::close(fd);
            return shown;
        }
        ::close(fd);
        // The running window may hold the lock and not listen yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Once constructed, owns the lock, the listener and the socket file, and answers later starts one
// at a time. Destruction waits for a running on_show, so on_show must not wait for the thread that
// destroys the claim.
class SocketClaim final : public InstanceClaim {
public:
    SocketClaim(int lock, int listener, fs::path socket_file, std::function<void()> on_show)
        : lock_(lock), listener_(listener), socket_file_(std::move(socket_file)), on_show_(std::move(on_show)) {
        // If this or the start of the thread throws, the destructor doesn't run, so the lock and
        // the listener remain the caller's to close.
        if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category(), "pipe");
        thread_ = std::thread([this] { serve(); });
    }

    // The byte in the pipe wakes serve from a poll without a timeout. The join comes before the
    // closes, so the thread never uses a closed descriptor.
    ~SocketClaim() override {
        const char stop = 1;
        while (::write(wake_[1], &stop, 1) < 0 && errno == EINTR) {
        }
        thread_.join();
        ::close(wake_[0]);
        ::close(wake_[1]);
        ::close(listener_);
        // The socket file goes while the lock is still held. Once the lock is free, another start
        // may bind at this path, and a later removal would delete its socket.
        std::error_code error;
        fs::remove(socket_file_, error);
        ::close(lock_);
    }

    SocketClaim(const SocketClaim&) = delete;
    SocketClaim& operator=(const SocketClaim&) = delete;

private:
    void serve() {
        for (;;) {
            pollfd entries[] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(entries, 2, -1) < 0) {
                if (errno == EINTR) continue;
                return;
            }
            if (entries[1].revents != 0) return;
            const int peer = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (peer < 0) continue;
            // A peer that connects and stays silent holds up the others for at most a second. The
            // reply follows on_show, so the asker's wait includes its running time.
            if (receive(peer, kShow, Clock::now() + std::chrono::seconds(1))) {
                on_show_();
                send_text(peer, kShown);
            }
            ::close(peer);
        }
    }

    const int lock_;
    const int listener_;
    const fs::path socket_file_;
    const std::function<void()> on_show_;
    int wake_[2] = {-1, -1};
    std::thread thread_;
};

}  // namespace

// The flock decides who is first, not the presence of a file: the kernel drops it when its holder
// ends, however that happens, so the lock file can stay behind. Only the holder touches the socket
// file.
InstanceOutcome claim_instance(const std::string& identifier, std::function<void()> on_show) {
    const auto folder = instance_folder(identifier);
    if (!folder)
        return {InstanceOutcome::Kind::unclaimed, nullptr,
                "no folder for the instance lock (neither XDG_RUNTIME_DIR nor HOME)"};
    std::error_code error;
    fs::create_directories(*folder, error);
    ::chmod(folder->c_str(), 0700);
    const auto socket_file = *folder / "instance.sock";
    const auto address = socket_address(socket_file);
    if (!address)
        return {InstanceOutcome::Kind::unclaimed, nullptr,
                "the instance folder's path is too long: " + folder->string()};

    // O_CLOEXEC keeps programs this process starts from inheriting the descriptor, which would
    // hold the lock after the window has gone.
    const int lock = ::open((*folder / "instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0)
        return {InstanceOutcome::Kind::unclaimed, nullptr,
                "cannot open the instance lock: " + std::string(std::strerror(errno))};
    int locked = 0;
    while ((locked = ::flock(lock, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked != 0) {
        // Saved at once, since close may change errno. EWOULDBLOCK alone means that another start
        // holds the lock.
        const int lock_error = errno;
        ::close(lock);
        if (lock_error != EWOULDBLOCK) {
            return {InstanceOutcome::Kind::unclaimed, nullptr,
                    "cannot take the instance lock: " + std::string(std::strerror(lock_error))};
        }
        if (ask_to_show(*address)) return {InstanceOutcome::Kind::shown_other, nullptr, {}};
        return {InstanceOutcome::Kind::other_silent, nullptr, "Kov is running but its window did not answer"};
    }

    // The lock is ours: a socket left by a window that ended abnormally goes.
    fs::remove(socket_file, error);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0 ||
        ::listen(listener, 8) != 0) {
        const std::string reason = std::strerror(errno);
        if (listener >= 0) ::close(listener);
        ::close(lock);
        return {InstanceOutcome::Kind::unclaimed, nullptr, "cannot listen for later starts: " + reason};
    }
    try {
        return {InstanceOutcome::Kind::first,
                std::make_unique<SocketClaim>(lock, listener, socket_file, std::move(on_show)),
                {}};
    } catch (const std::system_error& failure) {
        ::close(listener);
        ::close(lock);
        return {InstanceOutcome::Kind::unclaimed, nullptr, failure.what()};
    }
}

}  // namespace kov::shell::platform
