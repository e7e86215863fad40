#pragma once

#include "platform/web_window.hpp"

namespace kov::shell {

// Test builds only: writes the window's start-up marks and requests to stderr,
// one line each, for the smoke test and the start-up benchmark:
//   kov-desktop-test: mark <name> <milliseconds since the epoch>
//   kov-desktop-test: request <uri>
void observe_for_tests(platform::WebWindow& window);

}  // namespace kov::shell
