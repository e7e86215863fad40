#include "auth/sessions.hpp"

#include "auth/revoked_sessions.hpp"
#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::auth {

// Unsalted on purpose of lookup: the same token must give the same 64 hex characters to be found
// by equality.
std::string stored_token_hash(std::string_view token) { return crypto::hex_encode(crypto::sha256(token)); }

static IssuedTokens issue_in_family(db::Connection& connection, const TokenService& tokens, const std::string& user_id,
                                    const std::string& family, std::int64_t now) {
    IssuedTokens issued{user_id, tokens.issue(user_id, now, family), crypto::random_token(32), tokens.access_lifetime(),
                        family};
    connection
        .prepare(
            "INSERT INTO refresh_tokens (token_hash, user_id, family, created_at, expires_at)"
            " VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, stored_token_hash(issued.refresh_token))
        .bind(2, user_id)
        .bind(3, family)
        .bind(4, now)
        .bind(5, now + refresh_lifetime_seconds)
        .run();
    return issued;
}

IssuedTokens start_session(db::Connection& connection, const TokenService& tokens, const std::string& user_id,
                           std::int64_t now) {
    db::Transaction transaction(connection);
    IssuedTokens issued = issue_in_family(connection, tokens, user_id, crypto::random_token(16), now);
    transaction.commit();
    return issued;
}

static void revoke_family(db::Connection& connection, RevokedSessions& revoked, const std::string& user_id,
                          const std::string& family, std::int64_t now) {
    connection.prepare("UPDATE refresh_tokens SET revoked_at = ?2 WHERE family = ?1 AND revoked_at IS NULL")
        .bind(1, family)
        .bind(2, now)
        .run();
    revoked.revoke(connection, user_id, family);
}

namespace {

struct StoredToken {
    std::string user_id;
    std::string family;
    std::int64_t expires_at = 0;
    std::optional<std::int64_t> rotated_at;
    bool revoked = false;
    std::optional<std::string> successor;         // the hash of the token it was rotated into
    std::optional<std::string> successor_sealed;  // the pair it was rotated into, sealed under this token
};

std::optional<StoredToken> find_token(db::Connection& connection, const std::string& hash) {
    auto statement = connection.prepare(
        "SELECT user_id, family, expires_at, rotated_at, revoked_at IS NOT NULL, successor, successor_sealed"
        " FROM refresh_tokens WHERE token_hash = ?1");
    if (!statement.bind(1, hash).step()) return std::nullopt;
    StoredToken token{statement.text(0),         statement.text(1),          statement.integer(2),      std::nullopt,
                      statement.integer(4) != 0, statement.optional_text(5), statement.optional_text(6)};
    if (!statement.is_null(3)) token.rotated_at = statement.integer(3);
    return token;
}

// The key a rotated token's successor pair is sealed under: only the holder
// of the rotated token can read what its rotation answered.
std::string replay_key(const std::string& refresh_token) { return crypto::hmac_sha256(refresh_token, "replay"); }

}  // namespace

std::optional<IssuedTokens> rotate_session(db::Connection& connection, const TokenService& tokens,
                                           RevokedSessions& revoked, const std::string& refresh_token,
                                           std::int64_t now) {
    db::Transaction transaction(connection);
    std::string hash = stored_token_hash(refresh_token);
    auto token = find_token(connection, hash);
    if (!token || token->revoked) return std::nullopt;
    if (token->rotated_at) {
        // A reuse right after the rotation (a lost answer, two windows at
        // once) while the successor is still unused gets the very pair the
        // rotation answered, so the real client's token stays the one in use.
        auto successor = token->successor ? find_token(connection, *token->successor) : std::nullopt;
        bool within_grace = now - *token->rotated_at <= refresh_reuse_grace_seconds;
        if (within_grace && successor && !successor->rotated_at && !successor->revoked && successor->expires_at > now) {
            auto sealed = token->successor_sealed ? crypto::base64url_decode(*token->successor_sealed) : std::nullopt;
            auto pair = sealed ? crypto::open_sealed(replay_key(refresh_token), *sealed) : std::nullopt;
            size_t space = pair ? pair->find(' ') : std::string::npos;
            if (space == std::string::npos) return std::nullopt;
            std::int64_t left = tokens.access_lifetime() - (now - *token->rotated_at);
            return IssuedTokens{token->user_id, pair->substr(0, space), pair->substr(space + 1), left, token->family};
        }
        // A replayed token: whoever holds the family may be an impostor.
        revoke_family(connection, revoked, token->user_id, token->family, now);
        transaction.commit();
        return std::nullopt;
    }
    if (token->expires_at <= now) return std::nullopt;
    IssuedTokens issued = issue_in_family(connection, tokens, token->user_id, token->family, now);
    std::string sealed = crypto::seal(replay_key(refresh_token), issued.access_token + " " + issued.refresh_token);
    connection
        .prepare(
            "UPDATE refresh_tokens SET rotated_at = ?2, successor = ?3, successor_sealed = ?4 WHERE token_hash = ?1")
        .bind(1, hash)
        .bind(2, now)
        .bind(3, stored_token_hash(issued.refresh_token))
        .bind(4, crypto::base64url_encode(sealed))
        .run();
    transaction.commit();
    return issued;
}

std::optional<SessionFamily> end_session(db::Connection& connection, RevokedSessions& revoked,
                                         const std::string& refresh_token, std::int64_t now) {
    db::Transaction transaction(connection);
    SessionFamily ended;
    {
        auto statement = connection.prepare("SELECT user_id, family FROM refresh_tokens WHERE token_hash = ?1");
        if (!statement.bind(1, stored_token_hash(refresh_token)).step()) return std::nullopt;
        ended = {statement.text(0), statement.text(1)};
    }
    revoke_family(connection, revoked, ended.user_id, ended.family, now);
    transaction.commit();
    return ended;
}

bool session_live(db::Connection& connection, const std::string& family, std::int64_t now) {
    auto statement = connection.prepare(
        "SELECT 1 FROM refresh_tokens WHERE family = ?1 AND rotated_at IS NULL AND revoked_at IS NULL"
        " AND expires_at > ?2 LIMIT 1");
    return statement.bind(1, family).bind(2, now).step();
}

}  // namespace kov::auth
