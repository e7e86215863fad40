#pragma once

#include "platform/web_window.hpp"

namespace kov::shell {

// Test builds only: injects the JavaScript held in KOV_DESKTOP_TEST_SCRIPT
// (if set) into the app origin's pages after the bridge, so the smoke test and
// the start-up benchmark can drive and observe the real page.
void add_test_page_script(platform::WebWindow& window);

}  // namespace kov::shell
