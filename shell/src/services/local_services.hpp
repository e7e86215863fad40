#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "services/gateway_probe.hpp"
#include "services/server_process.hpp"

namespace kov::shell::services {

// The folders of one user's local services.
struct ServicePaths {
    std::filesystem::path data_dir;   // kov-server's data: ${XDG_DATA_HOME:-~/.local/share}/kov
    std::filesystem::path state_dir;  // the started server's id and its log: ${XDG_STATE_HOME:-~/.local/state}/kov

    // The folders from the environment; nothing when neither the XDG variables nor HOME say where.
    static std::optional<ServicePaths> from_environment();
};

// What a window found or did about its services.
struct ServicesStatus {
    enum class Kind { running, started, failed } kind;
    std::string message;         // for failed: what went wrong, for the person at the window
    std::string service_origin;  // for running and started: where the page calls the services
};

// A window's local services. A Kov server that answers at the configured
// address (a user service, one started by hand) is used as it is and never
// stopped. Otherwise the window starts kov-server on a free loopback port,
// tied to the thread that made this object: the server ends when this object
// does, and also when the window's process goes away in any other way.
class LocalServices {
public:
    struct Options {
        // Where the front end was built to find the services, when that is this machine.
        std::optional<GatewayAddress> configured;
        ServicePaths paths;
        std::filesystem::path program_dir;  // where to look for kov-server first
        std::string path_variable;          // then the PATH value
        // Called (on the constructing thread) when nothing answers and a server is about to start.
        std::function<void()> on_starting = {};
        std::chrono::milliseconds start_timeout{20000};
        std::chrono::milliseconds stop_grace{10000};
    };

    // Makes sure a Kov server answers, starting one when none does and waiting
    // until it listens. Blocks for at most the start timeout (plus the stop
    // grace, when the server of an earlier window is still on its way out).
    // Never throws: a failure is in status().
    explicit LocalServices(Options options);
    // Stops the server this object started (SIGTERM, SIGKILL after the grace).
    ~LocalServices();

    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    const ServicesStatus& status() const { return status_; }

private:
    ServicesStatus start_server();

    Options options_;
    std::optional<ProcessId> started_;
    ServicesStatus status_{ServicesStatus::Kind::failed, {}, {}};
};

}  // namespace kov::shell::services
