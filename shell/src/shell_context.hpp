#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

#include "app_config.hpp"
#include "assets/asset_server.hpp"

namespace kov::shell {

// Everything the shell needs before it opens its window.
struct ShellContext {
    AppConfig config;
    AssetServer assets;
    // The window icon: the embedded 32 x 32 page icon, as PNG bytes.
    std::string icon_png;
};

// The stack of the thread that builds the context.
inline constexpr std::size_t kContextThreadStack = 8u * 1024u * 1024u;

// Raised when the context cannot be built; what() is the message to show.
class StartupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Builds the context from the configuration and the embedded assets.
ShellContext build_shell_context();

// Runs build on a thread created with the given stack and waits for it. Throws
// StartupError "unable to create thread with 8MiB stack" when the thread
// cannot be created and "threads should not terminate unexpectedly" when the
// build throws.
ShellContext build_context_on_thread(ShellContext (*build)(), std::size_t stack_bytes = kContextThreadStack);

}  // namespace kov::shell
