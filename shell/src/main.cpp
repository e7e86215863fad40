// Kov Desktop: one window whose web view shows the compiled-in front end.
#include <atomic>
#include <exception>
#include <iostream>

#include "app_config.hpp"
#include "main_window.hpp"
#include "platform/single_instance.hpp"
#include "services/window_services.hpp"
#include "shell_context.hpp"
#include "window_state.hpp"

#ifdef KOV_SHELL_TEST_BUILD
#include "test_observer.hpp"
#include "test_page_script.hpp"
#endif

int main() {
    using namespace kov::shell;
    try {
        // Declared before the window and the services, because config refers into it and the
        // callback below keeps a reference to config.
        const auto context = build_context_on_thread(build_shell_context);
        const auto& config = context.config;

        // A later start brings this window forward instead of opening another.
        std::atomic<platform::WebWindow*> shown{nullptr};
        auto instance = platform::claim_instance(config.identifier, [&shown] {
            // Until the window is stored in shown, a later start finds null here and nothing
            // happens. The call goes through post, so this callback doesn't touch the window
            // directly.
            if (auto* window = shown.load()) window->post([window] { window->present(); });
        });
        // Handing over to a running instance is a success. An instance that holds the claim but
        // doesn't answer ends this start with an error, while a failure to claim at all is only
        // reported, and the program goes on without the lock.
        switch (instance.kind) {
            case platform::InstanceOutcome::Kind::shown_other: return 0;
            case platform::InstanceOutcome::Kind::other_silent:
                std::cerr << "kov-desktop: " << instance.error << '\n';
                return 1;
            case platform::InstanceOutcome::Kind::unclaimed:
                std::cerr << "kov-desktop: no single-instance lock: " << instance.error << '\n';
                break;
            case platform::InstanceOutcome::Kind::first: break;
        }

        const auto placement_path = placement_file(config.identifier);
        const platform::WindowPlacement default_placement{config.main_window.inner_size, std::nullopt, false};
        auto window = open_main_window(
            context, load_placement(placement_path, default_placement, config.main_window.minimum_inner_size));
#ifdef KOV_SHELL_TEST_BUILD
        observe_for_tests(*window);
#endif
        shown.store(window.get());
        {
            // Ends after the window's event loop: the page can still save while the window closes.
            services::WindowServices services(*window, start_url(config), config.service_origin,
                                              services::local_services_for(config),
                                              [&window, &config](std::string_view service_origin) {
                                                  add_bridge(*window, config, service_origin);
#ifdef KOV_SHELL_TEST_BUILD
                                                  add_test_page_script(*window, service_origin);
#endif
                                              });
            window->run();
            // The placement is read after the event loop has ended but while the window object
            // still exists. A failed save costs only the remembered size, so it is reported and
            // the exit code stays 0.
            if (placement_path && !save_placement(*placement_path, window->placement())) {
                std::cerr << "kov-desktop: cannot keep the window's size in " << placement_path->string() << '\n';
            }
            // Later starts open a window of their own from here on.
            shown.store(nullptr);
            // Given up inside the block, before the services are destroyed, so a new start need
            // not wait for them to finish.
            instance.claim.reset();
        }
        return 0;
    } catch (const std::exception& error) {
        std::cerr << "kov-desktop: fatal error: " << error.what() << '\n';
        return 1;
    }
}
