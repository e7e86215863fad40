#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/web_window.hpp"

namespace kov::shell {

// The remembered placement as one line of text: "WIDTH HEIGHT MAXIMISED [X Y]".
std::string format_placement(const platform::WindowPlacement& placement);

// The placement a line of text remembers, its size at least the minimum;
// nothing for text of another form or sizes no screen has.
std::optional<platform::WindowPlacement> parse_placement(std::string_view text, platform::Size minimum);

// Where the window's placement is kept: the shell's settings folder,
// ${XDG_CONFIG_HOME:-~/.config}/IDENTIFIER/window; nothing without a home.
std::optional<std::filesystem::path> placement_file(const std::string& identifier);

// The placement kept in the file, or the fallback when there is none (or it is unreadable).
platform::WindowPlacement load_placement(const std::optional<std::filesystem::path>& file,
                                         const platform::WindowPlacement& fallback, platform::Size minimum);

// Keeps the placement in the file (replacing it whole); false when it cannot be written.
bool save_placement(const std::filesystem::path& file, const platform::WindowPlacement& placement);

// The window's title for the open note's title: "Kov — " and the title (on
// one line, at most 120 characters), or the product's own title for none.
std::string window_title(std::string_view product_title, std::string_view note_title);

}  // namespace kov::shell
