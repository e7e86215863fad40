#pragma once

#include <chrono>
#include <memory>
#include <string_view>

#include "platform/web_window.hpp"
#include "shell_context.hpp"

namespace kov::shell {

// The longest a close request waits for the page's before-close hook.
inline constexpr std::chrono::milliseconds kBeforeCloseTimeout{5000};

// Opens the main window from the context at the placement: the embedded
// assets served on the app origin, the page's before-close hook awaited on a
// close request, the open note's title in the window's title, and the page's
// notifications shown by the desktop while the window has no focus (a click
// on one brings the window forward and hands its target to the page).
// Navigates nowhere yet.
std::unique_ptr<platform::WebWindow> open_main_window(const ShellContext& context,
                                                      const platform::WindowPlacement& placement);

// Injects the bridge into the app origin's pages, with the services' origin.
void add_bridge(platform::WebWindow& window, const AppConfig& config, std::string_view service_origin);

}  // namespace kov::shell
