#pragma once

#include <string>
#include <string_view>

namespace kov::shell::services {

// The window's own page for the moments before the front end can run: the
// brand mark with a busy indicator while the services start.
std::string starting_page();

// The same page telling that the services could not start: a heading, the
// message (shown as plain text, whatever it holds) and what to do next.
std::string failure_page(std::string_view message);

}  // namespace kov::shell::services
