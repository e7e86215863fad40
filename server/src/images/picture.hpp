// Pictures read with libvips: which of the four formats a file is, its size as
// shown (after its EXIF orientation), and the smaller copies the note view
// draws. Nothing here knows users or storage.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kov::images {

enum class PictureType { jpeg, png, webp, gif };

// The type of a `Content-Type` value (parameters ignored), or none for any
// other type.
std::optional<PictureType> picture_type_of(std::string_view content_type);
// The media type a picture of that type is served with.
std::string_view media_type_of(PictureType type);

// The size of a picture as it is shown: width and height swapped when its
// orientation turns it a quarter.
struct PictureSize {
    int width = 0;
    int height = 0;
};

// A resized copy: its bytes, their media type and its size.
struct PictureCopy {
    std::string bytes;
    std::string media_type;
    PictureSize size;
};

// Thrown when the bytes are not a whole picture of the type they claim.
class InvalidPicture : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts libvips once per process (later calls do nothing); throws
// std::runtime_error when it cannot start.
void start_pictures();

// The shown size of a picture of that type; throws InvalidPicture when the
// bytes are another format or do not decode to their end.
PictureSize measure(std::string_view bytes, PictureType type);

// A copy no wider than `max_width` (never enlarged), turned upright after its
// orientation and without metadata: a JPEG for a JPEG, a PNG otherwise (the
// first frame of an animation). Throws InvalidPicture when it cannot decode.
PictureCopy resized_copy(std::string_view bytes, PictureType type, int max_width);

}  // namespace kov::images
