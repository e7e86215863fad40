#include "assets/mime_types.hpp"

#include <gtest/gtest.h>

#include <string>

namespace kov::shell {
namespace {

struct MimeCase {
  std::string path;
  std::string type;
};

class MimeTypes : public testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypes, FollowTheExtension) { EXPECT_EQ(mimeTypeFor(GetParam().path), GetParam().type); }

INSTANTIATE_TEST_SUITE_P(Extensions, MimeTypes,
                         testing::Values(MimeCase{"/index.html", "text/html"},
                                         MimeCase{"/assets/index-AbC123_x.js", "text/javascript"},
                                         MimeCase{"/assets/index-AbC123_x.css", "text/css"},
                                         MimeCase{"/brand/kov-mark.svg", "image/svg+xml"},
                                         MimeCase{"/favicon-32.png", "image/png"},
                                         MimeCase{"/FAVICON.PNG", "image/png"},
                                         MimeCase{"/page.HTML", "text/html"},
                                         MimeCase{"/data.json", "application/octet-stream"},
                                         MimeCase{"/js", "application/octet-stream"},
                                         MimeCase{"/archive.png.gz", "application/octet-stream"},
                                         MimeCase{"", "application/octet-stream"}));

}  // namespace
}  // namespace kov::shell
