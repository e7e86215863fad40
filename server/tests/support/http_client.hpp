// A minimal blocking HTTP/1.1 client for the tests (one connection per
// request, `Connection: close`).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace kov::test {

struct HttpResult {
    int status = 0;
    std::multimap<std::string, std::string> headers;  // lower-case names
    std::string body;

    std::string header(const std::string& name) const;
    // The body parsed as JSON, kept with the result, so that
    // `for (auto& x : result.json()["list"])` does not dangle.
    const nlohmann::json& json() const {
        if (!parsed_) parsed_ = std::make_shared<nlohmann::json>(nlohmann::json::parse(body));
        return *parsed_;
    }

private:
    mutable std::shared_ptr<nlohmann::json> parsed_;
};

struct HttpCall {
    std::string method = "GET";
    std::string target = "/";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // The loopback address the request comes from (127.0.0.1 when empty).
    std::string from = {};
};

HttpResult send_request(std::uint16_t port, const HttpCall& call);

}  // namespace kov::test
