/*
 * Compares the asset table built into the program with the front-end folder at KOV_WEB_DIST, and
 * checks the AssetServer and the Brotli decoder that work on it. dist_file supplies the original
 * bytes, against which decompressed entries and server answers are compared. The table and the
 * folder must come from the same front-end build, or the file count and contents differ. Some
 * tests find entries by position, relying on the fixed order that the first test checks.
 */
#include "assets/embedded_assets.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "assets/asset_server.hpp"
#include "assets/brotli_decoder.hpp"

namespace kov::shell {
namespace {

namespace fs = std::filesystem;

// Dropping the leading slash matters: joined with an absolute path, fs::path would discard the
// folder. A file that cannot be opened records a failure and yields an empty string, so the
// calling test goes on.
std::string dist_file(std::string_view request_path) {
    std::ifstream in(fs::path(KOV_WEB_DIST) / request_path.substr(1), std::ios::binary);
    EXPECT_TRUE(in) << "web/dist lacks " << request_path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Where the page's stylesheet and script stand in the table.
constexpr std::size_t kStylesheetEntry = 3;
constexpr std::size_t kScriptEntry = 7;

// The patterns leave the stylesheet and script names open, since their hash changes with the
// content.
TEST(EmbeddedAssets, StartWithTheEightPageFilesThenHoldTheRestInPathOrder) {
    const std::vector<std::string> expected{
        "/brand/kov-mark.svg",   "/favicon-32.png", "/favicon\\.svg",        "/assets/[\\w.-]+-[\\w-]+\\.css",
        "/brand/kov-lockup.svg", "/index\\.html",   "/apple-touch-icon.png", "/assets/[\\w.-]+-[\\w-]+\\.js",
    };
    const auto table = embedded_assets();
    ASSERT_GE(table.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_TRUE(std::regex_match(std::string(table[i].path), std::regex(expected[i])))
            << "entry " << i << " is " << table[i].path;
    }
    // Starts at the second entry after the eight, so that entry 9 is compared with entry 8 and
    // never entry 8 with the script at 7.
    for (std::size_t i = expected.size() + 1; i < table.size(); ++i) {
        EXPECT_LT(table[i - 1].path, table[i].path) << "entry " << i << " is out of order";
    }
}

TEST(EmbeddedAssets, DecompressToTheFilesOfTheFrontEndBuild) {
    std::size_t files_in_dist = 0;
    // Each regular file adds 1 and each folder 0. Equal counts, together with the content check
    // below, mean that no file of the folder is left out.
    for (const auto& entry : fs::recursive_directory_iterator(KOV_WEB_DIST)) files_in_dist += entry.is_regular_file();
    EXPECT_EQ(files_in_dist, embedded_assets().size());
    for (const auto& asset : embedded_assets()) {
        // Brotli can make small or incompressible content slightly larger, so a few extra bytes
        // are allowed.
        EXPECT_LT(asset.brotli.size(), asset.size + 16) << asset.path;
        EXPECT_EQ(decompress_brotli(asset.brotli, asset.size), dist_file(asset.path)) << asset.path;
    }
}

TEST(EmbeddedAssets, ThePageLoadsTheEmbeddedScriptAndStylesheet) {
    const AssetServer server(embedded_assets());
    const auto page = server.content_of("/index.html");
    EXPECT_NE(page.find("<title>Kov</title>"), std::string::npos);
    for (const auto entry : {kStylesheetEntry, kScriptEntry}) {
        const auto path = std::string(embedded_assets()[entry].path);
        EXPECT_NE(page.find("\"" + path + "\""), std::string::npos) << path;
    }
}

// Width and height from a PNG's header, and whether it has an alpha channel.
struct PngHeader {
    unsigned width;
    unsigned height;
    bool rgba;
};

// After the 8-byte signature and 8 bytes of chunk length and type, the header's data starts at
// byte 16: width, height, bit depth, then the colour type at byte 25, where 6 means RGB with
// alpha. A string that is too short makes at() throw.
PngHeader png_header(const std::string& png) {
    // Going through unsigned char keeps bytes above 127 from turning negative where char is
    // signed.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(png.at(i))); };
    // PNG numbers are big-endian: the bytes 0, 0, 0, 180 give 180.
    const auto word = [&](std::size_t i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
    EXPECT_EQ(png.substr(1, 3), "PNG");
    return {word(16), word(20), byte(25) == 6};
}

TEST(EmbeddedAssets, ImagesHaveTheirSizes) {
    const AssetServer server(embedded_assets());
    const auto favicon = png_header(server.content_of("/favicon-32.png"));
    EXPECT_EQ(favicon.width, 32u);
    EXPECT_EQ(favicon.height, 32u);
    EXPECT_TRUE(favicon.rgba);
    const auto touch = png_header(server.content_of("/apple-touch-icon.png"));
    EXPECT_EQ(touch.width, 180u);
    EXPECT_EQ(touch.height, 180u);
    const auto mark = server.content_of("/brand/kov-mark.svg");
    EXPECT_NE(mark.find(R"(width="256" height="256")"), std::string::npos);
    const auto lockup = server.content_of("/brand/kov-lockup.svg");
    EXPECT_NE(lockup.find(R"(width="270" height="72")"), std::string::npos);
    EXPECT_NE(lockup.find(">Kov<"), std::string::npos);
    EXPECT_NE(lockup.find("QUIET THOUGHT SPACE"), std::string::npos);
}

TEST(AssetServer, AnswersWithTheChosenAssetAndItsType) {
    const AssetServer server(embedded_assets());
    const auto page = server.content_of("/index.html");
    // Paths without a file of their own get the page itself and its type, not an error.
    for (const auto* path : {"/", "/statistics", "/nope"}) {
        const auto response = server.respond(path);
        EXPECT_EQ(response.mime_type, "text/html") << path;
        EXPECT_EQ(response.body, page) << path;
    }
    const auto& script = embedded_assets()[kScriptEntry];
    const auto response = server.respond(script.path);
    EXPECT_EQ(response.mime_type, "text/javascript");
    EXPECT_EQ(response.body, dist_file(script.path));
}

TEST(BrotliDecoder, RejectsStreamsThatDoNotDecodeToTheStoredSize) {
    // Entry 5 is /index.html in the fixed order.
    const auto& page = embedded_assets()[5];
    EXPECT_THROW(decompress_brotli(page.brotli, page.size - 1), BrotliDecodeError);
    EXPECT_THROW(decompress_brotli(page.brotli, page.size + 1), BrotliDecodeError);
    // The size is right here but half of the stream is gone, so the decoder must notice input that
    // ends early.
    EXPECT_THROW(decompress_brotli(page.brotli.first(page.brotli.size() / 2), page.size), BrotliDecodeError);
    const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
    EXPECT_THROW(decompress_brotli(garbage, 10), BrotliDecodeError);
}

}  // namespace
}  // namespace kov::shell
