/*
 * Links a browser cookie to an account through a row keyed by the hash of a random token. Opening
 * a session stores the row and sends the raw token out once; a lookup hashes the cookie that comes
 * back and joins the row to its user. The row also carries the refresh family of the sign-in, and
 * a lookup asks session_live about it, so an unexpired row alone is not enough. Both writers
 * commit before they touch Set-Cookie.
 */
#include "auth/provider_sessions.hpp"

#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::auth {

// The cookie's attributes: the whole origin, never sent by scripts or by
// cross-site posts.
static constexpr std::string_view cookie_attributes = "; Path=/; HttpOnly; SameSite=Lax";

static std::optional<std::string> cookie_hash(const http::Request& request) {
    std::string token = request.cookie(provider_session_cookie);
    if (token.empty()) return std::nullopt;
    return stored_token_hash(token);
}

void open_provider_session(db::Connection& connection, const http::Request& request, http::Response& response,
                           const IssuedTokens& session, std::int64_t now) {
    std::string token = crypto::random_token(32);
    db::Transaction transaction(connection);
    if (auto previous = cookie_hash(request))
        connection.prepare("DELETE FROM provider_sessions WHERE token_hash = ?1").bind(1, *previous).run();
    // Clears expired rows of all users. A row with expires_at equal to now goes too, matching the
    // lookup, which wants expires_at > now.
    connection.prepare("DELETE FROM provider_sessions WHERE expires_at <= ?1").bind(1, now).run();
    connection
        .prepare(
            "INSERT INTO provider_sessions (token_hash, user_id, family, created_at, expires_at)"
            " VALUES (?1, ?2, ?3, ?4, ?5)")
        .bind(1, stored_token_hash(token))
        .bind(2, session.user_id)
        .bind(3, session.family)
        .bind(4, now)
        .bind(5, now + provider_session_lifetime_seconds)
        .run();
    transaction.commit();
    // Max-Age and the row's expires_at come from the same constant, so browser and server forget
    // the session together.
    response.with_header("Set-Cookie", std::string(provider_session_cookie) + "=" + token +
                                           "; Max-Age=" + std::to_string(provider_session_lifetime_seconds) +
                                           std::string(cookie_attributes));
}

std::optional<ProviderAccount> provider_session_account(db::Connection& connection, const http::Request& request,
                                                        std::int64_t now) {
    auto hash = cookie_hash(request);
    if (!hash) return std::nullopt;
    std::string family;
    ProviderAccount account;
    {
        // The block ends this statement before session_live prepares its own on the same
        // connection.
        auto statement = connection.prepare(
            "SELECT s.family, u.id, u.email FROM provider_sessions s JOIN users u ON u.id = s.user_id"
            " WHERE s.token_hash = ?1 AND s.expires_at > ?2");
        if (!statement.bind(1, *hash).bind(2, now).step()) return std::nullopt;
        family = statement.text(0);
        account = {statement.text(1), statement.text(2)};
    }
    // A family can be revoked or run out while this row is still unexpired.
    if (!session_live(connection, family, now)) return std::nullopt;
    return account;
}

void close_provider_sessions(db::Connection& connection, const http::Request& request, http::Response& response,
                             const std::optional<SessionFamily>& ended) {
    auto hash = cookie_hash(request);
    db::Transaction transaction(connection);
    if (ended) {
        connection.prepare("DELETE FROM provider_sessions WHERE family = ?1").bind(1, ended->family).run();
        // The cookie may belong to another family of the same user. With account B's cookie and a
        // logout of account A, the user_id condition spares B's row, `remains` turns true and the
        // cookie stays.
        if (hash)
            connection.prepare("DELETE FROM provider_sessions WHERE token_hash = ?1 AND user_id = ?2")
                .bind(1, *hash)
                .bind(2, ended->user_id)
                .run();
    }
    bool remains = false;
    if (hash) {
        auto statement = connection.prepare("SELECT 1 FROM provider_sessions WHERE token_hash = ?1");
        remains = statement.bind(1, *hash).step();
    }
    transaction.commit();
    if (hash && !remains)
        response.with_header("Set-Cookie",
                             std::string(provider_session_cookie) + "=; Max-Age=0" + std::string(cookie_attributes));
}

}  // namespace kov::auth
