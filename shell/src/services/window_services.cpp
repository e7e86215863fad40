/*
 * Decides whether the window needs a local gateway and, if so, brings it up on a worker thread
 * while the window stays responsive. The worker touches the window only by posting functions to
 * it, and the result picks the page to open.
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
    // The link names the running executable whatever the working folder or the launch command was.
    const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    const char* path_variable = std::getenv("PATH");
    return LocalServices::Options{
        .address = *address,
        .paths = *paths,
        .program_dir = error ? std::filesystem::path() : program.parent_path(),
        .path_variable = path_variable != nullptr ? path_variable : "",
    };
}

WindowServices::WindowServices(platform::WebWindow& window, std::string page_url,
                               std::optional<LocalServices::Options> options) {
    if (!options) {
        window.navigate(page_url);
        return;
    }
    // Called on the worker, so the page change is posted.
    options->on_starting = [&window] { window.post([&window] { window.show_page(app_origin(), starting_page()); }); };
    worker_ = std::thread([this, &window, page_url = std::move(page_url), options = std::move(*options)]() mutable {
        services_ = std::make_unique<LocalServices>(std::move(options));
        const auto& status = services_->status();
        if (status.kind == ServicesStatus::Kind::failed) {
            std::cerr << "kov-desktop: " << status.message << '\n';
            window.post([&window, page = failure_page(status.message)] { window.show_page(app_origin(), page); });
        } else {
            // Copies the URL, since the posted function may run after the worker has ended.
            window.post([&window, page_url] { window.navigate(page_url); });
        }
    });
}

WindowServices::~WindowServices() {
    // The worker writes services_, so it must end before that member is destroyed and the window's
    // hold released.
    if (worker_.joinable()) worker_.join();
}

}  // namespace kov::shell::services
