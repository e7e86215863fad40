/*
 * Finds a request's client address by walking X-Forwarded-For from right to left, past the listed
 * proxies. The header is read only when the direct peer is itself listed.
 */
#include "http/forwarded.hpp"

#include <arpa/inet.h>

#include <algorithm>

namespace kov::http {
namespace {

std::string trimmed(std::string_view text) {
    const auto begin = text.find_first_not_of(" \t");
    if (begin == std::string_view::npos) return {};
    const auto end = text.find_last_not_of(" \t");
    return std::string(text.substr(begin, end - begin + 1));
}

// Compares text, so an address must be listed in the same spelling as it arrives.
bool trusted(const std::vector<std::string>& proxies, const std::string& address) {
    return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
}

}  // namespace

bool is_ip_address(const std::string& text) {
    unsigned char bytes[16];
    return ::inet_pton(AF_INET, text.c_str(), bytes) == 1 || ::inet_pton(AF_INET6, text.c_str(), bytes) == 1;
}

std::string client_address(const Request& request, const std::vector<std::string>& trusted_proxies) {
    if (!trusted(trusted_proxies, request.remote_address)) return request.remote_address;
    const std::string forwarded = request.header("x-forwarded-for");
    std::string_view rest(forwarded);
    // With proxies A and B listed, peer A and the header "X, Y, B", B is skipped and Y returned; X
    // is never looked at.
    while (!rest.empty()) {
        const auto comma = rest.rfind(',');
        const std::string hop = trimmed(comma == std::string_view::npos ? rest : rest.substr(comma + 1));
        rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(0, comma);
        // An empty or malformed hop ends the walk, as nothing to its left can be relied on.
        if (!is_ip_address(hop)) return request.remote_address;
        if (!trusted(trusted_proxies, hop)) return hop;
    }
    return request.remote_address;
}

}  // namespace kov::http
