#pragma once

#include <cstdint>
#include <string>

#include "platform/web_window.hpp"

namespace kov::shell {

// The one window the application opens.
struct WindowConfig {
    std::string label;
    // Resolved against the application's origin.
    std::string url;
    std::string title;
    platform::Size inner_size;
    platform::Size minimum_inner_size;
    // What the window shows before the page's first frame, as 0xRRGGBB: the
    // page's surface colour, so that start-up never shows a blank window.
    std::uint32_t background_rgb;
};

// The application's configuration, fixed at build time.
struct AppConfig {
    std::string product_name;
    std::string version;
    // Names the per-user data folder where browser storage persists.
    std::string identifier;
    std::string authors;
    WindowConfig main_window;
    // The origin of the services, as the embedded front end was built with it
    // (KOV_SERVICE_ORIGIN); empty means the page's own origin.
    std::string service_origin;
};

// The configuration of Kov Desktop.
AppConfig make_app_config();

// The origin the embedded front end is served from.
platform::Origin app_origin();

// The address the main window opens: its URL resolved against the app origin.
std::string start_url(const AppConfig& config);

}  // namespace kov::shell
