// Serves the built front end from --web-root: files by path, with the fallback
// to /index.html for paths that are not files (the single-page routes). Never
// serves a file outside the root. Every file goes out with `nosniff` and
// `Referrer-Policy: no-referrer`; pages also with a Content-Security-Policy
// that lets them load and call only their own origin and the services'
// origins, run no inline script, use only their own inline styles (by hash)
// and be framed by no one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/message.hpp"

namespace kov::http {

class StaticFiles {
public:
    // `service_origins`: the origins the pages call besides their own.
    explicit StaticFiles(std::optional<std::filesystem::path> root, std::vector<std::string> service_origins = {});
    // Answers a GET or HEAD for `request.path`.
    Response serve(const Request& request) const;

private:
    std::optional<Response> file_response(const std::filesystem::path& file) const;
    std::string page_policy(std::string_view html) const;

    std::optional<std::filesystem::path> root_;
    std::vector<std::string> service_origins_;
};

}  // namespace kov::http
