// The build-time tool that turns web/dist into the asset table, run on small
// hand-made folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The status is what pclose returns, so 0 means success but another value is not the plain exit
// code. The output is the generated source after a success and the tool's messages after a
// failure.
struct ToolRun {
    int status;
    std::string output;
};

class EmbedAssetsTool : public testing::Test {
protected:
    // Builds the smallest folder the tool accepts: the page and the seven other files of the fixed
    // order. Each test then adds, rewrites or removes files before it runs the tool.
    void SetUp() override {
        // The process id keeps test processes that run at the same time apart, and the removal
        // clears leftovers of an earlier process with the same id.
        dist_ = fs::temp_directory_path() / ("kov-embed-test-" + std::to_string(::getpid()));
        fs::remove_all(dist_);
        // The tool finds the page's script and stylesheet by their quoted paths, so the quotes
        // around both matter.
        write("index.html", R"(<script type="module" crossorigin src="/assets/index-AbCd1234.js"></script>)"
                            R"(<link rel="stylesheet" crossorigin href="/assets/style-EfGh5678.css">)");
        for (const auto* file : {"brand/kov-mark.svg", "favicon-32.png", "favicon.svg", "assets/style-EfGh5678.css",
                                 "brand/kov-lockup.svg", "apple-touch-icon.png", "assets/index-AbCd1234.js"}) {
            write(file, std::string("content of ") + file);
        }
    }
    void TearDown() override { fs::remove_all(dist_); }

    // Replaces a file that already exists, which lets a test give the script or stylesheet new
    // content. The temporary stream closes at the end of its statement, so the content is on disk
    // before the tool starts.
    void write(const std::string& file, const std::string& content) {
        fs::create_directories((dist_ / file).parent_path());
        std::ofstream(dist_ / file, std::ios::binary) << content;
    }

    ToolRun run_tool(const fs::path& dist) {
        // Stands beside the folder, not in it, so the result is never one of the files the tool
        // lists.
        const auto output = dist_.string() + ".cpp";
        // The quotes keep paths with spaces whole, and 2>&1 brings the tool's errors, which go to
        // stderr, into the pipe.
        const auto command = std::string(KOV_EMBED_ASSETS) + " '" + dist.string() + "' '" + output + "' 2>&1";
        FILE* pipe = popen(command.c_str(), "r");
        std::string text;
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
        // Waits for the tool to end, so the output file is complete when it is read below.
        const int status = pclose(pipe);
        if (status == 0) {
            std::ifstream in(output);
            text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        // Also runs after a failure, when there may be no file; removing a missing file is not an
        // error.
        fs::remove(output);
        return {status, text};
    }

    fs::path dist_;
};

// The request paths of the generated table, in its order.
std::vector<std::string> table_paths(const std::string& source) {
    std::vector<std::string> paths;
    // Matches only entry lines: four spaces, a brace, the quoted path and the array name. Stopping
    // at the next quote is enough because the tool writes a quote inside a path as an octal
    // escape. The "re" delimiter is needed because the pattern itself contains a parenthesis
    // followed by a quote.
    const std::regex entry(R"re(\n    \{"(/[^"]*)", kAsset)re");
    for (std::sregex_iterator it(source.begin(), source.end(), entry), end; it != end; ++it) paths.push_back((*it)[1]);
    return paths;
}

const std::vector<std::string> kPageShell{"/brand/kov-mark.svg",        "/favicon-32.png",          "/favicon.svg",
                                          "/assets/style-EfGh5678.css", "/brand/kov-lockup.svg",    "/index.html",
                                          "/apple-touch-icon.png",      "/assets/index-AbCd1234.js"};

TEST_F(EmbedAssetsTool, WritesTheEightEntriesInTheirOrder) {
    const auto result = run_tool(dist_);
    ASSERT_EQ(result.status, 0) << result.output;
    EXPECT_EQ(table_paths(result.output), kPageShell);
}

// "/brand/a-first.svg" sorts before "/brand/kov-mark.svg" but still comes after the eight, because
// only the remaining files are in path order. The chunk and the font must be named by the script
// and the stylesheet, or the tool would call them stale.
TEST_F(EmbedAssetsTool, PutsEveryOtherFileAfterTheEightInPathOrder) {
    // The entry script names its lazily loaded chunk, the stylesheet its font.
    write("assets/index-AbCd1234.js", R"(import("./chunks/statistics-Zz991122.js"))");
    write("assets/style-EfGh5678.css", R"(@font-face{src:url(/assets/sora-latin-500-normal-Qq11.woff2)})");
    write("assets/chunks/statistics-Zz991122.js", "export const page = 1;");
    // The explicit length keeps all seven bytes; without it the string would end at the null byte,
    // after four.
    write("assets/sora-latin-500-normal-Qq11.woff2", std::string("wOF2\0\x01\xff", 7));
    write("robots.txt", "User-agent: *");
    write("brand/a-first.svg", "<svg/>");
    const auto result = run_tool(dist_);
    ASSERT_EQ(result.status, 0) << result.output;
    auto expected = kPageShell;
    for (const auto* path : {"/assets/chunks/statistics-Zz991122.js", "/assets/sora-latin-500-normal-Qq11.woff2",
                             "/brand/a-first.svg", "/robots.txt"}) {
        expected.emplace_back(path);
    }
    EXPECT_EQ(table_paths(result.output), expected);
    EXPECT_EQ(run_tool(dist_).output, result.output) << "the table differs between two runs";
}

TEST_F(EmbedAssetsTool, EscapesFileNamesInTheGeneratedSource) {
    write(R"(odd "name"\.txt)", "x");
    const auto result = run_tool(dist_);
    ASSERT_EQ(result.status, 0) << result.output;
    // A quote is byte 34, octal 042, and a backslash is byte 92, octal 134. The tool writes three
    // digits each time, so a digit that follows in the name cannot become part of the escape.
    EXPECT_NE(result.output.find(R"("/odd \042name\042\134.txt")"), std::string::npos) << result.output;
}

// One way to spoil the folder from SetUp. The name becomes part of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct BadFolder {
    std::string name;
    std::string extra_file;    // written into the folder ("" for none)
    std::string removed_file;  // removed from the folder ("" for none)
    std::string message;       // expected in the tool's error
};

// Adds only the parameter interface, because the fixture already derives from testing::Test and
// TestWithParam would bring in a second copy of it.
class EmbedAssetsToolRejects : public EmbedAssetsTool, public testing::WithParamInterface<BadFolder> {};

TEST_P(EmbedAssetsToolRejects, FailsNamingTheProblem) {
    const auto& folder = GetParam();
    if (!folder.extra_file.empty()) write(folder.extra_file, "extra");
    if (!folder.removed_file.empty()) fs::remove(dist_ / folder.removed_file);
    const auto result = run_tool(dist_);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find(folder.message), std::string::npos) << result.output;
}

// A missing stylesheet is expected as "stale" because the page still names it. In StalePage the
// new script does exist, but the page names the old one. The left-over files fail because no file
// reached from the page mentions their names.
INSTANTIATE_TEST_SUITE_P(
    Folders, EmbedAssetsToolRejects,
    testing::Values(BadFolder{"MissingLockup", "", "brand/kov-lockup.svg", "missing: /brand/kov-lockup.svg"},
                    BadFolder{"MissingPage", "", "index.html", "missing: /index.html"},
                    BadFolder{"MissingStylesheet", "", "assets/style-EfGh5678.css",
                              "stale: /index.html refers to /assets/style-EfGh5678.css, which is not built"},
                    BadFolder{"StalePage", "assets/index-NewHash1.js", "assets/index-AbCd1234.js",
                              "stale: /index.html refers to /assets/index-AbCd1234.js"},
                    BadFolder{"LeftOverChunk", "assets/chunks/statistics-Old00000.js", "",
                              "stale: /assets/chunks/statistics-Old00000.js is not used by the page"},
                    BadFolder{"LeftOverFont", "assets/manrope-latin-400-normal-Old0.woff2", "",
                              "stale: /assets/manrope-latin-400-normal-Old0.woff2 is not used by the page"}),
    [](const auto& info) { return info.param.name; });

// The search for used files starts at the page and never reaches the old script, so the chunk that
// script names is not reached either and both are reported.
TEST_F(EmbedAssetsTool, FailsOnALeftOverChunkThatOnlyALeftOverScriptNames) {
    write("assets/index-Old11111.js", R"(import("./chunks/statistics-Old00000.js"))");
    write("assets/chunks/statistics-Old00000.js", "export const page = 0;");
    const auto result = run_tool(dist_);
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("stale: /assets/index-Old11111.js"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("stale: /assets/chunks/statistics-Old00000.js"), std::string::npos) << result.output;
}

TEST_F(EmbedAssetsTool, FailsWhenTheFolderIsMissing) {
    const auto result = run_tool(dist_ / "nowhere");
    EXPECT_NE(result.status, 0);
    EXPECT_NE(result.output.find("build the front end first"), std::string::npos) << result.output;
}

}  // namespace
