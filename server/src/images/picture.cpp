#include "images/picture.hpp"

#include <vips/vips.h>

#include <array>
#include <cctype>
#include <memory>
#include <mutex>

namespace kov::images {

namespace {

struct TypeInfo {
    PictureType type;
    std::string_view media_type;
    // A part of the name of the libvips loader that reads the format, in lower case.
    std::string_view loader;
};

constexpr std::array<TypeInfo, 4> kTypes{{
    {PictureType::jpeg, "image/jpeg", "jpeg"},
    {PictureType::png, "image/png", "png"},
    {PictureType::webp, "image/webp", "webp"},
    {PictureType::gif, "image/gif", "gif"},
}};

// Pictures larger than this are refused before their pixels are decoded.
constexpr double kMaxPixels = 150e6;

const TypeInfo& info_of(PictureType type) {
    for (const TypeInfo& info : kTypes)
        if (info.type == type) return info;
    return kTypes.front();
}

struct ImageUnref {
    void operator()(VipsImage* image) const { g_object_unref(image); }
};
using ImagePtr = std::unique_ptr<VipsImage, ImageUnref>;

struct BufferFree {
    void operator()(void* buffer) const { g_free(buffer); }
};

// The libvips error text, cleared for the next call.
std::string take_vips_error() {
    std::string message = vips_error_buffer();
    vips_error_clear();
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) message.pop_back();
    return message;
}

// Refuses bytes another loader than the type's would read.
void require_format(std::string_view bytes, PictureType type) {
    const char* loader = vips_foreign_find_load_buffer(bytes.data(), bytes.size());
    vips_error_clear();
    std::string name = loader == nullptr ? std::string() : std::string(loader);
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name.find(info_of(type).loader) == std::string::npos)
        throw InvalidPicture("the bytes are not a picture of the type given");
}

}  // namespace

std::optional<PictureType> picture_type_of(std::string_view content_type) {
    std::string_view bare = content_type.substr(0, content_type.find(';'));
    while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
    std::string lower;
    for (char c : bare) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    for (const TypeInfo& info : kTypes)
        if (lower == info.media_type) return info.type;
    return std::nullopt;
}

std::string_view media_type_of(PictureType type) { return info_of(type).media_type; }

void start_pictures() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        started = vips_init("kov-server") == 0;
        if (!started) return;
        // Every copy is made once and kept, so nothing is gained by caching
        // operations in memory.
        vips_cache_set_max(0);
        // A damaged picture is refused with its own answer; the library's
        // per-tile warnings would only repeat that in the log.
        g_log_set_handler(
            "VIPS", G_LOG_LEVEL_WARNING, [](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    });
    if (!started) throw std::runtime_error("cannot start libvips: " + take_vips_error());
}

PictureSize measure(std::string_view bytes, PictureType type) {
    require_format(bytes, type);
    ImagePtr image(
        vips_image_new_from_buffer(bytes.data(), bytes.size(), "", "access", VIPS_ACCESS_SEQUENTIAL, nullptr));
    if (!image) throw InvalidPicture(take_vips_error());
    int width = vips_image_get_width(image.get());
    int height = vips_image_get_height(image.get());
    if (width < 1 || height < 1 || static_cast<double>(width) * height > kMaxPixels)
        throw InvalidPicture("the picture has too many pixels");
    if (vips_image_get_orientation_swap(image.get())) std::swap(width, height);
    return {width, height};
}

PictureCopy resized_copy(std::string_view bytes, PictureType type, int max_width) {
    require_format(bytes, type);
    VipsImage* raw = nullptr;
    // The loader reads every byte (a truncated file fails), shrinking on load
    // where the format allows; the copy is turned upright.
    if (vips_thumbnail_buffer(const_cast<char*>(bytes.data()), bytes.size(), &raw, max_width, "height", VIPS_MAX_COORD,
                              "size", VIPS_SIZE_DOWN, "option_string", "fail_on=truncated", nullptr) != 0)
        throw InvalidPicture(take_vips_error());
    ImagePtr image(raw);
    void* out = nullptr;
    std::size_t length = 0;
    bool jpeg = type == PictureType::jpeg;
    int failed =
        jpeg ? vips_jpegsave_buffer(image.get(), &out, &length, "Q", 82, "strip", TRUE, "interlace", FALSE, nullptr)
             : vips_pngsave_buffer(image.get(), &out, &length, "strip", TRUE, "compression", 6, nullptr);
    std::unique_ptr<void, BufferFree> owned(out);
    if (failed != 0) throw InvalidPicture(take_vips_error());
    PictureCopy copy;
    copy.bytes.assign(static_cast<const char*>(out), length);
    copy.media_type = jpeg ? "image/jpeg" : "image/png";
    copy.size = {vips_image_get_width(image.get()), vips_image_get_height(image.get())};
    return copy;
}

}  // namespace kov::images
