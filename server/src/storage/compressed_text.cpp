#include "storage/compressed_text.hpp"

#include <zstd.h>

#include <stdexcept>

namespace kov::storage {

namespace {

// Fast enough for a save every few seconds; notes' JSON shrinks several times.
constexpr int compression_level = 3;
// A frame claiming more than this is not one of ours.
constexpr unsigned long long largest_text = 64ULL * 1024 * 1024;

}  // namespace

std::string compress_text(std::string_view text) {
    std::string frame(ZSTD_compressBound(text.size()), '\0');
    std::size_t size = ZSTD_compress(frame.data(), frame.size(), text.data(), text.size(), compression_level);
    if (ZSTD_isError(size)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(size));
    frame.resize(size);
    return frame;
}

std::optional<std::string> decompress_text(std::string_view frame) {
    unsigned long long size = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (size == ZSTD_CONTENTSIZE_ERROR || size == ZSTD_CONTENTSIZE_UNKNOWN || size > largest_text) return std::nullopt;
    std::string text(static_cast<std::size_t>(size), '\0');
    std::size_t written = ZSTD_decompress(text.data(), text.size(), frame.data(), frame.size());
    if (ZSTD_isError(written) || written != text.size()) return std::nullopt;
    return text;
}

}  // namespace kov::storage
