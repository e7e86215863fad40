// Serves the built front end from --web-root: files by path, with the fallback
// to /index.html for paths that are not files (the single-page routes). Never
// serves a file outside the root.
#pragma once

#include <filesystem>
#include <optional>

#include "http/message.hpp"

namespace kov::http {

class StaticFiles {
public:
    explicit StaticFiles(std::optional<std::filesystem::path> root);
    // Answers a GET or HEAD for `request.path`.
    Response serve(const Request& request) const;

private:
    std::optional<Response> file_response(const std::filesystem::path& file) const;
    std::optional<std::filesystem::path> root_;
};

}  // namespace kov::http
