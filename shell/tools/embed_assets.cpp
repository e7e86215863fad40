// kov-embed-assets: compresses the front end's build output (web/dist) with
// Brotli and writes the C++ source of the shell's embedded asset table.
//
//   kov-embed-assets <dist folder> <output .cpp>
//
// The table starts with the eight files every page load needs (brand mark,
// icons, stylesheet, lockup, page, touch icon, script) in that order, then
// holds every other file of the folder in path order. A missing file, a page
// that names a file the build did not make, or a built file the page no longer
// uses (left over from an earlier build) fails the build with a message naming
// the files.
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw Failure("cannot read " + file.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every regular file under the folder, as a request path ("/assets/x.js").
std::vector<std::string> list_files(const fs::path& dist) {
    std::vector<std::string> paths;
    for (const auto& entry : fs::recursive_directory_iterator(dist)) {
        if (entry.is_directory()) continue;
        std::string path("/");
        path += fs::relative(entry.path(), dist).generic_string();
        paths.push_back(std::move(path));
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

// The build's own output: files under /assets/, named with a content hash.
bool is_built_asset(const std::string& path) { return path.rfind("/assets/", 0) == 0; }

// Whether a file's text may refer to other built files by name.
bool may_refer_to_files(const std::string& path) {
    const auto extension = fs::path(path).extension();
    return extension == ".html" || extension == ".js" || extension == ".mjs" || extension == ".css";
}

// The one file directly under /assets/ with this extension that the page loads.
std::optional<std::string> page_asset(const std::vector<std::string>& files, const std::string& page,
                                      const std::string& extension, std::vector<std::string>& problems) {
    std::vector<std::string> found;
    for (const auto& file : files) {
        const fs::path path(file);
        if (path.parent_path() == "/assets" && path.extension() == extension &&
            page.find("\"" + file + "\"") != std::string::npos) {
            found.push_back(file);
        }
    }
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        problems.push_back("missing: /assets/<name>-<hash>" + extension + " loaded by /index.html");
    } else {
        for (const auto& file : found) problems.push_back("more than one " + extension + " file in the page: " + file);
    }
    return std::nullopt;
}

// Every "/assets/..." path the page names must be a built file; one that is not
// means the page comes from another build than the files beside it.
void check_page_references(const std::vector<std::string>& files, const std::string& page,
                           std::vector<std::string>& problems) {
    for (auto at = page.find("\"/assets/"); at != std::string::npos; at = page.find("\"/assets/", at + 1)) {
        const auto end = page.find('"', at + 1);
        if (end == std::string::npos) break;
        const auto path = page.substr(at + 1, end - at - 1);
        if (!std::binary_search(files.begin(), files.end(), path))
            problems.push_back("stale: /index.html refers to " + path + ", which is not built");
    }
}

// Every built file must be reachable from the page through the file names the
// page and the files it reaches mention (the entry script names its chunks, the
// stylesheet its fonts); one that nothing reaches is left over from an earlier build.
void check_built_files_reachable(const fs::path& dist, const std::vector<std::string>& files,
                                 std::vector<std::string>& problems) {
    std::vector<std::string> unreached;
    for (const auto& file : files) {
        if (is_built_asset(file)) unreached.push_back(file);
    }
    std::vector<std::string> to_read{"/index.html"};
    while (!to_read.empty()) {
        const auto text = read_file(dist / to_read.back().substr(1));
        to_read.pop_back();
        const auto reached = std::stable_partition(unreached.begin(), unreached.end(), [&](const std::string& file) {
            return text.find(fs::path(file).filename().string()) == std::string::npos;
        });
        for (auto it = reached; it != unreached.end(); ++it) {
            if (may_refer_to_files(*it)) to_read.push_back(*it);
        }
        unreached.erase(reached, unreached.end());
    }
    for (const auto& file : unreached) problems.push_back("stale: " + file + " is not used by the page");
}

// The served paths: the eight files of the page's shell in their fixed order,
// then every other file of the folder in path order.
std::vector<std::string> table_paths(const fs::path& dist, const std::vector<std::string>& files) {
    std::vector<std::string> problems;
    const bool has_page = std::binary_search(files.begin(), files.end(), "/index.html");
    const auto page = has_page ? read_file(dist / "index.html") : std::string();
    const auto stylesheet = page_asset(files, page, ".css", problems);
    const auto script = page_asset(files, page, ".js", problems);
    const std::vector<std::string> order{
        "/brand/kov-mark.svg",   "/favicon-32.png", "/favicon.svg",          stylesheet.value_or(""),
        "/brand/kov-lockup.svg", "/index.html",     "/apple-touch-icon.png", script.value_or(""),
    };
    for (const auto& path : order) {
        if (!path.empty() && !std::binary_search(files.begin(), files.end(), path))
            problems.push_back("missing: " + path);
    }
    if (has_page) {
        check_page_references(files, page, problems);
        check_built_files_reachable(dist, files, problems);
    }
    if (!problems.empty()) {
        std::string message = "web/dist does not match the page it holds:";
        for (const auto& problem : problems) message += "\n  " + problem;
        throw Failure(message);
    }
    auto table = order;
    for (const auto& file : files) {
        if (std::find(order.begin(), order.end(), file) == order.end()) table.push_back(file);
    }
    return table;
}

// The path as the body of a C++ string literal.
std::string string_literal(const std::string& text) {
    std::string out;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || c == '?' || byte < 0x20 || byte >= 0x7f) {
            static constexpr char kOctal[] = "01234567";
            out += '\\';
            out += kOctal[byte >> 6];
            out += kOctal[(byte >> 3) & 7];
            out += kOctal[byte & 7];
        } else {
            out += c;
        }
    }
    return out;
}

std::vector<std::uint8_t> compress(const std::string& content) {
    std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, content.size(),
                               reinterpret_cast<const std::uint8_t*>(content.data()), &size, out.data())) {
        throw Failure("Brotli compression failed");
    }
    out.resize(size);
    return out;
}

std::string byte_array(const std::vector<std::uint8_t>& bytes) {
    std::ostringstream out;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out << static_cast<unsigned>(bytes[i]) << ',';
        if (i % 24 == 23) out << '\n';
    }
    return out.str();
}

std::string generate_source(const fs::path& dist, const std::vector<std::string>& paths) {
    std::ostringstream arrays;
    std::ostringstream entries;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto content = read_file(dist / paths[i].substr(1));
        arrays << "constexpr std::uint8_t kAsset" << i << "[] = {\n" << byte_array(compress(content)) << "};\n";
        entries << "    {\"" << string_literal(paths[i]) << "\", kAsset" << i << ", " << content.size() << "},\n";
    }
    return "// Generated by kov-embed-assets from web/dist; do not edit.\n"
           "#include \"assets/embedded_assets.hpp\"\n\n"
           "namespace kov::shell {\nnamespace {\n\n" +
           arrays.str() + "\nconstexpr EmbeddedAsset kTable[] = {\n" + entries.str() +
           "};\n\n}  // namespace\n\nstd::span<const EmbeddedAsset> embedded_assets() { return kTable; }\n\n"
           "}  // namespace kov::shell\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kov-embed-assets <dist folder> <output .cpp>\n";
        return 2;
    }
    const fs::path dist(argv[1]);
    const fs::path output(argv[2]);
    try {
        if (!fs::is_directory(dist))
            throw Failure(dist.string() + " is not a folder; build the front end first (make web)");
        const auto paths = table_paths(dist, list_files(dist));
        const auto temporary = fs::path(output).concat(".tmp");
        std::ofstream out(temporary, std::ios::binary);
        out << generate_source(dist, paths);
        if (!out.flush()) throw Failure("cannot write " + temporary.string());
        out.close();
        fs::rename(temporary, output);
    } catch (const std::exception& error) {
        std::cerr << "kov-embed-assets: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
