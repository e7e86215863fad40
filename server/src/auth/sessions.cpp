/*
 * Keeps refresh tokens as rows grouped in families. A sign-in starts a family, a refresh adds a
 * row and points the old one at it through `successor`, and a logout or a replay revokes the whole
 * family. Rotated rows are kept, since a replay can be recognised only while its row exists. The
 * public writers open and commit the transaction, and the static helpers run inside it.
 */
#include "auth/sessions.hpp"

#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::auth {

// Unsalted on purpose of lookup: the same token must give the same 64 hex characters to be found
// by equality.
std::string stored_token_hash(std::string_view token) { return crypto::hex_encode(crypto::sha256(token)); }

// The raw refresh token leaves only in the returned struct; the table gets its hash. Each new
// token has the full lifetime counted from `now` (30 * 24 * 3600 = 2592000 seconds), so a session
// that keeps refreshing keeps moving its end.
static IssuedTokens issue_in_family(db::Connection& connection, const TokenService& tokens, const std::string& user_id,
                                    const std::string& family, std::int64_t now) {
    IssuedTokens issued{user_id, tokens.issue(user_id, now), crypto::random_token(32), tokens.access_lifetime(),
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

static void revoke_family(db::Connection& connection, const std::string& family, std::int64_t now) {
    // Covers rotated rows as well, and skips revoked ones so that the first revocation time
    // stands.
    connection.prepare("UPDATE refresh_tokens SET revoked_at = ?2 WHERE family = ?1 AND revoked_at IS NULL")
        .bind(1, family)
        .bind(2, now)
        .run();
}

namespace {

// A row as read, before any judgement on it. `successor` can be empty on a rotated row, because
// SQLite rows from before that column was added have none.
struct StoredToken {
    std::string user_id;
    std::string family;
    std::int64_t expires_at = 0;
    std::optional<std::int64_t> rotated_at;
    bool revoked = false;
    std::optional<std::string> successor;  // the hash of the token it was rotated into
};

std::optional<StoredToken> find_token(db::Connection& connection, const std::string& hash) {
    auto statement = connection.prepare(
        "SELECT user_id, family, expires_at, rotated_at, revoked_at IS NOT NULL, successor"
        " FROM refresh_tokens WHERE token_hash = ?1");
    if (!statement.bind(1, hash).step()) return std::nullopt;
    StoredToken token{statement.text(0), statement.text(1),         statement.integer(2),
                      std::nullopt,      statement.integer(4) != 0, statement.optional_text(5)};
    if (!statement.is_null(3)) token.rotated_at = statement.integer(3);
    return token;
}

// Marks the tokens as rotated into `successor` (keeping an earlier rotation time).
void mark_rotated(db::Connection& connection, const std::string& hash, const std::string& successor, std::int64_t now) {
    // If a reuse moved rotated_at forward, each one would open a new grace period; COALESCE keeps
    // the period tied to the first rotation.
    connection
        .prepare(
            "UPDATE refresh_tokens SET rotated_at = COALESCE(rotated_at, ?2), successor = ?3 WHERE token_hash = ?1")
        .bind(1, hash)
        .bind(2, now)
        .bind(3, successor)
        .run();
}

}  // namespace

std::optional<IssuedTokens> rotate_session(db::Connection& connection, const TokenService& tokens,
                                           const std::string& refresh_token, std::int64_t now) {
    db::Transaction transaction(connection);
    std::string hash = stored_token_hash(refresh_token);
    auto token = find_token(connection, hash);
    if (!token || token->revoked) return std::nullopt;
    // Tested before expiry, so replaying a rotated token revokes the family even when that token
    // has expired.
    if (token->rotated_at) {
        // A reuse right after the rotation (a lost answer, two windows at
        // once) while the successor is still unused gets a pair of the same
        // family; the successor is retired in its favour.
        auto successor = token->successor ? find_token(connection, *token->successor) : std::nullopt;
        // For a rotation at 1000, a reuse at 1030 is within the grace and one at 1031 is not.
        bool within_grace = now - *token->rotated_at <= refresh_reuse_grace_seconds;
        if (within_grace && successor && !successor->rotated_at && !successor->revoked && successor->expires_at > now) {
            // Say A was rotated into B and A comes again: C is issued, and both A and B now point
            // to C. A window holding B can still use it within B's own grace, counted from now, as
            // long as C is unused.
            IssuedTokens issued = issue_in_family(connection, tokens, token->user_id, token->family, now);
            std::string issued_hash = stored_token_hash(issued.refresh_token);
            mark_rotated(connection, *token->successor, issued_hash, now);
            mark_rotated(connection, hash, issued_hash, now);
            transaction.commit();
            return issued;
        }
        // A replayed token: whoever holds the family may be an impostor.
        revoke_family(connection, token->family, now);
        // Needed although the answer is empty, because the revocation must last.
        transaction.commit();
        return std::nullopt;
    }
    if (token->expires_at <= now) return std::nullopt;
    IssuedTokens issued = issue_in_family(connection, tokens, token->user_id, token->family, now);
    mark_rotated(connection, hash, stored_token_hash(issued.refresh_token), now);
    transaction.commit();
    return issued;
}

// Any known token of the family will do, even a rotated or expired one, so a client with an
// outdated token can still log out.
std::optional<SessionFamily> end_session(db::Connection& connection, const std::string& refresh_token,
                                         std::int64_t now) {
    db::Transaction transaction(connection);
    SessionFamily ended;
    {
        auto statement = connection.prepare("SELECT user_id, family FROM refresh_tokens WHERE token_hash = ?1");
        if (!statement.bind(1, stored_token_hash(refresh_token)).step()) return std::nullopt;
        ended = {statement.text(0), statement.text(1)};
    }
    revoke_family(connection, ended.family, now);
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
