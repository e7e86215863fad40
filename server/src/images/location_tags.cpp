/*
 * Removes GPS tags by walking the container format of a picture, JPEG segments or WebP chunks, and
 * copying it piece by piece into a new string. Each EXIF piece goes through
 * block_without_location, whose answer has three cases: nothing means copy the piece unchanged, an
 * empty string means drop it, and other text replaces it. The walkers note whether a piece changed
 * and return nothing if none did. Lengths stored in the file are checked against its size before
 * the bytes they cover are read.
 */
#include "images/location_tags.hpp"

#include <libexif/exif-data.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kov::images {

namespace {

// The length is given explicitly because the header ends in two NUL bytes, which a plain C string
// conversion would cut off.
constexpr std::string_view kExifHeader{"Exif\0\0", 6};

struct ExifDataUnref {
    void operator()(ExifData* data) const { exif_data_unref(data); }
};

// The EXIF block (starting with the "Exif" header) without its GPS tags; none
// when it has none. An empty result means the block could not be written back
// and has to go as a whole.
std::optional<std::string> block_without_location(std::string_view block) {
    std::unique_ptr<ExifData, ExifDataUnref> data(exif_data_new());
    if (!data) throw std::bad_alloc();
    // Keep every other tag exactly as the camera wrote it.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_IGNORE_UNKNOWN_TAGS);
    // libexif switches this option and the one above on for new data, and they act during loading,
    // so all options have to be set before exif_data_load_data.
    exif_data_unset_option(data.get(), EXIF_DATA_OPTION_FOLLOW_SPECIFICATION);
    exif_data_set_option(data.get(), EXIF_DATA_OPTION_DONT_CHANGE_MAKER_NOTE);
    exif_data_load_data(data.get(), reinterpret_cast<const unsigned char*>(block.data()),
                        static_cast<unsigned int>(block.size()));
    ExifContent* gps = data->ifd[EXIF_IFD_GPS];
    // Returning before anything is saved leaves a block without GPS entries byte for byte as it
    // was, instead of passing it through libexif's writer.
    if (gps == nullptr || gps->count == 0) return std::nullopt;
    while (gps->count > 0) exif_content_remove_entry(gps, gps->entries[0]);
    unsigned char* saved = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data.get(), &saved, &length);
    // libexif allocates the saved buffer with malloc here, so it is released with free. Taking
    // ownership at once covers the early return and an exception from the string below.
    std::unique_ptr<unsigned char, decltype(&std::free)> owned(saved, &std::free);
    if (saved == nullptr || length < kExifHeader.size()) return std::string();
    std::string out(reinterpret_cast<const char*>(saved), length);
    // Callers may rely on a non-empty result starting with the header; the WebP path cuts exactly
    // that many bytes off again.
    if (out.compare(0, kExifHeader.size(), kExifHeader) != 0) out.insert(0, kExifHeader);
    return out;
}

// Big-endian, as JPEG stores its segment lengths. The casts stop bytes from 0x80 up being
// sign-extended. The caller makes sure that at + 1 is inside the bytes.
std::uint32_t read_be16(std::string_view bytes, std::size_t at) {
    return (static_cast<std::uint8_t>(bytes[at]) << 8) | static_cast<std::uint8_t>(bytes[at + 1]);
}

// Little-endian, as RIFF stores its sizes: the loop starts at the highest byte, so 10 00 00 00 in
// hex reads as 16. The caller makes sure that four bytes are there.
std::uint32_t read_le32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[at + i]);
    return value;
}

void append_le32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A JPEG's segments up to the start of its picture data; the APP1 segments
// holding EXIF are rewritten.
std::optional<std::string> jpeg_without_location(std::string_view bytes) {
    if (bytes.size() < 4 || static_cast<std::uint8_t>(bytes[0]) != 0xff || static_cast<std::uint8_t>(bytes[1]) != 0xd8)
        return std::nullopt;
    std::string out(bytes.substr(0, 2));
    bool changed = false;
    std::size_t at = 2;
    // Four bytes are needed for the marker and the length read below.
    while (at + 4 <= bytes.size() && static_cast<std::uint8_t>(bytes[at]) == 0xff) {
        std::uint8_t marker = static_cast<std::uint8_t>(bytes[at + 1]);
        // Start of scan, end of image: the metadata is behind us.
        if (marker == 0xda || marker == 0xd9) break;
        std::size_t length = read_be16(bytes, at + 2);
        // The length counts its own two bytes but not the marker. Below 2, the subtraction for the
        // payload would wrap around. A length of 12 means 10 bytes of payload and 14 bytes for the
        // whole segment.
        if (length < 2 || at + 2 + length > bytes.size()) return std::nullopt;
        std::string_view payload = bytes.substr(at + 4, length - 2);
        if (marker == 0xe1 && payload.substr(0, kExifHeader.size()) == kExifHeader) {
            if (auto block = block_without_location(payload)) {
                changed = true;
                // The length field has 16 bits and includes itself, so a block may have at most
                // 65533 bytes. A larger or empty one is left out, and the segment disappears with
                // all its tags.
                if (!block->empty() && block->size() + 2 <= 0xffff) {
                    out.push_back(static_cast<char>(0xff));
                    out.push_back(static_cast<char>(0xe1));
                    out.push_back(static_cast<char>(((block->size() + 2) >> 8) & 0xff));
                    out.push_back(static_cast<char>((block->size() + 2) & 0xff));
                    out += *block;
                }
                // Advances by the old segment's length, since the position refers to the input and
                // not to the rewritten block.
                at += 2 + length;
                continue;
            }
        }
        out.append(bytes.substr(at, 2 + length));
        at += 2 + length;
    }
    if (!changed) return std::nullopt;
    // Copies everything from where the walk stopped, normally the start of scan, so the compressed
    // picture data is never interpreted.
    out.append(bytes.substr(at));
    return out;
}

// A WebP file's chunks with its EXIF chunk rewritten; the RIFF size follows.
std::optional<std::string> webp_without_location(std::string_view bytes) {
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WEBP") return std::nullopt;
    // Copies the old RIFF size along with the signature; it is overwritten once the final length
    // is known.
    std::string out(bytes.substr(0, 12));
    bool changed = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::string_view fourcc = bytes.substr(at, 4);
        std::size_t length = read_le32(bytes, at + 4);
        // Chunks are padded to an even length, but the stored size leaves the padding out: a chunk
        // of 5 bytes takes up 6.
        std::size_t padded = length + (length & 1);
        if (at + 8 + length > bytes.size()) return std::nullopt;
        std::string_view payload = bytes.substr(at + 8, length);
        if (fourcc == "EXIF") {
            // The chunk may hold its EXIF data with or without the "Exif" header.
            // block_without_location needs the header, so it is added when absent and taken off
            // again, keeping the form the file had.
            bool headed = payload.substr(0, kExifHeader.size()) == kExifHeader;
            std::string block = headed ? std::string(payload) : std::string(kExifHeader) + std::string(payload);
            if (auto cleaned = block_without_location(block)) {
                changed = true;
                if (!cleaned->empty()) {
                    std::string_view kept =
                        headed ? std::string_view(*cleaned) : std::string_view(*cleaned).substr(kExifHeader.size());
                    out += "EXIF";
                    append_le32(out, static_cast<std::uint32_t>(kept.size()));
                    out += kept;
                    // Restores the even alignment for the new size, which may differ in parity
                    // from the old one.
                    if (kept.size() & 1) out.push_back('\0');
                }
                at += 8 + padded;
                continue;
            }
        }
        // The bounds check above does not include the padding byte, so the copy is capped for a
        // last chunk that lacks it.
        out.append(bytes.substr(at, std::min(8 + padded, bytes.size() - at)));
        at += 8 + padded;
    }
    if (!changed) return std::nullopt;
    // Keeps trailing bytes too few for a chunk header. The test is needed because a missing final
    // padding byte leaves the position one past the end, where substr would throw.
    if (at < bytes.size()) out.append(bytes.substr(at));
    std::string riff_size;
    // The RIFF size does not count the first 8 bytes, the "RIFF" tag and the size field itself, so
    // a result of 1000 bytes stores 992.
    append_le32(riff_size, static_cast<std::uint32_t>(out.size() - 8));
    out.replace(4, 4, riff_size);
    return out;
}

}  // namespace

std::optional<std::string> without_location(std::string_view bytes, PictureType type) {
    switch (type) {
        case PictureType::jpeg: return jpeg_without_location(bytes);
        case PictureType::webp: return webp_without_location(bytes);
        case PictureType::png:
        case PictureType::gif: break;
    }
    return std::nullopt;
}

}  // namespace kov::images
