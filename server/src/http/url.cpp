/*
 * Turns percent-encoded text, form-encoded strings and absolute URLs into plain values, refusing
 * malformed input with an empty optional instead of repairing it. Form parsing splits the raw text
 * first and only then decodes each piece through percent_decode. URL parsing works from left to
 * right, scheme, authority, host, port, and rebuilds a normalized origin from the checked pieces,
 * so different spellings of one origin compare equal. The functions share no state and can be
 * called in any order.
 */
#include "http/url.hpp"

#include <algorithm>
#include <cctype>

namespace kov::http {

// Accepts both letter cases; -1 marks a character that is not a hex digit, which percent_decode
// turns into a refusal.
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
            // Both digits must lie inside the text: "%41" has size 3 and passes at i = 0, while
            // "%4" has size 2 and is refused.
            if (i + 2 >= text.size()) return std::nullopt;
            int hi = hex_value(text[i + 1]), lo = hex_value(text[i + 2]);
            if (hi < 0 || lo < 0) return std::nullopt;
            // The result is a raw byte, so "%C3%A9" gives two bytes, and "%00" puts a NUL into the
            // string. Nothing here checks that the output is valid UTF-8.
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
    // The unsigned type matters: a negative char would be an invalid argument to isalnum and a
    // negative index into the digits. A space becomes "%20", never '+', so percent_decode reads
    // the output back with either setting of its flag.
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
        // Without another '&' the text must be emptied explicitly, because npos + 1 wraps to 0 and
        // the same text would be parsed forever.
        text = amp == std::string_view::npos ? std::string_view{} : text.substr(amp + 1);
        if (pair.empty()) continue;
        size_t eq = pair.find('=');
        // Decoding after the split keeps escaped separators inside a value: "a=1%262" gives the
        // one pair a and "1&2". Only the first '=' separates, so "a=b=c" has the value "b=c".
        auto name = percent_decode(pair.substr(0, eq), true);
        // A name without '=' is kept with an empty value. Repeated names all stay in the multimap.
        auto value = percent_decode(eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1), true);
        if (name && value) out.emplace(std::move(*name), std::move(*value));
    }
    return out;
}

static bool is_lower_alpha(char c) { return c >= 'a' && c <= 'z'; }
static bool is_digit(char c) { return c >= '0' && c <= '9'; }
static bool is_hex(char c) { return is_digit(c) || (c >= 'a' && c <= 'f'); }

static std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// A bracketed IPv6 literal or a name of letters, digits, '-', '_' and '.'
// (already lower-cased).
static bool valid_host(std::string_view host) {
    if (host.empty()) return false;
    if (host.front() == '[') {
        // The shortest bracketed host accepted is "[::]", four characters. This checks the
        // characters and asks for a colon, not the full IPv6 grammar.
        if (host.size() < 4 || host.back() != ']') return false;
        std::string_view inside = host.substr(1, host.size() - 2);
        return std::all_of(inside.begin(), inside.end(), [](char c) { return is_hex(c) || c == ':' || c == '.'; }) &&
               inside.find(':') != std::string_view::npos;
    }
    return std::all_of(host.begin(), host.end(),
                       [](char c) { return is_lower_alpha(c) || is_digit(c) || c == '-' || c == '_' || c == '.'; });
}

// Leading zeros are accepted, so "0080" gives 80. The range is checked after each digit, so the
// value never exceeds 655359 before it is refused and cannot overflow, however long the input is.
static std::optional<unsigned> port_number(std::string_view digits) {
    if (digits.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : digits) {
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
        if (value > 65535) return std::nullopt;
    }
    return value;
}

std::optional<AbsoluteUrl> parse_absolute_url(std::string_view url) {
    for (unsigned char c : url)
        if (c <= 0x20 || c >= 0x7f || c == '\\') return std::nullopt;
    size_t separator = url.find("://");
    // A separator at 0 means an empty scheme; refusing it here also makes the front() call below
    // valid.
    if (separator == std::string_view::npos || separator == 0) return std::nullopt;
    std::string scheme = lower(url.substr(0, separator));
    if (!is_lower_alpha(scheme.front())) return std::nullopt;
    for (char c : scheme)
        if (!is_lower_alpha(c) && !is_digit(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    std::string_view rest = url.substr(separator + 3);
    // A URL without path, query or fragment gives npos, which the minimum turns into the full
    // length, leaving an empty rest.
    size_t end = std::min(rest.find_first_of("/?#"), rest.size());
    // Lower-casing comes before the host check, since valid_host accepts only lower-case letters.
    std::string authority = lower(rest.substr(0, end));
    if (authority.empty() || authority.find_first_of("@%") != std::string::npos) return std::nullopt;
    // The port follows the host's closing bracket, or the first ':' of a name.
    size_t host_end = authority.front() == '[' ? authority.find(']') : authority.find(':');
    // Moves past the bracket, so that for "[::1]:8080" the host is "[::1]" and host_end points at
    // the ':'.
    if (host_end != std::string::npos && authority.front() == '[') ++host_end;
    if (host_end == std::string::npos) host_end = authority.size();
    std::string host = authority.substr(0, host_end);
    if (!valid_host(host)) return std::nullopt;
    std::string origin = scheme + "://" + host;
    if (host_end < authority.size()) {
        // Can fail only after a bracketed host, as in "[::1]x"; a name was already cut at its
        // first ':'.
        if (authority[host_end] != ':') return std::nullopt;
        std::string_view digits = std::string_view(authority).substr(host_end + 1);
        // An empty port is the scheme's default, as browsers read it.
        if (!digits.empty()) {
            // For "h:1:80" the digits are "1:80", and the second ':' makes port_number refuse the
            // URL.
            auto port = port_number(digits);
            if (!port) return std::nullopt;
            bool default_port = (scheme == "http" && *port == 80) || (scheme == "https" && *port == 443);
            if (!default_port) origin += ":" + std::to_string(*port);
        }
    }
    return AbsoluteUrl{std::move(origin), std::string(rest.substr(end))};
}

std::optional<std::string> origin_of(std::string_view url) {
    auto parsed = parse_absolute_url(url);
    if (!parsed) return std::nullopt;
    return std::move(parsed->origin);
}

}  // namespace kov::http
