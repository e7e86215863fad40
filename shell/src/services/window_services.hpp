#pragma once

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "app_config.hpp"
#include "platform/web_window.hpp"
#include "services/local_services.hpp"

namespace kov::shell::services {

// How this window reaches a local gateway, or nothing when the front end was
// built for services elsewhere (or no folder for the data can be found).
std::optional<LocalServices::Options> local_services_for(const AppConfig& config);

// Brings the window's services up before its page needs them. Without local
// services the window opens the page at once. With them, a thread makes sure
// a gateway answers: the page opens as soon as one does; while a server
// starts the window shows a starting page, and if it cannot start, a page
// that says why. Ending (after the window's event loop) waits for that thread
// and then leaves the open windows, which stops a server the windows started
// when this was the last of them.
class WindowServices {
public:
    WindowServices(platform::WebWindow& window, std::string page_url, std::optional<LocalServices::Options> options);
    ~WindowServices();

    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

private:
    std::unique_ptr<LocalServices> services_;
    std::thread worker_;
};

}  // namespace kov::shell::services
