#pragma once

#include <string_view>

namespace kov::shell {

/// The MIME type of a served file, chosen by its extension (case-insensitive):
/// HTML, script, CSS, SVG and PNG; anything else is application/octet-stream.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace kov::shell
