#include "auth/tokens.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "crypto/encoding.hpp"

namespace kov::auth {

using nlohmann::json;

TokenService::TokenService(std::string key, std::int64_t access_lifetime)
    : key_(std::move(key)), access_lifetime_(access_lifetime) {}

static const std::string& encoded_header() {
    static const std::string header = crypto::base64url_encode(R"({"alg":"HS256","typ":"JWT"})");
    return header;
}

std::string TokenService::issue(const std::string& user_id, std::int64_t now, const std::string& session) const {
    json payload = {{"sub", user_id}, {"iat", now}, {"exp", now + access_lifetime_}};
    if (!session.empty()) payload["sid"] = session;
    std::string signing_input = encoded_header() + "." + crypto::base64url_encode(payload.dump());
    return signing_input + "." + crypto::base64url_encode(crypto::hmac_sha256(key_, signing_input));
}

std::optional<std::string> TokenService::verify(std::string_view token, std::int64_t now) const {
    auto claims = verify_claims(token, now);
    if (!claims) return std::nullopt;
    return std::move(claims->user_id);
}

std::optional<AccessClaims> TokenService::verify_claims(std::string_view token, std::int64_t now) const {
    size_t first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    size_t second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
    auto header_bytes = crypto::base64url_decode(token.substr(0, first));
    auto payload_bytes = crypto::base64url_decode(token.substr(first + 1, second - first - 1));
    auto signature = crypto::base64url_decode(token.substr(second + 1));
    if (!header_bytes || !payload_bytes || !signature) return std::nullopt;
    json header = json::parse(*header_bytes, nullptr, false);
    if (!header.is_object()) return std::nullopt;
    auto alg = header.find("alg");
    if (alg == header.end() || !alg->is_string() || *alg != "HS256") return std::nullopt;
    std::string expected = crypto::hmac_sha256(key_, token.substr(0, second));
    if (!crypto::equal_constant_time(expected, *signature)) return std::nullopt;
    json payload = json::parse(*payload_bytes, nullptr, false);
    if (!payload.is_object()) return std::nullopt;
    auto sub = payload.find("sub");
    auto exp = payload.find("exp");
    if (sub == payload.end() || !sub->is_string() || sub->get_ref<const std::string&>().empty()) return std::nullopt;
    if (exp == payload.end() || !exp->is_number() || exp->get<double>() <= static_cast<double>(now))
        return std::nullopt;
    AccessClaims claims{sub->get<std::string>(), {}};
    if (auto sid = payload.find("sid"); sid != payload.end()) {
        if (!sid->is_string()) return std::nullopt;
        claims.session = sid->get<std::string>();
    }
    return claims;
}

// Hashing the purpose into its own key keeps a MAC made for one purpose from matching the same
// message under another.
std::string TokenService::mac(std::string_view purpose, std::string_view message) const {
    std::string purpose_key = crypto::hmac_sha256(key_, purpose);
    return crypto::base64url_encode(crypto::hmac_sha256(purpose_key, message));
}

std::string load_signing_key(const std::filesystem::path& data_dir) {
    if (const char* setting = std::getenv("KOV_TOKEN_KEY"); setting && *setting) {
        if (std::strlen(setting) < 32) throw std::runtime_error("KOV_TOKEN_KEY must hold at least 32 characters");
        return setting;
    }
    std::filesystem::path file = data_dir / "token-key";
    // O_EXCL lets one process create the file; another starting at the same time gets EEXIST and
    // reads it below.
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        std::string key = crypto::random_bytes(32);
        bool written = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
        ::close(fd);
        // A partial file is removed, or the next start would find it and take it for the key.
        if (!written) {
            ::unlink(file.c_str());
            throw std::runtime_error("cannot write " + file.string());
        }
        return key;
    }
    if (errno != EEXIST) throw std::runtime_error("cannot create " + file.string() + ": " + std::strerror(errno));
    fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("cannot read " + file.string() + ": " + std::strerror(errno));
    std::string key(64, '\0');
    ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    // Also catches a failed read, which returns -1. Of a longer file, up to 64 bytes are used.
    if (n < 32) throw std::runtime_error(file.string() + " is damaged (expected 32 bytes)");
    key.resize(static_cast<size_t>(n));
    return key;
}

}  // namespace kov::auth
