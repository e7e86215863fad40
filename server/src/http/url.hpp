// Percent-encoding, query strings and origins of URLs.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kov::http {

// Decodes %XX escapes (and '+' as space when `plus_is_space`). Returns
// nothing for a malformed escape.
std::optional<std::string> percent_decode(std::string_view text, bool plus_is_space = false);
// Encodes everything except unreserved characters (RFC 3986).
std::string percent_encode(std::string_view text);
// Parses `a=1&b=2` (form encoding); malformed pairs are skipped.
std::multimap<std::string, std::string> parse_form(std::string_view text);

// An absolute URL split as a browser splits it: its origin
// `scheme://host[:port]` (lower-cased, the port as a number, the scheme's
// default port left out) and the rest (path, query and fragment, empty or
// starting with '/', '?' or '#').
struct AbsoluteUrl {
    std::string origin;
    std::string rest;
};

// The URL's parts; nothing when it holds a control character, a space, a
// backslash or a byte outside ASCII, names a user, or its host or port are not
// what a browser would accept (`http://h:1:80/` is refused, not read as `h:1`).
// Both parts are then safe to put into a header.
std::optional<AbsoluteUrl> parse_absolute_url(std::string_view url);

// The origin of an absolute URL as parse_absolute_url reads it.
std::optional<std::string> origin_of(std::string_view url);

}  // namespace kov::http
