/*
 * Looks up headers, query parameters, cookies and route parameters of a parsed request. Absence is
 * not an error: it gives an empty string, or nullopt for a query parameter.
 */
#include "http/message.hpp"

namespace kov::http {

std::string Request::header(const std::string& lower_name) const {
    auto it = headers.find(lower_name);
    return it == headers.end() ? std::string{} : it->second;
}

std::optional<std::string> Request::query_param(const std::string& name) const {
    auto it = query.find(name);
    if (it == query.end()) return std::nullopt;
    return it->second;
}

std::string Request::cookie(std::string_view name) const {
    // The view refers to the string stored in the map, so the loop cuts it up without copying.
    std::string_view cookies = headers.count("cookie") ? std::string_view(headers.at("cookie")) : "";
    while (!cookies.empty()) {
        size_t end = cookies.find(';');
        std::string_view pair = cookies.substr(0, end);
        cookies = end == std::string_view::npos ? std::string_view{} : cookies.substr(end + 1);
        while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
        size_t eq = pair.find('=');
        // Splits at the first '=' only, so "a=b=c" gives the value "b=c" for a. A piece without
        // '=' is skipped.
        if (eq != std::string_view::npos && pair.substr(0, eq) == name) return std::string(pair.substr(eq + 1));
    }
    return {};
}

const std::string& Request::param(const std::string& name) const {
    // Shared by every miss, so that a reference can be returned.
    static const std::string empty;
    auto it = params.find(name);
    return it == params.end() ? empty : it->second;
}

}  // namespace kov::http
