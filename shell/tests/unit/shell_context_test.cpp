/*
 * Checks the start-up settings, the helper that runs work on a thread with a chosen stack size,
 * and the shell context built through that helper. The context test ties the parts together:
 * configuration, embedded assets and icon. The last test covers the two failures that reach the
 * caller as StartupError.
 */
#include "shell_context.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>
#include <stdexcept>

#include "platform/stack_thread.hpp"

namespace kov::shell {
namespace {

TEST(AppConfig, HoldsTheApplicationsSettings) {
    const auto config = make_app_config();
    EXPECT_EQ(config.product_name, "Kov Desktop");
    EXPECT_EQ(config.version, "0.1.0");
    EXPECT_EQ(config.identifier, "io.kov.desktop");
    EXPECT_EQ(config.main_window.label, "main");
    EXPECT_EQ(config.main_window.title, "Kov Desktop");
    EXPECT_EQ(config.main_window.inner_size.width, 1440);
    EXPECT_EQ(config.main_window.inner_size.height, 960);
    EXPECT_EQ(config.main_window.minimum_inner_size.width, 1100);
    EXPECT_EQ(config.main_window.minimum_inner_size.height, 760);
    EXPECT_EQ(start_url(config), "kov://app/index.html");
}

TEST(StackThread, RunsTheWorkOnAnotherThreadWithTheRequestedStack) {
    const auto caller = pthread_self();
    bool other_thread = false;
    std::size_t stack = 0;
    const auto outcome = platform::run_on_thread_with_stack(kContextThreadStack, [&] {
        other_thread = !pthread_equal(pthread_self(), caller);
        pthread_attr_t attributes;
        // ASSERT_EQ leaves only the lambda, not the test; the stack size then stays 0 and the
        // check at the end fails as well.
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        pthread_attr_getstacksize(&attributes, &stack);
        pthread_attr_destroy(&attributes);
    });
    EXPECT_EQ(outcome, platform::ThreadOutcome::finished);
    EXPECT_TRUE(other_thread);
    // At least 8 MiB, not exactly, since the system may give the thread more.
    EXPECT_GE(stack, 8u * 1024u * 1024u);
}

TEST(ShellContext, IsBuiltFromTheConfigurationAndTheEmbeddedIcon) {
    const auto context = build_context_on_thread(build_shell_context);
    EXPECT_EQ(context.config.identifier, "io.kov.desktop");
    EXPECT_EQ(context.icon_png, context.assets.content_of("/favicon-32.png"));
}

ShellContext failing_build() { throw std::runtime_error("broken"); }

TEST(ShellContext, ReportsAThreadThatCannotBeCreatedOrThatFails) {
    try {
        // Half the address range can never be mapped as a stack, so creating the thread fails. The
        // expected message says 8MiB even though another size was asked for.
        build_context_on_thread(build_shell_context, std::numeric_limits<std::size_t>::max() / 2);
        ADD_FAILURE() << "a thread with an impossible stack was created";
    } catch (const StartupError& error) {
        EXPECT_STREQ(error.what(), "unable to create thread with 8MiB stack");
    }
    try {
        // The exception must not escape the thread, which would end the program. The caller sees a
        // fixed message, and the text "broken" is not passed on.
        build_context_on_thread(failing_build);
        ADD_FAILURE() << "a failing build went unnoticed";
    } catch (const StartupError& error) {
        EXPECT_STREQ(error.what(), "threads should not terminate unexpectedly");
    }
}

}  // namespace
}  // namespace kov::shell
