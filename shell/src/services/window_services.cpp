/*
 * Decides whether a window opens its page at once or first makes sure of a local server, and does
 * the latter on a worker thread. serve() makes and destroys LocalServices on that thread and
 * reaches the window only by posting to it. The worker then sleeps until the destructor sets
 * ended_, whereupon a server it started is stopped.
 */
#include "services/window_services.hpp"

#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "services/status_page.hpp"

namespace kov::shell::services {

std::optional<LocalServices::Options> local_services_for(const AppConfig& config) {
    auto address = local_gateway(config.service_origin);
    auto paths = ServicePaths::from_environment();
    if (!address || !paths) return std::nullopt;
    std::error_code error;
    // The link names the running program whatever the working folder or the command line say.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const char* path_variable = std::getenv("PATH");
    return LocalServices::Options{
        .configured = *address,
        .paths = *paths,
        .program_dir = error ? std::filesystem::path() : program.parent_path(),
        .path_variable = path_variable != nullptr ? path_variable : "",
    };
}

WindowServices::WindowServices(platform::WebWindow& window, std::string page_url, std::string build_origin,
                               std::optional<LocalServices::Options> options, PagePreparer prepare)
    : prepare_(std::move(prepare)) {
    if (!options) {
        prepare_(build_origin);
        window.navigate(page_url);
        return;
    }
    // Called on the worker, where LocalServices is constructed, hence the post.
    options->on_starting = [&window] { window.post([&window] { window.show_page(app_origin(), starting_page()); }); };
    worker_ = std::thread([this, &window, page_url = std::move(page_url), options = std::move(*options)]() mutable {
        serve(window, std::move(page_url), std::move(options));
    });
}

void WindowServices::serve(platform::WebWindow& window, std::string page_url, LocalServices::Options options) {
    LocalServices services(std::move(options));
    const auto& status = services.status();
    if (status.kind == ServicesStatus::Kind::failed) {
        std::cerr << "kov-desktop: " << status.message << '\n';
        window.post([&window, page = failure_page(status.message)] { window.show_page(app_origin(), page); });
    } else {
        window.post([this, &window, page_url = std::move(page_url), origin = status.service_origin] {
            prepare_(origin);
            window.navigate(page_url);
        });
    }
    // A server this thread started is tied to it: the thread waits here until the window is done.
    std::unique_lock lock(mutex_);
    ending_.wait(lock, [this] { return ended_; });
}

WindowServices::~WindowServices() {
    {
        // Setting the flag under the mutex keeps the wake-up from falling between the worker's
        // check and its sleep. The join below lasts until LocalServices is gone, its server
        // stopped.
        std::lock_guard lock(mutex_);
        ended_ = true;
    }
    ending_.notify_all();
    if (worker_.joinable()) worker_.join();
}

}  // namespace kov::shell::services
