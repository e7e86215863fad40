/*
 * Resolves a request path to an entry of the asset table by linear scans, falling back to the
 * page.
 */
#include "assets/asset_lookup.hpp"

#include <string>

namespace kov::shell {
namespace {

const EmbeddedAsset* find(std::span<const EmbeddedAsset> table, std::string_view path) {
    for (const auto& asset : table) {
        if (asset.path == path) return &asset;
    }
    return nullptr;
}

}  // namespace

const EmbeddedAsset* lookup_asset(std::span<const EmbeddedAsset> table, std::string_view path) {
    if (path.empty() || path == "/") return find(table, kPagePath);
    if (const auto* exact = find(table, path)) return exact;
    // "/about" is tried as "/about.html". The result points into the table, not into this
    // temporary string.
    if (const auto* page = find(table, std::string(path) + ".html")) return page;
    return find(table, kPagePath);
}

}  // namespace kov::shell
