// Access tokens: three base64url parts `header.payload.signature`, signed with
// HMAC-SHA-256; the payload holds `sub` (user id), `sid` (the session it
// belongs to, when it has one), `iat` and `exp` (seconds).
// Only the HS256 algorithm is accepted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kov::auth {

// What a valid access token says.
struct AccessClaims {
    std::string user_id;
    std::string session;  // empty for a token of no session
};

class TokenService {
public:
    // `key` is the signing key (raw bytes); `access_lifetime` in seconds.
    TokenService(std::string key, std::int64_t access_lifetime);

    std::string issue(const std::string& user_id, std::int64_t now, const std::string& session = "") const;
    // The claims of a well-formed, correctly signed, unexpired HS256 token.
    std::optional<AccessClaims> verify_claims(std::string_view token, std::int64_t now) const;
    // Its user id.
    std::optional<std::string> verify(std::string_view token, std::int64_t now) const;
    std::int64_t access_lifetime() const { return access_lifetime_; }
    // A MAC of `message` under a key derived for `purpose` (base64url).
    std::string mac(std::string_view purpose, std::string_view message) const;

private:
    std::string key_;
    std::int64_t access_lifetime_;
};

// The signing key: KOV_TOKEN_KEY when set (at least 32 characters), else the
// file `token-key` in the data folder, created with 32 random bytes and mode
// 0600 on first start.
std::string load_signing_key(const std::filesystem::path& data_dir);

}  // namespace kov::auth
