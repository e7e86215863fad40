#include "test_page_script.hpp"

#include <cstdlib>

#include "app_config.hpp"

namespace kov::shell {

void addTestPageScript(platform::WebWindow& window) {
  if (const char* source = std::getenv("KOV_DESKTOP_TEST_SCRIPT")) window.injectScript(appOrigin(), source);
}

}  // namespace kov::shell
