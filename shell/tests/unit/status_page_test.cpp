/*
 * Checks that failure_page escapes HTML characters in a message and keeps its line break.
 */
#include "services/status_page.hpp"

#include <gtest/gtest.h>

namespace kov::shell::services {
namespace {

TEST(StatusPage, AFailureMessageIsShownAsTextWhateverItHolds) {
    const auto page = failure_page("kov-server: <script>alert('x')</script> & \"quoted\"\nsecond line");
    EXPECT_NE(page.find("Не удалось запустить службы Kov"), std::string::npos);
    // Searches the whole page, so the page's own markup must not contain a script tag either.
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("&lt;script&gt;alert(&#39;x&#39;)&lt;/script&gt; &amp; &quot;quoted&quot;\nsecond line"),
              std::string::npos);
}

}  // namespace
}  // namespace kov::shell::services
