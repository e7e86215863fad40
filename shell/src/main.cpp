// Kov Desktop: one window whose web view shows the compiled-in front end.
#include <exception>
#include <iostream>

#include "app_config.hpp"
#include "main_window.hpp"
#include "shell_context.hpp"

#ifdef KOV_SHELL_TEST_BUILD
#include "test_observer.hpp"
#include "test_page_script.hpp"
#endif

int main() {
    using namespace kov::shell;
    try {
        const auto context = build_context_on_thread(build_shell_context);
        auto window = open_main_window(context);
#ifdef KOV_SHELL_TEST_BUILD
        add_test_page_script(*window);
        observe_for_tests(*window);
#endif
        window->navigate(start_url(context.config));
        window->run();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "kov-desktop: fatal error: " << error.what() << '\n';
        return 1;
    }
}
