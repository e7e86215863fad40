// Kov Desktop: one window whose web view shows the compiled-in front end.
#include <exception>
#include <iostream>

#include "app_config.hpp"
#include "main_window.hpp"
#include "shell_context.hpp"

#ifdef KOV_SHELL_TEST_BUILD
#include "test_page_script.hpp"
#endif

int main() {
  using namespace kov::shell;
  try {
    const auto context = buildContextOnThread(buildShellContext);
    auto window = openMainWindow(context);
#ifdef KOV_SHELL_TEST_BUILD
    addTestPageScript(*window);
#endif
    window->navigate(startUrl(context.config));
    window->run();
    return 0;
  } catch (const std::exception& error) {
    std::cerr << "kov-desktop: fatal error: " << error.what() << '\n';
    return 1;
  }
}
