// The local provider's side of app::LocalAccounts: the account a browser is
// signed in to (its provider session), else an email and password checked
// against the local credentials, with failures counted against guessing.
#pragma once

#include <optional>

#include "app/local_accounts.hpp"
#include "auth/provider_sessions.hpp"

namespace kov::db {
class Database;
}

namespace kov::auth {

class AttemptLimiter;
class CsrfGuard;
class TokenService;

class AccountForms final : public app::LocalAccounts {
public:
    AccountForms(db::Database& database, const TokenService& tokens, const AttemptLimiter& limiter)
        : database_(database), tokens_(tokens), limiter_(limiter) {}

    http::Response form(const http::Request& request, const app::AccountForm& form) override;
    std::variant<std::string, http::Response> account_of(const http::Request& request,
                                                         const app::AccountForm& form) override;

private:
    std::optional<ProviderAccount> signed_in(const http::Request& request) const;
    // The form with the account's one button when `account` is given, else
    // with the email and password fields.
    http::Response page(const http::Request& request, const app::AccountForm& form, int status, std::string message,
                        std::string email, const std::optional<ProviderAccount>& account) const;

    db::Database& database_;
    const TokenService& tokens_;
    const AttemptLimiter& limiter_;
};

}  // namespace kov::auth
