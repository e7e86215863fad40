// Kov Desktop: one window whose web view shows the compiled-in front end.
#include <exception>
#include <iostream>

#include "app_config.hpp"
#include "main_window.hpp"
#include "services/window_services.hpp"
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
        // Ends after the window's event loop: the page can still save while the window closes.
        services::WindowServices services(*window, start_url(context.config),
                                          services::local_services_for(context.config));
        window->run();
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "kov-desktop: fatal error: " << error.what() << '\n';
        return 1;
    }
}
