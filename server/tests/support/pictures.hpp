// Small pictures made at test time with libvips, and EXIF blocks made with
// libexif, for the attachment tests.
#pragma once

#include <string>
#include <string_view>

namespace kov::test {

struct PictureFacts {
    int width = 0;
    int height = 0;
};

// A picture of that size in "jpeg", "png", "webp" or "gif" (a colour gradient).
std::string make_picture(const std::string& format, int width, int height);
// An EXIF block ("Exif" header included) with the orientation and, when
// asked, GPS latitude tags.
std::string make_exif_block(int orientation, bool with_location);
// The JPEG with the EXIF block as an APP1 segment right after its start.
std::string jpeg_with_exif(std::string_view jpeg, std::string_view block);
// The WebP file turned into the extended format with the EXIF block (without
// its "Exif" header) as an EXIF chunk.
std::string webp_with_exif(std::string_view webp, int width, int height, std::string_view block);

// The picture's size as decoded (no orientation applied).
PictureFacts decode_picture(std::string_view bytes);
// What the file's EXIF block says: the orientation (0 without one) and
// whether any GPS tag is left.
struct ExifFacts {
    int orientation = 0;
    bool has_location = false;
};
ExifFacts read_exif(std::string_view file);

}  // namespace kov::test
