// Sign-in sessions: an access token plus a refresh token. Refresh tokens are
// random, stored only as SHA-256 hashes, rotated on every use; presenting a
// token that was already rotated revokes its whole family, except within 30 s
// of its rotation while its successor is still unused (an answer lost on the
// way, two windows refreshing at once): then it gets the same pair its
// rotation answered. Access tokens name their family, which logout revokes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kov::db {
class Connection;
}

namespace kov::auth {

class RevokedSessions;
class TokenService;

inline constexpr std::int64_t refresh_lifetime_seconds = 30LL * 24 * 3600;
inline constexpr std::int64_t refresh_reuse_grace_seconds = 30;

struct IssuedTokens {
    std::string user_id;
    std::string access_token;
    std::string refresh_token;
    std::int64_t expires_in;
    std::string family;  // the session the pair belongs to, the same through every rotation
};

// The user and family of a session.
struct SessionFamily {
    std::string user_id;
    std::string family;
};

// How a random session token is stored: its SHA-256, hex-encoded.
std::string stored_token_hash(std::string_view token);

// A new session (a new refresh family) for the user.
IssuedTokens start_session(db::Connection& connection, const TokenService& tokens, const std::string& user_id,
                           std::int64_t now);
// Rotates a refresh token; nothing when it is unknown, expired, revoked or
// already rotated outside the grace above (then the family is revoked).
std::optional<IssuedTokens> rotate_session(db::Connection& connection, const TokenService& tokens,
                                           RevokedSessions& revoked, const std::string& refresh_token,
                                           std::int64_t now);
// Revokes the refresh token's family (its access tokens too); the family
// ended, or nothing when the token is unknown.
std::optional<SessionFamily> end_session(db::Connection& connection, RevokedSessions& revoked,
                                         const std::string& refresh_token, std::int64_t now);
// Whether the family can still be refreshed: it has an unrotated, unrevoked, unexpired token.
bool session_live(db::Connection& connection, const std::string& family, std::int64_t now);

}  // namespace kov::auth
