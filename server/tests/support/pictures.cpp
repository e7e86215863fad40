/*
 * Makes test pictures with libvips, wraps EXIF data in JPEG and WebP containers by hand, and reads
 * both back. A block from make_exif_block starts with a six-byte "Exif" header, which the JPEG
 * path keeps and the WebP path strips; read_exif puts it back before libexif parses a WebP file's
 * data. The functions that use libvips call start() first. Failures in libvips surface as
 * exceptions carrying its error buffer.
 */
#include "support/pictures.hpp"

#include <libexif/exif-data.h>
#include <vips/vips.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

namespace kov::test {

namespace {

// VipsImage is a reference-counted GObject, so releasing it means dropping a reference, not
// deleting it.
struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

// The static makes vips_init run once per process, even with several threads. A failed start is
// remembered, and each later call throws again.
void start() {
    static const bool started = vips_init("kov-server-tests") == 0;
    if (!started) throw std::runtime_error("libvips did not start");
}

// `size` must equal the components times the format's unit size, such as 3 rationals of 8 bytes
// for 24.
void add_entry(ExifData* data, ExifIfd ifd, ExifTag tag, ExifFormat format, unsigned long components, const void* bytes,
               unsigned int size) {
    ExifMem* mem = exif_mem_new_default();
    ExifEntry* entry = exif_entry_new_mem(mem);
    entry->tag = tag;
    entry->format = format;
    entry->components = components;
    entry->size = size;
    // The entry frees its data through its own allocator, so the buffer has to come from the same
    // ExifMem.
    entry->data = static_cast<unsigned char*>(exif_mem_alloc(mem, size));
    std::memcpy(entry->data, bytes, size);
    exif_content_add_entry(data->ifd[ifd], entry);
    // The IFD holds its own reference to the entry, and the entry one to the allocator, so both
    // local references can go.
    exif_entry_unref(entry);
    exif_mem_unref(mem);
}

void append_le32(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

void append_le24(std::string& out, std::uint32_t value) {
    for (int i = 0; i < 3; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

}  // namespace

std::string make_picture(const std::string& format, int width, int height) {
    start();
    VipsImage* raw = nullptr;
    // Gives two bands holding each pixel's x and y coordinates.
    if (vips_xyz(&raw, width, height, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    ImagePtr xyz(raw);
    VipsImage* scaled = nullptr;
    // The cast clips at 255, so the gradient goes flat beyond that coordinate.
    if (vips_cast_uchar(xyz.get(), &scaled, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    ImagePtr bands(scaled);
    VipsImage* joined = nullptr;
    // Joining the pair with itself gives x, y, x, y; keeping the first three bands leaves x, y, x.
    // The pixel at (10, 20) becomes the colour (10, 20, 10).
    VipsImage* parts[] = {bands.get(), bands.get()};
    if (vips_bandjoin(parts, &joined, 2, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    ImagePtr colour(joined);
    VipsImage* first = nullptr;
    if (vips_extract_band(colour.get(), &first, 0, "n", 3, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    ImagePtr rgb(first);
    rgb->Type = VIPS_INTERPRETATION_sRGB;
    void* out = nullptr;
    std::size_t length = 0;
    std::string suffix = "." + format;
    // "strip" keeps metadata out of the file, so any EXIF found later was put there by the test.
    if (vips_image_write_to_buffer(rgb.get(), suffix.c_str(), &out, &length, "strip", TRUE, nullptr) != 0)
        throw std::runtime_error(vips_error_buffer());
    std::string bytes(static_cast<const char*>(out), length);
    g_free(out);
    return bytes;
}

std::string make_exif_block(int orientation, bool with_location) {
    ExifData* data = exif_data_new();
    exif_data_set_byte_order(data, EXIF_BYTE_ORDER_INTEL);
    // Written low byte first to match the Intel byte order set above: orientation 6 is stored as
    // 06 00.
    unsigned char short_value[2] = {static_cast<unsigned char>(orientation), 0};
    add_entry(data, EXIF_IFD_0, EXIF_TAG_ORIENTATION, EXIF_FORMAT_SHORT, 1, short_value, 2);
    if (with_location) {
        add_entry(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE_REF), EXIF_FORMAT_ASCII, 2, "N", 2);
        unsigned char rational[24] = {};
        // Three little-endian fractions, each a four-byte numerator and denominator: 55/1, 45/1
        // and 0/1, which is 55 degrees 45 minutes north.
        rational[0] = 55, rational[4] = 1, rational[8] = 45, rational[12] = 1, rational[16] = 0, rational[20] = 1;
        add_entry(data, EXIF_IFD_GPS, static_cast<ExifTag>(EXIF_TAG_GPS_LATITUDE), EXIF_FORMAT_RATIONAL, 3, rational,
                  24);
    }
    unsigned char* saved = nullptr;
    unsigned int length = 0;
    exif_data_save_data(data, &saved, &length);
    std::string block(reinterpret_cast<const char*>(saved), length);
    std::free(saved);
    exif_data_unref(data);
    return block;
}

std::string jpeg_with_exif(std::string_view jpeg, std::string_view block) {
    std::string out(jpeg.substr(0, 2));
    // The segment length counts its own two bytes but not the marker, and is stored high byte
    // first: a 100-byte block gives 102, or 00 66. Being 16 bits wide, it limits the block to
    // 65533 bytes.
    std::size_t length = block.size() + 2;
    out += "\xff\xe1";
    out.push_back(static_cast<char>((length >> 8) & 0xff));
    out.push_back(static_cast<char>(length & 0xff));
    out += block;
    out += jpeg.substr(2);
    return out;
}

std::string webp_with_exif(std::string_view webp, int width, int height, std::string_view block) {
    std::string_view tiff = block.substr(6);
    std::string body = "WEBP";
    body += "VP8X";
    // The VP8X payload is 10 bytes: one of flags, three reserved, and three each for width and
    // height, both stored minus one.
    append_le32(body, 10);
    body.push_back(0x08);  // an EXIF chunk follows
    body.append(3, '\0');
    append_le24(body, static_cast<std::uint32_t>(width - 1));
    append_le24(body, static_cast<std::uint32_t>(height - 1));
    // The picture's own chunks, without any metadata the encoder added.
    for (std::size_t at = 12; at + 8 <= webp.size();) {
        std::string_view fourcc = webp.substr(at, 4);
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<std::uint8_t>(webp[at + 4 + i]);
        // Chunks are padded to an even length, and the pad byte is not in the stored size: a size
        // of 5 takes 8 + 5 + 1 = 14 bytes.
        std::size_t whole = 8 + size + (size & 1);
        if (fourcc == "VP8 " || fourcc == "VP8L" || fourcc == "ALPH") body += webp.substr(at, whole);
        at += whole;
    }
    body += "EXIF";
    append_le32(body, static_cast<std::uint32_t>(tiff.size()));
    body += tiff;
    if (tiff.size() & 1) body.push_back('\0');
    std::string out = "RIFF";
    // The RIFF size covers everything after itself, including "WEBP", which is why `body` starts
    // with that word.
    append_le32(out, static_cast<std::uint32_t>(body.size()));
    return out + body;
}

PictureFacts decode_picture(std::string_view bytes) {
    start();
    ImagePtr image(vips_image_new_from_buffer(bytes.data(), bytes.size(), "", nullptr));
    if (!image) throw std::runtime_error(vips_error_buffer());
    double average = 0;
    // libvips opens images lazily, so computing the average forces the pixels to be decoded. The
    // value itself is not used.
    if (vips_avg(image.get(), &average, nullptr) != 0) throw std::runtime_error(vips_error_buffer());
    return {vips_image_get_width(image.get()), vips_image_get_height(image.get())};
}

ExifFacts read_exif(std::string_view file) {
    ExifFacts facts;
    std::string block;
    if (file.substr(0, 4) == "RIFF") {
        std::size_t at = file.find("EXIF", 12);
        if (at == std::string_view::npos) return facts;
        std::uint32_t size = 0;
        for (int i = 3; i >= 0; --i) size = (size << 8) | static_cast<std::uint8_t>(file[at + 4 + i]);
        // The explicit length 6 keeps the two zero bytes that a plain C string would lose.
        block = std::string("Exif\0\0", 6) + std::string(file.substr(at + 8, size));
    } else {
        // libexif finds the EXIF segment in a whole JPEG by itself.
        block = std::string(file);
    }
    ExifData* data = exif_data_new_from_data(reinterpret_cast<const unsigned char*>(block.data()),
                                             static_cast<unsigned int>(block.size()));
    if (data == nullptr) return facts;
    if (ExifEntry* entry = exif_content_get_entry(data->ifd[EXIF_IFD_0], EXIF_TAG_ORIENTATION))
        facts.orientation = exif_get_short(entry->data, exif_data_get_byte_order(data));
    facts.has_location = data->ifd[EXIF_IFD_GPS]->count > 0;
    exif_data_unref(data);
    return facts;
}

}  // namespace kov::test
