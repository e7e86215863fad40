/*
 * Gathers what the shell needs before its window opens, optionally on a thread with a chosen stack
 * size, and turns a thread failure into a StartupError.
 */
#include "shell_context.hpp"

#include <optional>

#include "assets/embedded_assets.hpp"
#include "platform/stack_thread.hpp"

namespace kov::shell {

ShellContext build_shell_context() {
    AssetServer assets(embedded_assets());
    auto icon = assets.content_of("/favicon-32.png");
    return ShellContext{make_app_config(), assets, std::move(icon)};
}

ShellContext build_context_on_thread(ShellContext (*build)(), std::size_t stack_bytes) {
    // Filled by the other thread; the finished outcome means build returned, so only then is it
    // dereferenced.
    std::optional<ShellContext> context;
    switch (platform::run_on_thread_with_stack(stack_bytes, [&] { context.emplace(build()); })) {
        case platform::ThreadOutcome::finished: return std::move(*context);
        case platform::ThreadOutcome::not_created: throw StartupError("unable to create thread with 8MiB stack");
        case platform::ThreadOutcome::failed: break;
    }
    throw StartupError("threads should not terminate unexpectedly");
}

}  // namespace kov::shell
