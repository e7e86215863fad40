#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "app_config.hpp"
#include "platform/web_window.hpp"
#include "services/local_services.hpp"

namespace kov::shell::services {

// How this window reaches its local services, or nothing when the front end
// was built for services elsewhere (or no folder for the data can be found).
std::optional<LocalServices::Options> local_services_for(const AppConfig& config);

// Readies the page before it first loads, on the window's event-loop thread,
// with the origin the page is to call the services at.
using PagePreparer = std::function<void(std::string_view service_origin)>;

// Brings the window's services up before its page needs them. Without local
// services the page opens at once with the build's service origin. With them,
// a thread makes sure a Kov server answers: the page opens with that server's
// origin as soon as one does; while a server starts the window shows a
// starting page, and if it cannot start, a page that says why. The thread
// lives as long as this object, so that a server it started ends with it or
// with the process; ending this object (after the window's event loop) stops
// that server.
class WindowServices {
public:
    WindowServices(platform::WebWindow& window, std::string page_url, std::string build_origin,
                   std::optional<LocalServices::Options> options, PagePreparer prepare);
    ~WindowServices();

    WindowServices(const WindowServices&) = delete;
    WindowServices& operator=(const WindowServices&) = delete;

private:
    void serve(platform::WebWindow& window, std::string page_url, LocalServices::Options options);

    PagePreparer prepare_;
    std::mutex mutex_;
    std::condition_variable ending_;
    bool ended_ = false;
    std::thread worker_;
};

}  // namespace kov::shell::services
