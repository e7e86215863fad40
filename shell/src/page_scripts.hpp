#pragma once

#include <string>
#include <string_view>

namespace kov::shell {

// The page global by which the front end knows it runs in the desktop shell.
inline constexpr std::string_view kBridgeGlobal = "__KOV_DESKTOP__";

// The page function the shell awaits before the window closes.
inline constexpr std::string_view kBeforeCloseGlobal = "__kovBeforeClose";

// Document-start script that defines the bridge global: a frozen marker
// object carrying the shell's version and nothing callable.
std::string bridge_script(std::string_view version);

// Body of an async page function that awaits the page's before-close hook if
// the page defines one; a hook that throws or rejects settles it all the same.
std::string before_close_script();

}  // namespace kov::shell
