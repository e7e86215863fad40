// Request targets: percent-decoding, query and form parsing, origins.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/url.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto decoded = kov::http::percent_decode(text)) {
        // Encoding then decoding gives the text back.
        auto round = kov::http::percent_decode(kov::http::percent_encode(*decoded));
        if (!round || *round != *decoded) __builtin_trap();
    }
    (void)kov::http::percent_decode(text, true);
    auto question = text.find('?');
    (void)kov::http::parse_form(question == std::string_view::npos ? text : text.substr(question + 1));
    (void)kov::http::origin_of(text);
    return 0;
}
