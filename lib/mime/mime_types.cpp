/*
 * Picks a content type from the path text alone, without opening the file. content_type_for calls
 * mime_type_for, which takes the suffix from extension_of and scans kTypes until an entry matches.
 * No state is kept between calls.
 */
#include "mime/mime_types.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace kov::mime {
namespace {

constexpr std::array<std::pair<std::string_view, std::string_view>, 19> kTypes{{
    {".html", "text/html"},        {".js", "text/javascript"},    {".mjs", "text/javascript"},
    {".css", "text/css"},          {".json", "application/json"}, {".map", "application/json"},
    {".svg", "image/svg+xml"},     {".png", "image/png"},         {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},       {".gif", "image/gif"},         {".webp", "image/webp"},
    {".ico", "image/x-icon"},      {".woff", "font/woff"},        {".woff2", "font/woff2"},
    {".ttf", "font/ttf"},          {".txt", "text/plain"},        {".webmanifest", "application/manifest+json"},
    {".wasm", "application/wasm"},
}};

// The four-iterator std::equal also compares lengths, so ".js" does not match ".json".
bool equal_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        // std::tolower is undefined for negative values, which a plain char can hold for non-ASCII
        // bytes, hence the casts.
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

// The last extension of the file name in `path` with its dot, or empty.
std::string_view extension_of(std::string_view path) {
    // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
    auto name = path.substr(path.find_last_of('/') + 1);
    auto dot = name.find_last_of('.');
    // A leading dot alone is no extension: ".png" gives empty, "a/b.tar.gz" gives ".gz".
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot);
}

}  // namespace

std::string_view mime_type_for(std::string_view path) {
    auto extension = extension_of(path);
    for (const auto& [known, type] : kTypes) {
        if (equal_ignoring_case(extension, known)) return type;
    }
    return "application/octet-stream";
}

std::string content_type_for(std::string_view path) {
    std::string type(mime_type_for(path));
    if (type.starts_with("text/") || type == "application/json") type += "; charset=utf-8";
    return type;
}

}  // namespace kov::mime
