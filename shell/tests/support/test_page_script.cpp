/*
 * Passes a script from the environment to the window, tied to the app origin.
 */
#include "test_page_script.hpp"

#include <cstdlib>

#include "app_config.hpp"

namespace kov::shell {

void add_test_page_script(platform::WebWindow& window) {
    if (const char* source = std::getenv("KOV_DESKTOP_TEST_SCRIPT")) window.inject_script(app_origin(), source);
}

}  // namespace kov::shell
