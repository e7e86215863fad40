/*
 * Picks a MIME type by comparing the end of a path with a short table of extensions, ignoring
 * case.
 */
#include "assets/mime_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kov::shell {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kTypes{{
    {".html", "text/html"},
    {".js", "text/javascript"},
    {".css", "text/css"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
}};

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  // Without this check, a path shorter than the extension would put the start of the comparison
  // before the text.
  if (text.size() < suffix.size()) return false;
  return std::equal(suffix.begin(), suffix.end(), text.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](char a, char b) {
                      // std::tolower is undefined for negative values other than EOF, which a
                      // plain char may hold for non-ASCII bytes.
                      return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                    });
}

}  // namespace

std::string_view mimeTypeFor(std::string_view path) {
  for (const auto& [extension, type] : kTypes) {
    if (endsWithIgnoringCase(path, extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace kov::shell
