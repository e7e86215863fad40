/*
 * Reads two environment variables and hands each script that is set to the window, the second only
 * when the service origin splits into scheme and host.
 */
#include "test_page_script.hpp"

#include <cstdlib>
#include <string>

#include "app_config.hpp"

namespace kov::shell {

void add_test_page_script(platform::WebWindow& window, std::string_view service_origin) {
    if (const char* source = std::getenv("KOV_DESKTOP_TEST_SCRIPT")) window.inject_script(app_origin(), source);
    const char* service_source = std::getenv("KOV_DESKTOP_TEST_SERVICE_SCRIPT");
    const auto separator = service_origin.find("://");
    if (service_source == nullptr || separator == std::string_view::npos) return;
    const platform::Origin origin{std::string(service_origin.substr(0, separator)),
                                  std::string(service_origin.substr(separator + 3))};
    window.inject_script(origin, service_source);
}

}  // namespace kov::shell
