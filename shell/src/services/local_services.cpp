#include "services/local_services.hpp"

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace kov::shell::services {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kLogTailBytes = 600;
// The loopback host a started server listens on; its port is the one the system picks.
constexpr const char* kLoopback = "127.0.0.1";
// "PID START_TIME" of the server a window started, while it runs.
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
    return now && now->start_time == recorded.start_time && process_name(recorded.pid) == "kov-server";
}

// Whether a window that runs now started the server (it is still its child):
// that window's server is not ours to stop. A server whose window has gone has
// been handed to another parent.
bool held_by_a_window(const ProcessId& server) {
    const auto parent = parent_of(server.pid);
    return parent && process_name(*parent).starts_with("kov-desktop");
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
    if (options_.configured && kov_server_answers(*options_.configured, std::chrono::milliseconds(1000))) {
        status_ = {ServicesStatus::Kind::running, {}, origin_of(*options_.configured)};
        return;
    }
    status_ = start_server();
}

LocalServices::~LocalServices() {
    if (!started_) return;
    stop_process(*started_, options_.stop_grace);
    std::error_code error;
    fs::remove(options_.paths.state_dir / kStartedServer, error);
}

ServicesStatus LocalServices::start_server() {
    if (options_.on_starting) options_.on_starting();
    std::error_code error;
    fs::create_directories(options_.paths.state_dir, error);
    if (error) {
        return {ServicesStatus::Kind::failed,
                "Не удалось создать папку " + options_.paths.state_dir.string() + ": " + error.message(),
                {}};
    }
    const auto server = find_server(options_.program_dir, options_.path_variable);
    if (!server) {
        return {ServicesStatus::Kind::failed,
                "Не найдена программа kov-server: её нет ни рядом с kov-desktop, ни в PATH.",
                {}};
    }
    // The server of an earlier window may still be finishing its work on the
    // same data folder, which it keeps to itself until it ends.
    const auto record = options_.paths.state_dir / kStartedServer;
    if (const auto earlier = read_started_server(record);
        earlier && is_started_server(*earlier) && !held_by_a_window(*earlier)) {
        stop_process(*earlier, options_.stop_grace);
    }
    const auto log = options_.paths.state_dir / kServerLog;
    fs::remove(log, error);
    ProcessId process;
    try {
        process = spawn_tied(
            *server, {"--listen", std::string(kLoopback) + ":0", "--data-dir", options_.paths.data_dir.string()}, log);
    } catch (const std::system_error& failure) {
        return {ServicesStatus::Kind::failed,
                "Не удалось запустить " + server->string() + ": " + failure.code().message(),
                {}};
    }
    const auto readiness = wait_until_listening(process, kLoopback, log, options_.start_timeout);
    switch (readiness.kind) {
        case Readiness::Kind::listening: {
            started_ = process;
            std::ofstream(record, std::ios::trunc) << process.format() << '\n';
            return {ServicesStatus::Kind::started, {}, origin_of({kLoopback, readiness.port})};
        }
        case Readiness::Kind::exited:
            return {
                ServicesStatus::Kind::failed,
                with_log("kov-server завершился при запуске (код " + std::to_string(readiness.exit_status) + ").", log),
                {}};
        case Readiness::Kind::timed_out:
            stop_process(process, options_.stop_grace);
            return {ServicesStatus::Kind::failed,
                    with_log("kov-server не начал отвечать за " +
                                 std::to_string(options_.start_timeout.count() / 1000) + " с.",
                             log),
                    {}};
    }
    return {ServicesStatus::Kind::failed, {}, {}};
}

}  // namespace kov::shell::services
