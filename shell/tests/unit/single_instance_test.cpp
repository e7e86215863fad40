/*
 * Checks that one holder at a time can claim an identifier, using real files in a temporary
 * XDG_RUNTIME_DIR so that a running program is not disturbed. The first claim lasts as long as its
 * claim object; a later one triggers the first one's callback and returns without a claim.
 */
#include "platform/single_instance.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

namespace kov::shell::platform {
namespace {

namespace fs = std::filesystem;

class SingleInstance : public ::testing::Test {
protected:
    // The environment belongs to the whole test process, so the old value is kept, and an unset
    // variable is told apart from an empty one. It must be replaced before a claim is made.
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "kov-instance-XXXXXX").string();
        folder_ = ::mkdtemp(pattern.data());
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        previous_ = previous != nullptr ? std::optional<std::string>(previous) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    }
    void TearDown() override {
        if (previous_) {
            ::setenv("XDG_RUNTIME_DIR", previous_->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(folder_);
    }

    fs::path folder_;
    std::optional<std::string> previous_;
};

TEST_F(SingleInstance, ALaterStartAsksTheRunningOneToShowItselfAndEnds) {
    // Atomic because the callback may run on another thread while this one waits inside
    // claim_instance.
    std::atomic<int> shown{0};
    auto first = claim_instance("io.kov.test", [&shown] { ++shown; });
    ASSERT_EQ(first.kind, InstanceOutcome::Kind::first) << first.error;

    for (int start = 1; start <= 2; ++start) {
        auto later = claim_instance("io.kov.test", [] {});
        EXPECT_EQ(later.kind, InstanceOutcome::Kind::shown_other) << later.error;
        EXPECT_EQ(later.claim, nullptr);
        EXPECT_EQ(shown.load(), start) << "the running one was asked before the later start ended";
    }
    // Another identifier is another program.
    EXPECT_EQ(claim_instance("io.kov.other", [] {}).kind, InstanceOutcome::Kind::first);

    // Dropping the claim removes the socket and frees the identifier within the same process.
    first.claim.reset();
    EXPECT_FALSE(fs::exists(folder_ / "io.kov.test/instance.sock"));
    auto next = claim_instance("io.kov.test", [] {});
    EXPECT_EQ(next.kind, InstanceOutcome::Kind::first) << "once it has ended, a start runs the window again";
}

// A window that ended without cleaning up (killed) leaves its socket behind;
// the lock went with its process, so the next start claims the instance.
TEST_F(SingleInstance, ASocketLeftByAKilledWindowDoesNotStopTheNextStart) {
    const pid_t child = ::fork();
    if (child == 0) {
        // _exit skips destructors, so this claim is not released and its socket file stays, as
        // after a kill. The exit code carries the result to the parent, which would not see a
        // failed expectation in the child.
        auto held = claim_instance("io.kov.test", [] {});
        ::_exit(held.kind == InstanceOutcome::Kind::first ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    ASSERT_TRUE(fs::exists(folder_ / "io.kov.test/instance.sock"));
    auto next = claim_instance("io.kov.test", [] {});
    EXPECT_EQ(next.kind, InstanceOutcome::Kind::first) << next.error;
}

}  // namespace
}  // namespace kov::shell::platform
