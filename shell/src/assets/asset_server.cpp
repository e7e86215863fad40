#include "assets/asset_server.hpp"

#include <stdexcept>
#include <string>

#include "assets/asset_lookup.hpp"
#include "assets/brotli_decoder.hpp"
#include "assets/mime_types.hpp"

namespace kov::shell {

platform::SchemeResponse AssetServer::respond(std::string_view path) const {
  const auto* asset = lookupAsset(table_, path);
  if (asset == nullptr) throw std::out_of_range("the asset table holds no page");
  return {std::string(mimeTypeFor(asset->path)), decompressBrotli(asset->brotli, asset->size)};
}

std::string AssetServer::contentOf(std::string_view path) const {
  for (const auto& asset : table_) {
    if (asset.path == path) return decompressBrotli(asset.brotli, asset.size);
  }
  throw std::out_of_range("no embedded asset " + std::string(path));
}

}  // namespace kov::shell
