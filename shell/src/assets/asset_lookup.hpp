#pragma once

#include <span>
#include <string_view>

#include "assets/embedded_assets.hpp"

namespace kov::shell {

// The page every unknown path falls back to.
inline constexpr std::string_view kPagePath = "/index.html";

// Finds the asset answering a request path: "/" (or an empty path) is the page;
// an exact match wins; then the path with ".html" appended; otherwise the page.
// Returns nullptr only when the table has no page at all.
const EmbeddedAsset* lookup_asset(std::span<const EmbeddedAsset> table, std::string_view path);

}  // namespace kov::shell
