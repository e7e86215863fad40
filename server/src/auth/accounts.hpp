// User accounts: profiles with settings, local (email and password)
// credentials, and the identities that link a provider's subject to a user.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace kov::db {
class Connection;
}

namespace kov::auth {

class AttemptLimiter;

struct User {
    std::string id;
    std::string email;
    std::optional<std::string> name;
    std::optional<std::string> display_name;
    std::optional<std::string> avatar_url;
    nlohmann::json settings = nlohmann::json::object();
};

// The profile as the auth service answers it.
nlohmann::json user_json(const User& user);

std::optional<User> find_user(db::Connection& connection, const std::string& id);
void save_settings(db::Connection& connection, const std::string& id, const nlohmann::json& settings);

// Email as stored: trimmed and lower-cased. Empty when it is not plausibly an
// address (one '@' with text on both sides, no spaces).
std::string normalise_email(std::string_view email);

// Creates a user with a local password; nothing when the email is taken.
std::optional<User> create_local_user(db::Connection& connection, const std::string& email, std::string_view password,
                                      std::int64_t now_ms);

enum class SignInResult { ok, wrong_credentials, locked };
struct SignInAttempt {
    SignInResult result;
    std::string user_id;
};
// Checks an email and password, counting failures in the limiter.
SignInAttempt check_local_credentials(db::Connection& connection, const AttemptLimiter& limiter,
                                      const std::string& email, std::string_view password, const std::string& address);

}  // namespace kov::auth
