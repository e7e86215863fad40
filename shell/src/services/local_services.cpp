/*
 * Shares one gateway among a user's windows through two flock files and a record file in the state
 * folder. A window holds the windows lock shared for its lifetime and, under the exclusive start
 * lock, probes the address and spawns a server if nothing answers. The id of a server that came up
 * goes into the record. On destruction the start lock also covers the test for being the last
 * window, which reads the record back and stops that process if it is still the same one.
 */
#include "services/local_services.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace kov::shell::services {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLogTailBytes = 600;

// Each open window holds this file shared; the last one out can take it exclusive.
constexpr const char* kWindowsLock = "windows.lock";
// Held exclusive while a window checks, starts or stops the gateway, so two windows never race.
constexpr const char* kStartLock = "start.lock";
// "PID START_TIME" of the gateway a window started; absent when no window started the running one.
constexpr const char* kStartedServer = "started-server";
constexpr const char* kServerLog = "kov-server.log";

// An unset, empty or relative value is ignored in favour of HOME, which must be absolute too. With
// XDG_STATE_HOME=state and HOME=/home/u the result is /home/u/.local/state.
std::optional<fs::path> xdg_folder(const char* variable, const fs::path& fallback_under_home) {
    if (const char* value = std::getenv(variable); value != nullptr && *value == '/') return fs::path(value);
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return std::nullopt;
    return fs::path(home) / fallback_under_home;
}

// Close-on-exec matters because flock belongs to the open file: a server that inherited the
// descriptor would keep the lock held after its window crashed.
int open_lock(const fs::path& file) { return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600); }

bool lock(int fd, int operation) {
    while (::flock(fd, operation) != 0) {
        // A signal can interrupt a blocking flock, so only that case is retried.
        if (errno != EINTR) return false;
    }
    return true;
}

std::optional<ProcessId> read_started_server(const fs::path& file) {
    std::ifstream in(file);
    // A missing file reads as empty text, which parse turns into nothing.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ProcessId::parse(text);
}

// Whether the recorded process is still the kov-server a window started. Its
// name, not its executable's path, is compared: an upgrade that replaced the
// executable leaves the running server the same.
bool is_started_server(const ProcessId& recorded) {
    const auto now = running_process(recorded.pid);
    // The kernel may give an old PID to a new process. A record "4242 9000" does not match a
    // process 4242 that started at tick 12000.
    if (!now || now->start_time != recorded.start_time) return false;
    std::ifstream name_file("/proc/" + std::to_string(recorded.pid) + "/comm");
    std::string name;
    std::getline(name_file, name);
    // Linux cuts comm to 15 characters; this name has 10, so the full comparison works.
    return name == "kov-server";
}

std::string with_log(std::string message, const fs::path& log) {
    const auto tail = tail_of_file(log, kLogTailBytes);
    return tail.empty() ? message : message + "\n\n" + tail;
}

}  // namespace

std::optional<ServicePaths> ServicePaths::from_environment() {
    auto data = xdg_folder("XDG_DATA_HOME", ".local/share");
    auto state = xdg_folder("XDG_STATE_HOME", ".local/state");
    if (!data || !state) return std::nullopt;
    return ServicePaths{*data / "kov", *state / "kov"};
}

LocalServices::LocalServices(Options options) : options_(std::move(options)) {
    std::error_code error;
    fs::create_directories(options_.paths.state_dir, error);
    fs::create_directories(options_.paths.data_dir, error);
    windows_lock_ = open_lock(options_.paths.state_dir / kWindowsLock);
    start_lock_ = open_lock(options_.paths.state_dir / kStartLock);
    if (windows_lock_ < 0 || start_lock_ < 0) {
        status_ = {ServicesStatus::Kind::failed, "Не удалось открыть папку " + options_.paths.state_dir.string() +
                                                     ": " + std::system_category().message(errno)};
        return;
    }
    // Join the open windows first: a window that is closing now then knows it is not the last.
    lock(windows_lock_, LOCK_SH);
    // Waits while another window checks, starts or stops. The probe in start() then sees the
    // outcome, so a gateway that window brought up is used instead of spawning a second.
    lock(start_lock_, LOCK_EX);
    status_ = start();
    lock(start_lock_, LOCK_UN);
}

LocalServices::~LocalServices() {
    // With either descriptor missing the constructor never joined the windows, so there is no hold
    // to give up.
    if (windows_lock_ >= 0 && start_lock_ >= 0) stop_if_last();
    if (windows_lock_ >= 0) ::close(windows_lock_);
    if (start_lock_ >= 0) ::close(start_lock_);
}

ServicesStatus LocalServices::start() {
    if (gateway_answers(options_.address, std::chrono::milliseconds(1000))) return {ServicesStatus::Kind::running, {}};
    return start_server();
}

ServicesStatus LocalServices::start_server() {
    if (options_.on_starting) options_.on_starting();
    const auto server = find_server(options_.program_dir, options_.path_variable);
    if (!server) {
        return {ServicesStatus::Kind::failed,
                "Не найдена программа kov-server: её нет ни рядом с kov-desktop, ни в PATH."};
    }
    const auto log = options_.paths.state_dir / kServerLog;
    std::error_code error;
    // The server's output is appended to the log, so the old file goes first; otherwise a failure
    // message could quote an earlier run.
    fs::remove(log, error);
    ProcessId process;
    try {
        process = spawn_detached(
            *server, {"--listen", options_.address.listen_argument(), "--data-dir", options_.paths.data_dir.string()},
            log);
    } catch (const std::system_error& failure) {
        return {ServicesStatus::Kind::failed,
                "Не удалось запустить " + server->string() + ": " + failure.code().message()};
    }
    const auto readiness = wait_until_listening(process, options_.address, options_.start_timeout);
    switch (readiness.kind) {
        case Readiness::Kind::listening: {
            // Written only once the gateway answers, as a line like "4242 9000". A gateway found
            // already running does not get here, so it is not recorded.
            std::ofstream(options_.paths.state_dir / kStartedServer, std::ios::trunc) << process.format() << '\n';
            return {ServicesStatus::Kind::started, {}};
        }
        case Readiness::Kind::exited:
            return {ServicesStatus::Kind::failed,
                    with_log("kov-server завершился при запуске (код " + std::to_string(readiness.exit_status) + ").",
                             log)};
        case Readiness::Kind::timed_out:
            // This server has no record, so no later window could stop it; it must end here.
            stop_process(process, options_.stop_grace);
            return {ServicesStatus::Kind::failed,
                    with_log("kov-server не начал отвечать на " + options_.address.listen_argument() + " за " +
                                 std::to_string(options_.start_timeout.count() / 1000) + " с.",
                             log)};
    }
    return {ServicesStatus::Kind::failed, {}};
}

// The constructor joins the windows before asking for the start lock, and this takes the start
// lock before testing the windows. A window opening meanwhile either already holds its share,
// which keeps the server running, or waits for the start lock and probes after the stop. Trying
// without blocking avoids a deadlock with a window that holds its share and waits for the start
// lock.
void LocalServices::stop_if_last() {
    lock(start_lock_, LOCK_EX);
    lock(windows_lock_, LOCK_UN);
    if (::flock(windows_lock_, LOCK_EX | LOCK_NB) == 0) {
        const auto record = options_.paths.state_dir / kStartedServer;
        if (const auto started = read_started_server(record); started && is_started_server(*started)) {
            stop_process(*started, options_.stop_grace);
        }
        std::error_code error;
        fs::remove(record, error);
        lock(windows_lock_, LOCK_UN);
    }
    lock(start_lock_, LOCK_UN);
}

}  // namespace kov::shell::services
