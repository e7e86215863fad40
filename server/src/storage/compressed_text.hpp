// Text kept compressed in the database (zstd frames, which record their size).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace kov::storage {

// A zstd frame holding `text`.
std::string compress_text(std::string_view text);
// The text of a frame made by compress_text; nothing when the bytes are not one.
std::optional<std::string> decompress_text(std::string_view frame);

}  // namespace kov::storage
