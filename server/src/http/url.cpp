/*
 * Converts between percent-encoded text and raw bytes, splits form text into decoded pairs, and
 * reduces a URL to a normalised origin that can be compared as a string. Form parsing relies on
 * the decoder and drops the pairs it refuses. The functions share no changing state and report bad
 * input through an empty optional or a skipped pair.
 */
#include "http/url.hpp"

#include <algorithm>
#include <cctype>

namespace kov::http {

static int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // Both digits must exist before they are read: "%41" passes with i = 0 and size 3,
            // while "%4" is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // The result is one raw byte, for example 4 * 16 + 1 = 65 or 'A'. The output may hold
            // NUL or bytes that are not UTF-8.
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else if (c == '+' && plus_is_space) {
            out.push_back(' ');
        } else {
            out.push_back(c);
        }
    }
    return out;
}

std::string percent_encode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps c >> 4 a valid index for bytes above 127: 0xC3 becomes "%C3".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::multimap<std::string, std::string> parse_form(std::string_view text) {
    std::multimap<std::string, std::string> out;
    while (!text.empty()) {
        size_t amp = text.find('&');
        std::string_view pair = text.substr(0, amp);
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        // Splitting comes before decoding, so an escaped %26 or %3D stays part of the data. Only
        // the first '=' separates: "a=b=c" gives the value "b=c", and "a" alone gives an empty
        // value.
        auto name = percent_decode(pair.substr(0, eq), true);
        auto value = percent_decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
        if (name && value) out.emplace(std::move(*name), std::move(*value));
    }
    return out;
}

std::optional<std::string> origin_of(std::string_view url) {
    size_t colon = url.find("://");
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    std::string scheme(url.substr(0, colon));
    for (char c : scheme)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view rest = url.substr(colon + 3);
    size_t end = rest.find_first_of("/?#");
    std::string authority(rest.substr(0, end));
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    std::transform(authority.begin(), authority.end(), authority.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    // Split the port off (an IPv6 literal keeps its brackets).
    size_t port_colon = authority.rfind(':');
    // A ']' after the last colon means that colon belongs to an IPv6 address: "[::1]" has no port,
    // "[::1]:8080" has one.
    if (port_colon != std::string::npos && authority.find(']', port_colon) == std::string::npos) {
        std::string port = authority.substr(port_colon + 1);
        if (port.empty() || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
            return std::nullopt;
        if ((scheme == "http" && port == "80") || (scheme == "https" && port == "443")) authority.resize(port_colon);
    }
    return scheme + "://" + authority;
}

}  // namespace kov::http
