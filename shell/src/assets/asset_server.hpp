#pragma once

#include <span>
#include <string_view>

#include "assets/embedded_assets.hpp"
#include "platform/web_window.hpp"

namespace kov::shell {

// Answers the web view's requests for the app origin from an asset table,
// decompressing the chosen asset for each response.
class AssetServer {
public:
    explicit AssetServer(std::span<const EmbeddedAsset> table) : table_(table) {}

    // The response for a request path, by the lookup rule; the MIME type follows
    // the served asset's extension. Throws if the table holds no page.
    platform::SchemeResponse respond(std::string_view path) const;

    // The decompressed bytes of the asset stored under exactly this path.
    // Throws std::out_of_range if there is none.
    std::string content_of(std::string_view path) const;

private:
    std::span<const EmbeddedAsset> table_;
};

}  // namespace kov::shell
