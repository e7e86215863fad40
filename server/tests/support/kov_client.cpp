/*
 * Builds the requests a browser or API client would make against the server under test and pulls
 * the useful parts out of the answers. Each request passes through KovClient::send, which stamps
 * the client's source address on it and hands it to send_request. The form flows first load a page
 * for its csrf value and cookie, then post both back to the same target. Tokens are read from the
 * fragment of the redirect that answers a registration. The client keeps no cookies or tokens
 * itself: callers carry them in the returned values.
 */
#include "support/kov_client.hpp"

#include <stdexcept>

namespace kov::test {

// Percent-encodes every byte outside letters, digits and "-._~", so '@' (0x40) becomes "%40" and a
// space "%20", not "+". The loop variable is unsigned because std::isalnum is undefined for
// negative values and the digit lookup needs indexes from 0 to 15.
static std::string encode(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~')
            out.push_back(static_cast<char>(c));
        else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        }
    }
    return out;
}

std::string form_body(const std::map<std::string, std::string>& fields) {
    std::string body;
    for (const auto& [name, value] : fields) {
        if (!body.empty()) body.push_back('&');
        body += encode(name) + "=" + encode(value);
    }
    return body;
}

// Matches on the name followed by '=', so that looking for "a" does not find "ab=1". Attributes
// after the first ';' are cut off; without one the whole value is returned.
std::string set_cookie_pair(const HttpResult& result, const std::string& name) {
    auto [first, last] = result.headers.equal_range("set-cookie");
    for (auto it = first; it != last; ++it)
        if (it->second.rfind(name + "=", 0) == 0) return it->second.substr(0, it->second.find(';'));
    return {};
}

// Values stay percent-encoded. For "/#a=1&b" the result is a="1" and b="", and when a name repeats
// the last value wins.
std::map<std::string, std::string> fragment_of(const std::string& location) {
    std::map<std::string, std::string> out;
    size_t hash = location.find('#');
    if (hash == std::string::npos) return out;
    std::string rest = location.substr(hash + 1);
    size_t start = 0;
    while (start < rest.size()) {
        size_t amp = rest.find('&', start);
        std::string pair = rest.substr(start, amp == std::string::npos ? std::string::npos : amp - start);
        size_t eq = pair.find('=');
        out[pair.substr(0, eq)] = eq == std::string::npos ? "" : pair.substr(eq + 1);
        if (amp == std::string::npos) break;
        start = amp + 1;
    }
    return out;
}

HttpResult KovClient::send(HttpCall call) const {
    call.from = from_;
    return send_request(port_, call);
}

HttpResult KovClient::call(const std::string& method, const std::string& target, const std::string& token,
                           const nlohmann::json& body, const std::string& origin) const {
    HttpCall call{method, target, {}, {}};
    if (!token.empty()) call.headers.emplace_back("Authorization", "Bearer " + token);
    if (!origin.empty()) call.headers.emplace_back("Origin", origin);
    // Only a JSON null means no body; an empty object is still sent, as "{}".
    if (!body.is_null()) {
        call.headers.emplace_back("Content-Type", "application/json");
        call.body = body.dump();
    }
    return send(call);
}

FormSession KovClient::open_form(const std::string& target) const {
    HttpResult page = send({"GET", target, {}, {}});
    if (page.status != 200) throw std::runtime_error("form page answered " + std::to_string(page.status));
    FormSession session;
    const std::string marker = "name=\"csrf\" value=\"";
    size_t at = page.body.find(marker);
    if (at == std::string::npos) throw std::runtime_error("no csrf field");
    // Moves past the marker, so the value runs from here up to the next double quote.
    at += marker.size();
    session.csrf = page.body.substr(at, page.body.find('"', at) - at);
    std::string set_cookie = page.header("set-cookie");
    session.cookie = set_cookie.substr(0, set_cookie.find(';'));
    return session;
}

HttpResult KovClient::submit_sign_in(const std::string& email, const std::string& password, const std::string& mode,
                                     const std::optional<std::string>& state) const {
    std::string target = "/auth/kov/start?redirect=" + encode(redirect());
    // An absent state leaves the parameter out, while an empty one is still sent as "&state=".
    if (state) target += "&state=" + encode(*state);
    FormSession form = open_form(target);
    return send({"POST",
                 target,
                 {{"Content-Type", "application/x-www-form-urlencoded"}, {"Cookie", form.cookie}},
                 form_body({{"csrf", form.csrf}, {"email", email}, {"password", password}, {"mode", mode}})});
}

Tokens KovClient::register_user(const std::string& email, const std::string& password) const {
    HttpResult result = submit_sign_in(email, password, "register");
    if (result.status != 303) throw std::runtime_error("register answered " + std::to_string(result.status));
    auto fragment = fragment_of(result.header("location"));
    // operator[] gives an empty string for a parameter the fragment lacks, so a missing token
    // shows up as an empty field, not an exception.
    return {fragment["access_token"], fragment["refresh_token"], fragment["expires_in"],
            set_cookie_pair(result, "kov_provider_session")};
}

HttpResult KovClient::connect_storage(const std::string& email, const std::string& password) const {
    FormSession form = open_form("/api/auth/yandex/start");
    return send({"POST",
                 "/api/auth/yandex/start",
                 {{"Content-Type", "application/x-www-form-urlencoded"}, {"Cookie", form.cookie}},
                 form_body({{"csrf", form.csrf}, {"email", email}, {"password", password}})});
}

// Both steps rely on their default passwords being the same, since the storage connection signs in
// with the account just registered.
Tokens KovClient::storage_user(const std::string& email) const {
    Tokens tokens = register_user(email);
    HttpResult connected = connect_storage(email);
    if (connected.status != 303) throw std::runtime_error("connect answered " + std::to_string(connected.status));
    return tokens;
}

}  // namespace kov::test
