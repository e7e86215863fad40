// The address of the client behind a request that came through reverse
// proxies the server trusts.
#pragma once

#include <string>
#include <vector>

#include "http/message.hpp"

namespace kov::http {

// The peer's address, or, when the peer is one of `trusted_proxies`, the
// right-most address of X-Forwarded-For that is not a trusted proxy: a client
// may write anything at the start of that header, but each proxy only appends
// the address it saw. A header that is missing or names nobody else leaves the
// peer's address.
std::string client_address(const Request& request, const std::vector<std::string>& trusted_proxies);

// Whether `text` is an IPv4 or IPv6 address.
bool is_ip_address(const std::string& text);

}  // namespace kov::http
