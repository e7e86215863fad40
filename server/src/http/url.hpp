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

// The origin `scheme://host[:port]` of an absolute URL, lower-cased, with the
// scheme's default port left out; nothing when the URL has no scheme or host.
std::optional<std::string> origin_of(std::string_view url);

}  // namespace kov::http
