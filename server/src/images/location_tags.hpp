// Location data in the EXIF block of a JPEG or WebP file, read and removed
// with libexif. The file is rewritten around its new EXIF block only: the
// picture itself is never re-encoded.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "images/picture.hpp"

namespace kov::images {

// The file without the GPS tags of its EXIF block, every other byte of the
// picture as it was; none when the file holds no GPS tag (or is a PNG or GIF,
// which carry no EXIF block here).
std::optional<std::string> without_location(std::string_view bytes, PictureType type);

}  // namespace kov::images
