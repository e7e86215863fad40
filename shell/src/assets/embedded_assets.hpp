#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kov::shell {

// One file of the front end as compiled into the executable: its request path
// (starting with "/"), its Brotli-compressed bytes and its decompressed size.
struct EmbeddedAsset {
    std::string_view path;
    std::span<const std::uint8_t> brotli;
    std::size_t size;
};

// The front end's files in their fixed order; the table is generated from
// web/dist at build time, so it never changes while the program runs.
std::span<const EmbeddedAsset> embedded_assets();

}  // namespace kov::shell
