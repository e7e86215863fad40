/*
 * Turns request paths into decompressed assets, either through the lookup rule with its fallback
 * or by exact path.
 */
#include "assets/asset_server.hpp"

#include <stdexcept>
#include <string>

#include "assets/asset_lookup.hpp"
#include "assets/brotli_decoder.hpp"
#include "mime/mime_types.hpp"

namespace kov::shell {

platform::SchemeResponse AssetServer::respond(std::string_view path) const {
    const auto* asset = lookup_asset(table_, path);
    if (asset == nullptr) throw std::out_of_range("the asset table holds no page");
    // The type follows the asset found, not the path requested: "/about" answered by "/about.html"
    // is sent as text/html.
    return {std::string(mime::mime_type_for(asset->path)), decompress_brotli(asset->brotli, asset->size)};
}

std::string AssetServer::content_of(std::string_view path) const {
    for (const auto& asset : table_) {
        if (asset.path == path) return decompress_brotli(asset.brotli, asset.size);
    }
    throw std::out_of_range("no embedded asset " + std::string(path));
}

}  // namespace kov::shell
