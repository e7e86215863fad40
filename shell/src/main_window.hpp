#pragma once

#include <chrono>
#include <memory>

#include "platform/web_window.hpp"
#include "shell_context.hpp"

namespace kov::shell {

// The longest a close request waits for the page's before-close hook.
inline constexpr std::chrono::milliseconds kBeforeCloseTimeout{5000};

// Opens the main window from the context: the embedded assets served on the
// app origin, the bridge injected into that origin's pages, and the page's
// before-close hook awaited on a close request. Navigates nowhere yet.
std::unique_ptr<platform::WebWindow> open_main_window(const ShellContext& context);

}  // namespace kov::shell
