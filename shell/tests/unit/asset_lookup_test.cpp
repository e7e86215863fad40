/*
 * Checks how lookup_asset picks a table entry: the exact path first, then the path with ".html"
 * appended, then "/index.html", and null when that is absent too. The parameterized cases and the
 * hashed-name test use the real embedded table, the others small hand-made ones.
 */
#include "assets/asset_lookup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/embedded_assets.hpp"

namespace kov::shell {
namespace {

struct LookupCase {
    std::string request;
    std::string served;
};

class EmbeddedLookup : public testing::TestWithParam<LookupCase> {};

TEST_P(EmbeddedLookup, ServesThePathTheRuleChooses) {
    const auto* asset = lookup_asset(embedded_assets(), GetParam().request);
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->path, GetParam().served);
}

// A folder name such as "/brand" and a file path with a trailing slash are not entries, so both
// get the page.
INSTANTIATE_TEST_SUITE_P(RealTable, EmbeddedLookup,
                         testing::Values(LookupCase{"/", "/index.html"}, LookupCase{"", "/index.html"},
                                         LookupCase{"/index.html", "/index.html"}, LookupCase{"/index", "/index.html"},
                                         LookupCase{"/statistics", "/index.html"}, LookupCase{"/nope", "/index.html"},
                                         LookupCase{"/assets/x.css", "/index.html"},
                                         LookupCase{"/brand", "/index.html"},
                                         LookupCase{"/favicon.svg", "/favicon.svg"},
                                         LookupCase{"/brand/kov-mark.svg", "/brand/kov-mark.svg"},
                                         LookupCase{"/favicon-32.png/", "/index.html"}));

TEST(EmbeddedLookup, ServesTheHashedScriptAndStylesheetByTheirOwnNames) {
    for (const auto& asset : embedded_assets()) {
        const auto* found = lookup_asset(embedded_assets(), asset.path);
        ASSERT_NE(found, nullptr);
        // Compares addresses, so the lookup must return a pointer into the table itself and not to
        // an equal entry.
        EXPECT_EQ(found, &asset) << asset.path;
    }
}

// A hand-made table shows the ".html" step and its precedence.
constexpr std::uint8_t kNoBytes[] = {0};
const std::vector<EmbeddedAsset> kPages{
    {"/index.html", kNoBytes, 0},
    {"/about.html", kNoBytes, 0},
    {"/notes", kNoBytes, 0},
    {"/notes.html", kNoBytes, 0},
};

TEST(AssetLookup, TriesThePathWithHtmlAppendedBeforeFallingBackToThePage) {
    EXPECT_EQ(lookup_asset(kPages, "/about")->path, "/about.html");
    // "/notes" and "/notes.html" both exist here, so this shows that the exact path wins.
    EXPECT_EQ(lookup_asset(kPages, "/notes")->path, "/notes");
    // Neither "/about.htm" nor "/about.htm.html" is in the table.
    EXPECT_EQ(lookup_asset(kPages, "/about.htm")->path, "/index.html");
}

TEST(AssetLookup, FindsNothingInATableWithoutAPage) {
    const std::vector<EmbeddedAsset> no_page{{"/about.html", kNoBytes, 0}};
    EXPECT_EQ(lookup_asset(no_page, "/"), nullptr);
    EXPECT_EQ(lookup_asset(no_page, "/about")->path, "/about.html");
}

}  // namespace
}  // namespace kov::shell
