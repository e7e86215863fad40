#include "auth/sessions.hpp"

#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::auth {

static std::string token_hash(const std::string& token) { return crypto::hex_encode(crypto::sha256(token)); }

static IssuedTokens issue_in_family(db::Connection& connection, const TokenService& tokens, const std::string& user_id,
                                    const std::string& family, std::int64_t now) {
    IssuedTokens issued{user_id, tokens.issue(user_id, now), crypto::random_token(32), tokens.access_lifetime()};
    connection
        .prepare(
            "INSERT INTO refresh_tokens (token_hash, user_id, family, created_at, expires_at)"
            " VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, token_hash(issued.refresh_token))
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

static void revoke_family(db::Connection& connection, const std::string& family, std::int64_t now) {
    connection.prepare("UPDATE refresh_tokens SET revoked_at = ?2 WHERE family = ?1 AND revoked_at IS NULL")
        .bind(1, family)
        .bind(2, now)
        .run();
}

std::optional<IssuedTokens> rotate_session(db::Connection& connection, const TokenService& tokens,
                                           const std::string& refresh_token, std::int64_t now) {
    db::Transaction transaction(connection);
    std::string user_id, family;
    bool spent = false;
    std::int64_t expires_at = 0;
    {
        auto statement = connection.prepare(
            "SELECT user_id, family, expires_at, rotated_at IS NOT NULL OR revoked_at IS NOT NULL"
            " FROM refresh_tokens WHERE token_hash = ?1");
        if (!statement.bind(1, token_hash(refresh_token)).step()) return std::nullopt;
        user_id = statement.text(0);
        family = statement.text(1);
        expires_at = statement.integer(2);
        spent = statement.integer(3) != 0;
    }
    if (spent) {
        // A replayed token: whoever holds the family may be an impostor.
        revoke_family(connection, family, now);
        transaction.commit();
        return std::nullopt;
    }
    if (expires_at <= now) return std::nullopt;
    connection.prepare("UPDATE refresh_tokens SET rotated_at = ?2 WHERE token_hash = ?1")
        .bind(1, token_hash(refresh_token))
        .bind(2, now)
        .run();
    IssuedTokens issued = issue_in_family(connection, tokens, user_id, family, now);
    transaction.commit();
    return issued;
}

void end_session(db::Connection& connection, const std::string& refresh_token, std::int64_t now) {
    db::Transaction transaction(connection);
    std::string family;
    {
        auto statement = connection.prepare("SELECT family FROM refresh_tokens WHERE token_hash = ?1");
        if (!statement.bind(1, token_hash(refresh_token)).step()) return;
        family = statement.text(0);
    }
    revoke_family(connection, family, now);
    transaction.commit();
}

}  // namespace kov::auth
