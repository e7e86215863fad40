#include "http/static_files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "http/json.hpp"
#include "http/router.hpp"
#include "http/url.hpp"
#include "mime/mime_types.hpp"

namespace kov::http {

namespace fs = std::filesystem;

StaticFiles::StaticFiles(std::optional<fs::path> root) {
    if (root) {
        std::error_code ec;
        fs::path canonical = fs::canonical(*root, ec);
        if (!ec) root_ = canonical;
    }
}

std::optional<Response> StaticFiles::file_response(const fs::path& file) const {
    std::error_code ec;
    fs::path canonical = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(canonical, ec)) return std::nullopt;
    // Symbolic links may not lead out of the root.
    auto relative = canonical.lexically_relative(*root_);
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::ifstream in(canonical, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    Response response;
    response.content_type = mime::content_type_for(canonical.string());
    response.body = content.str();
    bool hashed_asset = !relative.empty() && *relative.begin() == "assets";
    response.with_header("Cache-Control", hashed_asset ? "public, max-age=31536000, immutable" : "no-cache");
    response.with_header("X-Content-Type-Options", "nosniff");
    return response;
}

Response StaticFiles::serve(const Request& request) const {
    if (request.method != "GET" && request.method != "HEAD")
        return error_response(405, "method_not_allowed", "Метод не поддерживается для этого адреса.");
    if (!root_) return error_response(404, "not_found", "Адрес не найден.");
    auto decoded = percent_decode(request.path);
    if (!decoded || decoded->find('\0') != std::string::npos)
        return error_response(400, "invalid_request", "Некорректный адрес.");
    fs::path relative;
    for (auto segment : split_path(*decoded)) {
        if (segment.empty() || segment == ".") continue;
        if (segment == ".." || segment.find('\\') != std::string_view::npos)
            return error_response(404, "not_found", "Адрес не найден.");
        relative /= std::string(segment);
    }
    if (!relative.empty()) {
        if (auto file = file_response(*root_ / relative)) return *file;
        // A missing file that looks like an asset is a real 404, not the page.
        if (relative.has_extension() && relative.extension() != ".html")
            return error_response(404, "not_found", "Файл не найден.");
    }
    if (auto index = file_response(*root_ / "index.html")) return *index;
    return error_response(404, "not_found", "Адрес не найден.");
}

}  // namespace kov::http
