// kov-embed-assets: compresses the front end's build output (web/dist) with
// Brotli and writes the C++ source of the shell's embedded asset table.
//
//   kov-embed-assets <dist folder> <output .cpp>
//
// The folder must hold exactly the eight files the shell serves; anything
// missing or extra fails the build with a message naming the files.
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

// The one content-hashed file directly under /assets/ with this extension.
std::optional<std::string> hashed_asset(const std::vector<std::string>& files, const std::string& extension,
                                        std::vector<std::string>& problems) {
    std::vector<std::string> found;
    for (const auto& file : files) {
        const fs::path path(file);
        if (path.parent_path() == "/assets" && path.extension() == extension) found.push_back(file);
    }
    if (found.size() == 1) return found.front();
    if (found.empty()) {
        problems.push_back("missing: /assets/<name>-<hash>" + extension);
    } else {
        for (const auto& file : found) problems.push_back("more than one " + extension + " file: " + file);
    }
    return std::nullopt;
}

// The served paths in the table's fixed order.
std::vector<std::string> table_paths(const std::vector<std::string>& files) {
    std::vector<std::string> problems;
    const auto stylesheet = hashed_asset(files, ".css", problems);
    const auto script = hashed_asset(files, ".js", problems);
    const std::vector<std::string> order{
        "/brand/kov-mark.svg",   "/favicon-32.png", "/favicon.svg",          stylesheet.value_or(""),
        "/brand/kov-lockup.svg", "/index.html",     "/apple-touch-icon.png", script.value_or(""),
    };
    for (const auto& path : order) {
        if (!path.empty() && !std::binary_search(files.begin(), files.end(), path))
            problems.push_back("missing: " + path);
    }
    for (const auto& file : files) {
        if (std::find(order.begin(), order.end(), file) == order.end()) problems.push_back("unexpected: " + file);
    }
    if (!problems.empty()) {
        std::string message = "web/dist does not hold exactly the eight files the shell embeds:";
        for (const auto& problem : problems) message += "\n  " + problem;
        throw Failure(message);
    }
    return order;
}

// The page must load the very script and stylesheet that are embedded.
void check_page_refers_to(const std::string& page, const std::vector<std::string>& paths) {
    for (const auto& path : paths) {
        if (path.rfind("/assets/", 0) == 0 && page.find("\"" + path + "\"") == std::string::npos) {
            throw Failure("web/dist/index.html does not refer to " + path + "; rebuild the front end");
        }
    }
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
        entries << "    {\"" << paths[i] << "\", kAsset" << i << ", " << content.size() << "},\n";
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
        const auto paths = table_paths(list_files(dist));
        check_page_refers_to(read_file(dist / "index.html"), paths);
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
