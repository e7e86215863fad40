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

std::string distFile(std::string_view requestPath) {
  std::ifstream in(fs::path(KOV_WEB_DIST) / requestPath.substr(1), std::ios::binary);
  EXPECT_TRUE(in) << "web/dist lacks " << requestPath;
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(EmbeddedAssets, HoldExactlyTheEightFilesInTheirOrder) {
  const std::vector<std::string> expected{
      "/brand/kov-mark.svg",   "/favicon-32.png", "/favicon\\.svg",         "/assets/[\\w.-]+-[\\w-]+\\.css",
      "/brand/kov-lockup.svg", "/index\\.html",   "/apple-touch-icon.png", "/assets/[\\w.-]+-[\\w-]+\\.js",
  };
  const auto table = embeddedAssets();
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_TRUE(std::regex_match(std::string(table[i].path), std::regex(expected[i])))
        << "entry " << i << " is " << table[i].path;
  }
}

TEST(EmbeddedAssets, DecompressToTheFilesOfTheFrontEndBuild) {
  std::size_t filesInDist = 0;
  for (const auto& entry : fs::recursive_directory_iterator(KOV_WEB_DIST)) filesInDist += entry.is_regular_file();
  EXPECT_EQ(filesInDist, embeddedAssets().size());
  for (const auto& asset : embeddedAssets()) {
    EXPECT_LT(asset.brotli.size(), asset.size + 16) << asset.path;
    EXPECT_EQ(decompressBrotli(asset.brotli, asset.size), distFile(asset.path)) << asset.path;
  }
}

TEST(EmbeddedAssets, ThePageLoadsTheEmbeddedScriptAndStylesheet) {
  const AssetServer server(embeddedAssets());
  const auto page = server.contentOf("/index.html");
  EXPECT_NE(page.find("<title>Kov</title>"), std::string::npos);
  for (const auto& asset : embeddedAssets()) {
    if (asset.path.starts_with("/assets/")) {
      EXPECT_NE(page.find("\"" + std::string(asset.path) + "\""), std::string::npos) << asset.path;
    }
  }
}

// Width and height from a PNG's header, and whether it has an alpha channel.
struct PngHeader {
  unsigned width;
  unsigned height;
  bool rgba;
};

PngHeader pngHeader(const std::string& png) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned>(static_cast<unsigned char>(png.at(i))); };
  const auto word = [&](std::size_t i) { return byte(i) << 24 | byte(i + 1) << 16 | byte(i + 2) << 8 | byte(i + 3); };
  EXPECT_EQ(png.substr(1, 3), "PNG");
  return {word(16), word(20), byte(25) == 6};
}

TEST(EmbeddedAssets, ImagesHaveTheirSizes) {
  const AssetServer server(embeddedAssets());
  const auto favicon = pngHeader(server.contentOf("/favicon-32.png"));
  EXPECT_EQ(favicon.width, 32u);
  EXPECT_EQ(favicon.height, 32u);
  EXPECT_TRUE(favicon.rgba);
  const auto touch = pngHeader(server.contentOf("/apple-touch-icon.png"));
  EXPECT_EQ(touch.width, 180u);
  EXPECT_EQ(touch.height, 180u);
  const auto mark = server.contentOf("/brand/kov-mark.svg");
  EXPECT_NE(mark.find(R"(width="256" height="256")"), std::string::npos);
  const auto lockup = server.contentOf("/brand/kov-lockup.svg");
  EXPECT_NE(lockup.find(R"(width="270" height="72")"), std::string::npos);
  EXPECT_NE(lockup.find(">Kov<"), std::string::npos);
  EXPECT_NE(lockup.find("QUIET THOUGHT SPACE"), std::string::npos);
}

TEST(AssetServer, AnswersWithTheChosenAssetAndItsType) {
  const AssetServer server(embeddedAssets());
  const auto page = server.contentOf("/index.html");
  for (const auto* path : {"/", "/statistics", "/nope"}) {
    const auto response = server.respond(path);
    EXPECT_EQ(response.mimeType, "text/html") << path;
    EXPECT_EQ(response.body, page) << path;
  }
  const auto& script = embeddedAssets().back();
  const auto response = server.respond(script.path);
  EXPECT_EQ(response.mimeType, "text/javascript");
  EXPECT_EQ(response.body, distFile(script.path));
}

TEST(BrotliDecoder, RejectsStreamsThatDoNotDecodeToTheStoredSize) {
  const auto& page = embeddedAssets()[5];
  EXPECT_THROW(decompressBrotli(page.brotli, page.size - 1), BrotliDecodeError);
  EXPECT_THROW(decompressBrotli(page.brotli, page.size + 1), BrotliDecodeError);
  EXPECT_THROW(decompressBrotli(page.brotli.first(page.brotli.size() / 2), page.size), BrotliDecodeError);
  const std::uint8_t garbage[] = {0xff, 0xff, 0xff, 0xff};
  EXPECT_THROW(decompressBrotli(garbage, 10), BrotliDecodeError);
}

}  // namespace
}  // namespace kov::shell
