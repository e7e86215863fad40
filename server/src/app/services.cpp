#include "app/services.hpp"

#include <chrono>

#include "auth/tokens.hpp"
#include "http/json.hpp"

namespace kov::app {

std::string Services::require_user(const http::Request& request) const {
    std::string header = request.header("authorization");
    constexpr std::string_view scheme = "Bearer ";
    if (header.size() > scheme.size() && header.compare(0, scheme.size(), scheme) == 0) {
        if (auto user = tokens.verify(std::string_view(header).substr(scheme.size()), now_seconds())) return *user;
    }
    throw http::HttpError(401, "unauthorized", "Требуется вход: токен доступа отсутствует или недействителен.");
}

std::int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::int64_t now_seconds() { return now_ms() / 1000; }

}  // namespace kov::app
