/*
 * Stores and reads user profiles and checks local passwords. Creating a local user writes three
 * linked rows: the profile, the password hash and an identity whose subject is the email. Signing
 * in goes the other way, from the identity to the hash, between the limiter's begin and finish.
 * Emails are compared exactly as passed in, so callers need to run them through normalise_email
 * first.
 */
#include "auth/accounts.hpp"

#include "auth/attempt_limiter.hpp"
#include "auth/passwords.hpp"
#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::auth {

using nlohmann::json;

static json optional_json(const std::optional<std::string>& value) { return value ? json(*value) : json(nullptr); }

json user_json(const User& user) {
    return {{"id", user.id},
            {"email", user.email},
            {"name", optional_json(user.name)},
            {"displayName", optional_json(user.display_name)},
            {"avatarUrl", optional_json(user.avatar_url)},
            {"settings", user.settings}};
}

std::optional<User> find_user(db::Connection& connection, const std::string& id) {
    auto statement =
        connection.prepare("SELECT id, email, name, display_name, avatar_url, settings FROM users WHERE id = ?1");
    statement.bind(1, id);
    if (!statement.step()) return std::nullopt;
    // Parsing with exceptions off gives a discarded value for malformed text; the next check turns
    // that, or any other non-object, into an empty object.
    User user{statement.text(0),          statement.text(1),          statement.optional_text(2),
              statement.optional_text(3), statement.optional_text(4), json::parse(statement.text(5), nullptr, false)};
    if (!user.settings.is_object()) user.settings = json::object();
    return user;
}

// Replaces the stored settings as a whole, without merging; an unknown id changes no row and
// reports nothing.
void save_settings(db::Connection& connection, const std::string& id, const json& settings) {
    connection.prepare("UPDATE users SET settings = ?2 WHERE id = ?1").bind(1, id).bind(2, settings.dump()).run();
}

std::string normalise_email(std::string_view email) {
    std::string normal = common::to_lower(common::trim(email));
    size_t at = normal.find('@');
    if (at == std::string::npos || at == 0 || at + 1 == normal.size() || normal.find('@', at + 1) != std::string::npos)
        return {};
    // The unsigned type matters: where char is signed, UTF-8 bytes above 127 would be negative and
    // fail this test for spaces and control characters.
    for (unsigned char c : normal)
        if (c <= ' ') return {};
    return normal;
}

std::optional<User> create_local_user(db::Connection& connection, const std::string& email, std::string_view password,
                                      std::int64_t now_ms) {
    // Hashed before the transaction opens, so the time it takes is not spent inside it.
    std::string hash = hash_password(password);
    db::Transaction transaction(connection);
    auto taken = connection.prepare("SELECT 1 FROM users WHERE email = ?1");
    if (taken.bind(1, email).step()) return std::nullopt;
    User user;
    // Twelve random bytes make 24 hex digits, so an id has 26 characters.
    user.id = "u-" + crypto::hex_encode(crypto::random_bytes(12));
    user.email = email;
    std::string local_part = email.substr(0, email.find('@'));
    user.name = local_part;
    user.display_name = local_part;
    connection
        .prepare(
            "INSERT INTO users (id, email, name, display_name, avatar_url, settings, created_at)"
            " VALUES (?1, ?2, ?3, ?4, NULL, '{}', ?5)")
        .bind(1, user.id)
        .bind(2, user.email)
        .bind(3, user.name)
        .bind(4, user.display_name)
        .bind(5, now_ms)
        .run();
    connection.prepare("INSERT INTO local_credentials (user_id, password_hash) VALUES (?1, ?2)")
        .bind(1, user.id)
        .bind(2, hash)
        .run();
    // check_local_credentials finds the account by this subject, not by users.email, so code that
    // changes an email has to change both.
    connection.prepare("INSERT INTO identities (provider, subject, user_id) VALUES ('kov', ?1, ?2)")
        .bind(1, user.email)
        .bind(2, user.id)
        .run();
    // The three rows appear together or not at all, so no user is left without a password or an
    // identity.
    transaction.commit();
    return user;
}

SignInAttempt check_local_credentials(db::Connection& connection, const AttemptLimiter& limiter,
                                      const std::string& email, std::string_view password, const std::string& address) {
    // The attempt is counted before the password is looked at. Each one taken here has to reach
    // finish, or it goes on counting as a failure until the window passes.
    auto attempt = limiter.begin(connection, email, address, common::now_ms());
    if (!attempt) return {SignInResult::locked, {}};
    std::string user_id, hash;
    {
        auto statement = connection.prepare(
            "SELECT i.user_id, c.password_hash FROM identities i JOIN local_credentials c ON c.user_id = i.user_id"
            " WHERE i.provider = 'kov' AND i.subject = ?1");
        if (statement.bind(1, email).step()) {
            user_id = statement.text(0);
            hash = statement.text(1);
        }
    }
    // An unknown email is verified against a decoy hash, so it costs a verification too. The
    // user_id test has to come second: placed first, it would skip that work. It also keeps a
    // match with the decoy from counting as a sign-in.
    bool matches = verify_password(user_id.empty() ? decoy_hash() : hash, password) && !user_id.empty();
    // The clock is read again because verification takes time, and a lockout should run from its
    // end.
    limiter.finish(connection, *attempt, !matches, common::now_ms());
    if (!matches) return {SignInResult::wrong_credentials, {}};
    return {SignInResult::ok, user_id};
}

}  // namespace kov::auth
