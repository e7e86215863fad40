/*
 * Checks the mapping from a path's extension to its MIME type, and content_type_for, which adds a
 * UTF-8 charset to text types. Paths without a known extension get application/octet-stream.
 */
#include "mime/mime_types.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kov::mime {
namespace {

struct MimeCase {
    std::string path;
    std::string type;
};

class MimeTypes : public testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypes, FollowTheExtension) { EXPECT_EQ(mime_type_for(GetParam().path), GetParam().type); }

TEST(ContentTypes, NameTheCharsetOfTextOnly) {
    EXPECT_EQ(content_type_for("/index.html"), "text/html; charset=utf-8");
    // Only the last extension counts, so ".js.map" is a map file, served as JSON, which gets a
    // charset like text.
    EXPECT_EQ(content_type_for("/assets/app.js.map"), "application/json; charset=utf-8");
    EXPECT_EQ(content_type_for("/favicon-32.png"), "image/png");
    EXPECT_EQ(content_type_for("/blob"), "application/octet-stream");
}

// Upper-case extensions match too. "/.png" is a dot file without an extension, "/js" has no dot,
// and "/archive.png.gz" goes by its unknown last extension.
INSTANTIATE_TEST_SUITE_P(
    Extensions, MimeTypes,
    testing::Values(MimeCase{"/index.html", "text/html"}, MimeCase{"/assets/index-AbC123_x.js", "text/javascript"},
                    MimeCase{"/assets/index-AbC123_x.css", "text/css"},
                    MimeCase{"/brand/kov-mark.svg", "image/svg+xml"}, MimeCase{"/favicon-32.png", "image/png"},
                    MimeCase{"/FAVICON.PNG", "image/png"}, MimeCase{"/page.HTML", "text/html"},
                    MimeCase{"/data.json", "application/json"}, MimeCase{"/fonts/sora.WOFF2", "font/woff2"},
                    MimeCase{"/.png", "application/octet-stream"}, MimeCase{"/js", "application/octet-stream"},
                    MimeCase{"/archive.png.gz", "application/octet-stream"}, MimeCase{"", "application/octet-stream"}));

}  // namespace
}  // namespace kov::mime
