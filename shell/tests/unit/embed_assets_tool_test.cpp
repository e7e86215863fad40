// The build-time tool that turns web/dist into the asset table, run on small
// hand-made folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct ToolRun {
    int status;
    std::string output;
};

class EmbedAssetsTool : public testing::Test {
protected:
    void SetUp() override {
        dist_ = fs::temp_directory_path() / ("kov-embed-test-" + std::to_string(::getpid()));
        fs::remove_all(dist_);
        write("index.html", R"(<script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>)"
                            R"(<link rel="stylesheet" crossorigin href="/assets/style-EfGh5678.css">)");
        for (const auto* file : {"brand/kov-mark.svg", "favicon-32.png", "favicon.svg", "assets/style-EfGh5678.css",
                                 "brand/kov-lockup.svg", "apple-touch-icon.png", "assets/index-AbCd1234.js"}) {
            write(file, std::string("content of ") + file);
        }
    }
    void TearDown() override { fs::remove_all(dist_); }

    void write(const std::string& file, const std::string& content) {
        fs::create_directories((dist_ / file).parent_path());
        std::ofstream(dist_ / file, std::ios::binary) << content;
    }

    ToolRun run_tool(const fs::path& dist) {
        const auto output = dist_.string() + ".cpp";
        const auto command = std::string(KOV_EMBED_ASSETS) + " '" + dist.string() + "' '" + output + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        const int status = pclose(pipe);
        if (status == 0) {
            std::ifstream in(output);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        fs::remove(output);
        return {status, text};
    }

    fs::path dist_;
};

TEST_F(EmbedAssetsTool, WritesTheEightEntriesInTheirOrder) {
    const auto result = run_tool(dist_);
    ASSERT_EQ(result.status, 0) << result.output;
    const std::vector<std::string> order{"\"/brand/kov-mark.svg\"",   "\"/favicon-32.png\"",
                                         "\"/favicon.svg\"",          "\"/assets/style-EfGh5678.css\"",
                                         "\"/brand/kov-lockup.svg\"", "\"/index.html\"",
                                         "\"/apple-touch-icon.png\"", "\"/assets/index-AbCd1234.js\""};
    std::size_t previous = 0;
    for (const auto& path : order) {
        const auto at = result.output.find(path);
        ASSERT_NE(at, std::string::npos) << path;
        EXPECT_GT(at, previous) << path << " is out of order";
        previous = at;
    }
}

struct BadFolder {
    std::string name;
    std::string extra_file;    // written into the folder ("" for none)
    std::string removed_file;  // removed from the folder ("" for none)
    std::string message;       // expected in the tool's error
};

class EmbedAssetsToolRejects : public EmbedAssetsTool, public testing::WithParamInterface<BadFolder> {};

TEST_P(EmbedAssetsToolRejects, FailsNamingTheProblem) {
    const auto& folder = GetParam();
    if (!folder.extra_file.empty()) write(folder.extra_file, "extra");
    if (!folder.removed_file.empty()) fs::remove(dist_ / folder.removed_file);
    const auto result = run_tool(dist_);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find(folder.message), std::string::npos) << result.output;
}

INSTANTIATE_TEST_SUITE_P(
    Folders, EmbedAssetsToolRejects,
    testing::Values(BadFolder{"ExtraFile", "robots.txt", "", "unexpected: /robots.txt"},
                    BadFolder{"ExtraChunk", "assets/chunk-Zz991122.js", "", "more than one .js file"},
                    BadFolder{"MissingLockup", "", "brand/kov-lockup.svg", "missing: /brand/kov-lockup.svg"},
                    BadFolder{"MissingStylesheet", "", "assets/style-EfGh5678.css",
                              "missing: /assets/<name>-<hash>.css"},
                    BadFolder{"StalePage", "assets/index-NewHash1.js", "assets/index-AbCd1234.js",
                              "index.html does not refer to /assets/index-NewHash1.js"}),
    [](const auto& info) { return info.param.name; });

TEST_F(EmbedAssetsTool, FailsWhenTheFolderIsMissing) {
    const auto result = run_tool(dist_ / "nowhere");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("build the front end first"), std::string::npos) << result.output;
}

}  // namespace
