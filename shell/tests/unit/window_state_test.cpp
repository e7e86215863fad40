/*
 * Checks how the window's placement is turned into text and back, how it is kept in a file, and
 * how a note's title becomes the window's. Placements are compared in their written form, so
 * format_placement is part of each of those checks.
 */
#include "window_state.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace kov::shell {
namespace {

namespace fs = std::filesystem;
constexpr platform::Size kMinimum{1100, 760};

// Gives an absent placement a text of its own, so one table column covers both results.
std::string shown(const std::optional<platform::WindowPlacement>& placement) {
    return placement ? format_placement(*placement) : "nothing";
}

TEST(WindowPlacement, ReadsWhatItWritesAndNothingBroken) {
    struct Case {
        const char* text;
        const char* placement;  // as format_placement writes it, or "nothing"
    };
    // The fields are width, height, a 0 or 1 flag, then x and y, which come together or not at
    // all. A positive size below the minimum is corrected, but a zero, negative or far too large
    // number refuses the whole text.
    const std::vector<Case> cases{
        {"1200 800 0 40 30\n", "1200 800 0 40 30\n"},
        {"1440 960 1", "1440 960 1\n"},
        {"1440 960 1 -8 -8", "1440 960 1 -8 -8\n"},
        // Smaller than the window may be: grown to the minimum.
        {"640 480 0 10 10", "1100 760 0 10 10\n"},
        {"", "nothing"},
        {"1200 800", "nothing"},
        {"1200 800 2", "nothing"},
        {"1200 800 0 40", "nothing"},
        {"1200 800 0 40 30 7", "nothing"},
        {"0 800 0", "nothing"},
        {"-1200 800 0", "nothing"},
        {"99999 800 0", "nothing"},
        {"1200 800 0 40000 30", "nothing"},
        {"wide tall no", "nothing"},
    };
    for (const auto& c : cases) EXPECT_EQ(shown(parse_placement(c.text, kMinimum)), c.placement) << c.text;
}

TEST(WindowPlacement, KeptInTheSettingsFolderAcrossRuns) {
    std::string pattern = (fs::temp_directory_path() / "kov-placement-XXXXXX").string();
    const fs::path folder = ::mkdtemp(pattern.data());
    // The inner folder does not exist yet, so the first load meets a missing file and the save has
    // to create the folder.
    const auto file = folder / "io.kov.desktop" / "window";
    const platform::WindowPlacement fallback{{1440, 960}, std::nullopt, false};

    EXPECT_EQ(format_placement(load_placement(file, fallback, kMinimum)), format_placement(fallback));
    const platform::WindowPlacement moved{{1300, 900}, platform::Point{120, 80}, true};
    ASSERT_TRUE(save_placement(file, moved));
    EXPECT_EQ(format_placement(load_placement(file, fallback, kMinimum)), format_placement(moved));
    EXPECT_FALSE(fs::exists(file.string() + ".partial"));

    // Broken content, like a missing file or no path at all, gives the fallback unchanged.
    std::ofstream(file) << "garbage";
    EXPECT_EQ(format_placement(load_placement(file, fallback, kMinimum)), format_placement(fallback));
    EXPECT_EQ(format_placement(load_placement(std::nullopt, fallback, kMinimum)), format_placement(fallback));
    fs::remove_all(folder);
}

// A Cyrillic letter takes two bytes in UTF-8, so the string constructor that repeats one char
// cannot build it.
std::string repeated(std::string_view text, int times) {
    std::string result;
    for (int i = 0; i < times; ++i) result += text;
    return result;
}

TEST(WindowTitle, TheOpenNotesTitleOnOneShortLine) {
    struct Case {
        std::string note;
        std::string title;
    };
    // Runs of white space become one space and the ends are trimmed; a blank note leaves the
    // program's name. In the last case 50 x and 70 ж make 120 characters but 190 bytes, so the
    // limit counts characters, without the "Kov — " prefix.
    const std::vector<Case> cases{
        {"Дневник", "Kov — Дневник"},
        {"  Планы\n\tна   год  ", "Kov — Планы на год"},
        {"", "Kov Desktop"},
        {" \n\t ", "Kov Desktop"},
        {std::string(200, 'a'), "Kov — " + std::string(120, 'a')},
        // Cut at 120 characters, never inside one.
        {std::string(50, 'x') + repeated("ж", 100), "Kov — " + std::string(50, 'x') + repeated("ж", 70)},
    };
    for (const auto& c : cases) EXPECT_EQ(window_title("Kov Desktop", c.note), c.title) << c.note;
}

}  // namespace
}  // namespace kov::shell
