/*
 * Serves files from one root directory and answers other page-like paths with index.html. serve()
 * decodes the request path and builds a relative path from its checked segments; file_response()
 * resolves links, reads the file and sets the headers, using page_policy() for HTML. The root is
 * fixed at construction, and serve() answers 404 without one, before file_response() dereferences
 * it.
 */
#include "http/static_files.hpp"

#include <fstream>
#include <sstream>
#include <system_error>

#include "crypto/encoding.hpp"
#include "http/json.hpp"
#include "http/router.hpp"
#include "http/url.hpp"
#include "mime/mime_types.hpp"

namespace kov::http {

namespace fs = std::filesystem;

StaticFiles::StaticFiles(std::optional<fs::path> root, std::vector<std::string> service_origins)
    : service_origins_(std::move(service_origins)) {
    if (root) {
        std::error_code ec;
        fs::path canonical = fs::canonical(*root, ec);
        // Stored in canonical form because file_response() compares it with canonical file paths.
        // A root that cannot be resolved leaves `root_` empty.
        if (!ec) root_ = canonical;
    }
}

std::optional<Response> StaticFiles::file_response(const fs::path& file) const {
    std::error_code ec;
    fs::path canonical = fs::canonical(file, ec);
    if (ec || !fs::is_regular_file(canonical, ec)) return std::nullopt;
    // Symbolic links may not lead out of the root.
    auto relative = canonical.lexically_relative(*root_);
    // With root /srv/www, a link to /srv/www2/x gives "../www2/x" and is refused; a plain prefix
    // comparison would let it pass.
    if (relative.empty() || *relative.begin() == "..") return std::nullopt;
    std::ifstream in(canonical, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    content << in.rdbuf();
    Response response;
    response.content_type = mime::content_type_for(canonical.string());
    response.body = content.str();
    // Files under assets/ may be cached for a year without being checked again, so changed content
    // there needs a new file name.
    bool hashed_asset = !relative.empty() && *relative.begin() == "assets";
    response.with_header("Cache-Control", hashed_asset ? "public, max-age=31536000, immutable" : "no-cache");
    response.with_header("X-Content-Type-Options", "nosniff").with_header("Referrer-Policy", "no-referrer");
    if (canonical.extension() == ".html") {
        // Computed from the very bytes being sent, as the hashes in the policy must match them.
        response.with_header("Content-Security-Policy", page_policy(response.body))
            .with_header("X-Frame-Options", "DENY");
    }
    return response;
}

std::string StaticFiles::page_policy(std::string_view html) const {
    std::string styles = "'self'";
    for (std::size_t at = html.find("<style"); at != std::string_view::npos; at = html.find("<style", at)) {
        std::size_t open_end = html.find('>', at);
        std::size_t close = open_end == std::string_view::npos ? open_end : html.find("</style>", open_end);
        if (close == std::string_view::npos) break;
        // The hash must cover exactly the text between the tags, whitespace included. In
        // "<style>a{}</style>" `open_end` is 6 and `close` is 10, so 3 characters from position 7
        // are hashed.
        styles +=
            " 'sha256-" + crypto::base64_encode(crypto::sha256(html.substr(open_end + 1, close - open_end - 1))) + "'";
        at = close;
    }
    std::string services = "'self'";
    for (const std::string& origin : service_origins_) services += " " + origin;
    return "default-src 'self'; script-src 'self'; style-src " + styles + "; img-src " + services +
           " data: blob:; font-src 'self' data:; connect-src " + services +
           "; object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'";
}

Response StaticFiles::serve(const Request& request) const {
    if (request.method != "GET" && request.method != "HEAD")
        return error_response(405, "method_not_allowed", "Метод не поддерживается для этого адреса.");
    if (!root_) return error_response(404, "not_found", "Адрес не найден.");
    // Decoded before splitting, so that the checks below also see dots and slashes that were
    // percent-encoded.
    auto decoded = percent_decode(request.path);
    if (!decoded || decoded->find('\0') != std::string::npos)
        return error_response(400, "invalid_request", "Некорректный адрес.");
    fs::path relative;
    for (auto segment : split_path(*decoded)) {
        // Skipping these makes "/a//./b/" the same file as "/a/b".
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
    // Reached for "/", for missing paths without an extension and for missing .html files, so the
    // page itself can interpret the address.
    if (auto index = file_response(*root_ / "index.html")) return *index;
    return error_response(404, "not_found", "Адрес не найден.");
}

}  // namespace kov::http
