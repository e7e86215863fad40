// Test helpers that speak Kov's services: JSON calls with a bearer token, the
// sign-in form flow and the storage connection flow.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "support/http_client.hpp"

namespace kov::test {

struct Tokens {
    std::string access;
    std::string refresh;
    std::string expires_in;
    // `name=value` of the local provider's session cookie set by the sign-in.
    std::string provider_cookie;
};

// The hidden csrf field and the cookie that a form page hands out.
struct FormSession {
    std::string csrf;
    std::string cookie;
};

// Form-encodes name/value pairs.
std::string form_body(const std::map<std::string, std::string>& fields);
// `name=value` of the answer's Set-Cookie for that cookie, or empty.
std::string set_cookie_pair(const HttpResult& result, const std::string& name);
// The parameters of a Location's fragment.
std::map<std::string, std::string> fragment_of(const std::string& location);

class KovClient {
public:
    // `from`: the loopback address its requests come from (127.0.0.1 when empty).
    explicit KovClient(std::uint16_t port, std::string from = "") : port_(port), from_(std::move(from)) {}
    std::uint16_t port() const { return port_; }

    HttpResult call(const std::string& method, const std::string& target, const std::string& token = "",
                    const nlohmann::json& body = nullptr, const std::string& origin = "") const;

    // Loads a form page and reads its csrf field and cookie.
    FormSession open_form(const std::string& target) const;
    // Submits the sign-in page: mode "signin" or "register", with the client's
    // sign-in `state` when given.
    HttpResult submit_sign_in(const std::string& email, const std::string& password, const std::string& mode,
                              const std::optional<std::string>& state = std::nullopt) const;
    // Registers a new account and returns its tokens.
    Tokens register_user(const std::string& email, const std::string& password = "correct horse") const;
    // Connects the account's storage through the connect page.
    HttpResult connect_storage(const std::string& email, const std::string& password = "correct horse") const;
    // Registers and connects: a user ready for the storage service.
    Tokens storage_user(const std::string& email) const;

    std::string redirect() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    HttpResult send(HttpCall call) const;

    std::uint16_t port_;
    std::string from_;
};

}  // namespace kov::test
