/*
 * Keeps one flat list of routes for all services and finds a handler by walking it in the order of
 * registration. Patterns and paths go through the same split_path() and are compared segment by
 * segment. The first match wins, so a literal pattern has to be added before a `{name}` pattern
 * that would also match it. dispatch() runs the handler it finds, while knows_path() and
 * body_limit() only repeat the match.
 */
#include "http/router.hpp"

#include <exception>
#include <iostream>

#include "common/log.hpp"
#include "http/json.hpp"
#include "http/url.hpp"

namespace kov::http {

const std::array<ServiceMount, 5>& service_mounts() {
    static const std::array<ServiceMount, 5> mounts{{
        {ServiceId::storage, "storage", "/api", "api", 8787},
        {ServiceId::auth, "auth", "", "auth", 8788},
        {ServiceId::ai, "ai", "", "ai", 8789},
        {ServiceId::stats, "stats", "/stats", "stats", 8793},
        {ServiceId::notifications, "notifications", "/notifications", "notifications", 8794},
    }};
    return mounts;
}

std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> out;
    // `/a/b` gives `a` and `b`, but `/a/` gives `a` and an empty segment, so a trailing slash
    // makes a different path. `/` and an empty path both give one empty segment.
    size_t start = path.empty() || path[0] != '/' ? 0 : 1;
    while (start <= path.size()) {
        size_t slash = path.find('/', start);
        if (slash == std::string_view::npos) {
            out.push_back(path.substr(start));
            break;
        }
        out.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return out;
}

void Router::add(ServiceId service, std::string method, std::string pattern, Handler handler,
                 std::optional<std::size_t> max_body) {
    std::vector<std::string> segments;
    for (auto segment : split_path(pattern)) segments.emplace_back(segment);
    routes_.push_back({service, std::move(method), std::move(segments), std::move(handler), max_body});
}

// Matches the pattern against the path's segments, collecting parameters.
static bool match_segments(const std::vector<std::string>& pattern, const std::vector<std::string_view>& path,
                           std::map<std::string, std::string>& params) {
    if (pattern.size() != path.size()) return false;
    std::map<std::string, std::string> found;
    for (size_t i = 0; i < pattern.size(); ++i) {
        const std::string& want = pattern[i];
        if (want.size() > 2 && want.front() == '{' && want.back() == '}') {
            if (path[i].empty()) return false;
            // Decoding comes after the split, so an encoded slash stays inside its parameter and
            // cannot add a segment.
            auto decoded = percent_decode(path[i]);
            if (!decoded) return false;
            found[want.substr(1, want.size() - 2)] = std::move(*decoded);
        } else if (want != path[i]) {
            return false;
        }
    }
    // Written only on a full match, so a failed attempt leaves the caller's map alone.
    params = std::move(found);
    return true;
}

bool Router::knows_path(ServiceId service, std::string_view path) const {
    auto segments = split_path(path);
    std::map<std::string, std::string> params;
    for (const Route& route : routes_)
        if (route.service == service && match_segments(route.segments, segments, params)) return true;
    return false;
}

// An empty result means either that no route matched or that the route has no limit of its own.
std::optional<std::size_t> Router::body_limit(ServiceId service, const std::string& method,
                                              std::string_view path) const {
    auto segments = split_path(path);
    std::map<std::string, std::string> params;
    for (const Route& route : routes_)
        if (route.service == service && route.method == method && match_segments(route.segments, segments, params))
            return route.max_body;
    return std::nullopt;
}

Response Router::dispatch(ServiceId service, Request& request) const {
    auto segments = split_path(request.path);
    const Route* chosen = nullptr;
    bool path_known = false;
    for (const Route& route : routes_) {
        if (route.service != service) continue;
        std::map<std::string, std::string> params;
        if (!match_segments(route.segments, segments, params)) continue;
        // Set before the method is compared, so that a path known only with other methods answers
        // 405 and not 404.
        path_known = true;
        if (route.method == request.method || (request.method == "HEAD" && route.method == "GET")) {
            chosen = &route;
            request.params = std::move(params);
            break;
        }
    }
    if (!chosen) {
        if (path_known) return error_response(405, "method_not_allowed", "Метод не поддерживается для этого адреса.");
        return error_response(404, "not_found", "Адрес не найден.");
    }
    try {
        // `around_` may call the lambda again, and each run gets the same Request, with whatever
        // the earlier run changed in it.
        if (around_) return around_([chosen, &request] { return chosen->handler(request); });
        return chosen->handler(request);
    } catch (const HttpError& error) {
        return error_response(error.status(), error.code(), error.what(), error.details());
    } catch (const std::exception& error) {
        // The details go to the log alone; the client gets a fixed message.
        common::log_failure("answering " + request.method + " " + request.path, error.what());
        return error_response(500, "internal_error", "Внутренняя ошибка сервера.");
    }
}

}  // namespace kov::http
