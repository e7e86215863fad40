#include "shell_context.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>
#include <stdexcept>

#include "platform/stack_thread.hpp"

namespace kov::shell {
namespace {

TEST(AppConfig, HoldsTheApplicationsSettings) {
  const auto config = makeAppConfig();
  EXPECT_EQ(config.productName, "Kov Desktop");
  EXPECT_EQ(config.version, "0.1.0");
  EXPECT_EQ(config.identifier, "io.kov.desktop");
  EXPECT_EQ(config.mainWindow.label, "main");
  EXPECT_EQ(config.mainWindow.title, "Kov Desktop");
  EXPECT_EQ(config.mainWindow.innerSize.width, 1440);
  EXPECT_EQ(config.mainWindow.innerSize.height, 960);
  EXPECT_EQ(config.mainWindow.minimumInnerSize.width, 1100);
  EXPECT_EQ(config.mainWindow.minimumInnerSize.height, 760);
  EXPECT_EQ(startUrl(config), "kov://app/index.html");
}

TEST(StackThread, RunsTheWorkOnAnotherThreadWithTheRequestedStack) {
  const auto caller = pthread_self();
  bool otherThread = false;
  std::size_t stack = 0;
  const auto outcome = platform::runOnThreadWithStack(kContextThreadStack, [&] {
    otherThread = !pthread_equal(pthread_self(), caller);
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
    pthread_attr_getstacksize(&attributes, &stack);
    pthread_attr_destroy(&attributes);
  });
  EXPECT_EQ(outcome, platform::ThreadOutcome::finished);
  EXPECT_TRUE(otherThread);
  EXPECT_GE(stack, 8u * 1024u * 1024u);
}

TEST(ShellContext, IsBuiltFromTheConfigurationAndTheEmbeddedIcon) {
  const auto context = buildContextOnThread(buildShellContext);
  EXPECT_EQ(context.config.identifier, "io.kov.desktop");
  EXPECT_EQ(context.iconPng, context.assets.contentOf("/favicon-32.png"));
}

ShellContext failingBuild() { throw std::runtime_error("broken"); }

TEST(ShellContext, ReportsAThreadThatCannotBeCreatedOrThatFails) {
  try {
    buildContextOnThread(buildShellContext, std::numeric_limits<std::size_t>::max() / 2);
    ADD_FAILURE() << "a thread with an impossible stack was created";
  } catch (const StartupError& error) {
    EXPECT_STREQ(error.what(), "unable to create thread with 8MiB stack");
  }
  try {
    buildContextOnThread(failingBuild);
    ADD_FAILURE() << "a failing build went unnoticed";
  } catch (const StartupError& error) {
    EXPECT_STREQ(error.what(), "threads should not terminate unexpectedly");
  }
}

}  // namespace
}  // namespace kov::shell
