#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "services/gateway_probe.hpp"
#include "services/server_process.hpp"

namespace kov::shell::services {

// The folders of one user's local services.
struct ServicePaths {
    std::filesystem::path data_dir;   // kov-server's data: ${XDG_DATA_HOME:-~/.local/share}/kov
    std::filesystem::path state_dir;  // the windows' locks, the started server's id and its log:
                                      // ${XDG_STATE_HOME:-~/.local/state}/kov

    // The folders from the environment; nothing when neither the XDG variables nor HOME say where.
    static std::optional<ServicePaths> from_environment();
};

// What a window found or did about its services.
struct ServicesStatus {
    enum class Kind { running, started, failed } kind;
    std::string message;  // for failed: what went wrong, for the person at the window
};

// A window's hold on the local gateway. While any Kov window holds one, a
// gateway that a window started keeps running; when the last hold ends, that
// gateway is stopped. A gateway that was already running (another window's,
// a user service, one started by hand) is used as it is and never stopped by
// a window, unless a window started it.
class LocalServices {
public:
    struct Options {
        GatewayAddress address;
        ServicePaths paths;
        std::filesystem::path program_dir;  // where to look for kov-server first
        std::string path_variable;          // then the PATH value
        // Called (on the constructing thread) when nothing answers and a server is about to start.
        std::function<void()> on_starting = {};
        std::chrono::milliseconds start_timeout{20000};
        std::chrono::milliseconds stop_grace{10000};
    };

    // Joins the open windows and makes sure a gateway answers at the address,
    // starting kov-server when nothing does and waiting until it listens.
    // Blocks for at most the start timeout (plus the time another window takes
    // to stop its server). Never throws: a failure is in status().
    explicit LocalServices(Options options);
    // Leaves the open windows; the last one out stops a gateway that a window started.
    ~LocalServices();

    LocalServices(const LocalServices&) = delete;
    LocalServices& operator=(const LocalServices&) = delete;

    const ServicesStatus& status() const { return status_; }

private:
    ServicesStatus start();
    ServicesStatus start_server();
    void stop_if_last();

    Options options_;
    int windows_lock_ = -1;  // held shared while this window is open
    int start_lock_ = -1;    // held exclusive while starting or stopping
    ServicesStatus status_{ServicesStatus::Kind::failed, {}};
};

}  // namespace kov::shell::services
