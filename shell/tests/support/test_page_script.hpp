#pragma once

#include <string_view>

#include "platform/web_window.hpp"

namespace kov::shell {

// Test builds only: injects the JavaScript held in KOV_DESKTOP_TEST_SCRIPT
// (if set) into the app origin's pages after the bridge, and the one held in
// KOV_DESKTOP_TEST_SERVICE_SCRIPT into the pages of the services' origin (the
// sign-in and connect forms), so the smoke test and the start-up benchmark can
// drive and observe the real pages.
void add_test_page_script(platform::WebWindow& window, std::string_view service_origin);

}  // namespace kov::shell
