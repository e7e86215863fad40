// The one table of MIME types by file extension, shared by kov-server's static
// files and the desktop shell's embedded assets.
#pragma once

#include <string>
#include <string_view>

namespace kov::mime {

// The MIME type of a served file, chosen by its last extension
// (case-insensitive): pages, scripts, styles, JSON, images, fonts, text,
// manifests and WebAssembly; anything else is application/octet-stream.
std::string_view mime_type_for(std::string_view path);

// The Content-Type header of a served file: its MIME type, with
// `; charset=utf-8` for text types (text/*, application/json).
std::string content_type_for(std::string_view path);

}  // namespace kov::mime
