/*
 * Remembers a window's placement as one line of text and makes the window's title. Saving formats
 * the placement into a side file that is renamed into place; loading parses the line strictly and
 * gives the whole fallback when any part is refused. Nothing here keeps state between calls.
 */
#include "window_state.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kov::shell {
namespace {

namespace fs = std::filesystem;

// Larger than any screen: such a size is a broken file, not a window.
constexpr int kLargest = 32767;
constexpr std::size_t kTitleCodePoints = 120;

// Skipping white space up to the end sets eof, so the closing newline of a saved line does not
// count as left-over text.
bool whole_text_read(std::istringstream& in) {
    in >> std::ws;
    return in.eof();
}

}  // namespace

std::string format_placement(const platform::WindowPlacement& placement) {
    std::ostringstream out;
    out << placement.size.width << ' ' << placement.size.height << ' ' << (placement.maximized ? 1 : 0);
    if (placement.position) out << ' ' << placement.position->x << ' ' << placement.position->y;
    out << '\n';
    return out.str();
}

std::optional<platform::WindowPlacement> parse_placement(std::string_view text, platform::Size minimum) {
    std::istringstream in{std::string(text)};
    platform::WindowPlacement placement;
    int maximized = -1;
    if (!(in >> placement.size.width >> placement.size.height >> maximized)) return std::nullopt;
    if (maximized != 0 && maximized != 1) return std::nullopt;
    placement.maximized = maximized == 1;
    // Text left after the third number must be a whole position: "1200 800 0 10 20" is read, "1200
    // 800 0 10" is refused.
    if (!whole_text_read(in)) {
        platform::Point position;
        if (!(in >> position.x >> position.y) || !whole_text_read(in)) return std::nullopt;
        if (std::abs(position.x) > kLargest || std::abs(position.y) > kLargest) return std::nullopt;
        placement.position = position;
    }
    if (placement.size.width <= 0 || placement.size.height <= 0 || placement.size.width > kLargest ||
        placement.size.height > kLargest) {
        return std::nullopt;
    }
    // Raised only after the check above: with a minimum of 480, a width of 300 becomes 480, while
    // 0 is refused.
    placement.size.width = std::max(placement.size.width, minimum.width);
    placement.size.height = std::max(placement.size.height, minimum.height);
    return placement;
}

std::optional<fs::path> placement_file(const std::string& identifier) {
    // An empty or relative value counts as unset.
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && *config == '/') {
        return fs::path(config) / identifier / "window";
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return std::nullopt;
    return fs::path(home) / ".config" / identifier / "window";
}

platform::WindowPlacement load_placement(const std::optional<fs::path>& file, const platform::WindowPlacement& fallback,
                                         platform::Size minimum) {
    if (!file) return fallback;
    std::ifstream in(*file);
    // A file that cannot be opened gives empty text, which parse_placement refuses.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse_placement(text, minimum).value_or(fallback);
}

bool save_placement(const fs::path& file, const platform::WindowPlacement& placement) {
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) return false;
    // Written beside and renamed over, so that a crash never leaves half a line.
    const auto partial = fs::path(file.string() + ".partial");
    {
        std::ofstream out(partial, std::ios::trunc);
        out << format_placement(placement);
        // Flushing here brings out a write error, such as a full disk, while the old file is still
        // in place.
        if (!out.flush()) return false;
    }
    fs::rename(partial, file, error);
    return !error;
}

std::string window_title(std::string_view product_title, std::string_view note_title) {
    std::string line;
    std::size_t code_points = 0;
    bool space = false;
    for (const char c : note_title) {
        const auto byte = static_cast<unsigned char>(c);
        // Line breaks, tabs and other control characters become one space.
        if (byte < 0x20 || byte == 0x7f || c == ' ') {
            // The space waits until another character follows, so "a\n\tb " gives "a b" and
            // leading blanks vanish.
            space = !line.empty();
            continue;
        }
        // UTF-8 continuation bytes have the form 10xxxxxx. Counting only the others lets the limit
        // cut between code points, not inside one: "é", two bytes long, counts once.
        const bool starts_code_point = (byte & 0xc0) != 0x80;
        if (starts_code_point) {
            if (code_points == kTitleCodePoints) break;
            if (space) {
                line += ' ';
                ++code_points;
                space = false;
                if (code_points == kTitleCodePoints) break;
            }
            ++code_points;
        }
        line += c;
    }
    if (line.empty()) return std::string(product_title);
    return "Kov — " + line;
}

}  // namespace kov::shell
