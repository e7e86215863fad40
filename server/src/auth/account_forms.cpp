/*
 * Renders and answers a form that establishes which local account a browser speaks for. A GET
 * picks the one-button or the password variant from the provider session, and the post is told
 * apart by the hidden account field that page() adds. Failed posts go back through page() with an
 * error status and message, while success yields a user id. Both directions build their CsrfGuard
 * from the form's purpose, so a caller must pass the same purpose when showing and when checking.
 */
#include "auth/account_forms.hpp"

#include "auth/accounts.hpp"
#include "auth/credentials_page.hpp"
#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "db/database.hpp"
#include "http/url.hpp"

namespace kov::auth {

// The one-button form's field naming the account it showed (its email).
static constexpr const char* account_field = "account";
// The query of the address that asks for the email and password form even when
// the browser is signed in (the "another account" link).
static constexpr const char* password_form_query = "with";
static constexpr const char* password_form_value = "password";

std::optional<ProviderAccount> AccountForms::signed_in(const http::Request& request) const {
    auto connection = database_.acquire();
    return provider_session_account(*connection, request, common::now_seconds());
}

http::Response AccountForms::page(const http::Request& request, const app::AccountForm& form, int status,
                                  std::string message, std::string email,
                                  const std::optional<ProviderAccount>& account) const {
    CredentialsPage page;
    page.title = form.title;
    // The form posts back to the address it was shown at, query included.
    page.action = request.raw_target;
    page.message = std::move(message);
    page.hidden = form.hidden;
    page.return_origins = form.return_origins;
    if (account) {
        page.lead = form.account_lead;
        page.account = account->email;
        page.submit_label = form.account_submit;
        // Added to the page's own copy of the hidden fields; account_of reads the presence of this
        // field as the mark of the one-button form.
        page.hidden.emplace_back(account_field, account->email);
        page.link = CredentialsPage::Link{std::string("?") + password_form_query + "=" + password_form_value,
                                          "Войти в другой аккаунт"};
    } else {
        page.lead = form.password_lead;
        page.email = std::move(email);
        page.submit_label = form.password_submit;
    }
    return guarded_page(request, CsrfGuard(tokens_, form.purpose), status, std::move(page));
}

http::Response AccountForms::form(const http::Request& request, const app::AccountForm& form) {
    std::optional<ProviderAccount> account;
    // With "with=password" in the query the session is not looked up, so account stays empty and
    // page() shows the password fields.
    if (request.query_param(password_form_query) != password_form_value) account = signed_in(request);
    return page(request, form, 200, {}, {}, account);
}

std::variant<std::string, http::Response> AccountForms::account_of(const http::Request& request,
                                                                   const app::AccountForm& form) {
    auto fields = http::parse_form(request.body);
    auto field = [&fields](const char* name) {
        auto it = fields.find(name);
        return it == fields.end() ? std::string{} : it->second;
    };
    // Presence decides, not the value: a post with an empty account field is still handled as the
    // one-button form and then fails the email comparison.
    bool one_button = fields.count(account_field) > 0;
    std::string email_field = common::trim(field("email"));
    // Without an account argument the answer is the password form, refilled with the trimmed email
    // but not with the password.
    auto fail = [&](int status, std::string message, const std::optional<ProviderAccount>& account = std::nullopt) {
        return page(request, form, status, std::move(message), email_field, account);
    };
    // Checked before the session or the credentials are used, so a post without a valid token
    // cannot cost a password attempt.
    if (!CsrfGuard(tokens_, form.purpose).check(request, field("csrf")))
        return fail(403, "Форма устарела. Попробуйте ещё раз.", one_button ? signed_in(request) : std::nullopt);

    if (one_button) {
        // The browser's sign-in may have ended or changed hands since the page
        // was shown: then only the email and password will do.
        auto account = signed_in(request);
        // The session is read again and must match what the page showed: a page shown for one
        // account and posted after a switch to another gets 401.
        if (account && account->email == field(account_field)) return account->user_id;
        return fail(401, "Вход в Kov в этом браузере закончился или сменился. Введите email и пароль.");
    }

    std::string password = field("password");
    // The email was trimmed but the password is taken as typed, so spaces at its ends count.
    if (email_field.empty() || password.empty()) return fail(400, "Введите email и пароль.");
    std::string email = normalise_email(email_field);
    // An implausible address stops here, before the limiter, and uses up no attempt.
    if (email.empty()) return fail(400, "Похоже, в адресе email ошибка.");
    auto connection = database_.acquire();
    auto attempt = check_local_credentials(*connection, limiter_, email, password, request.remote_address);
    if (attempt.result == SignInResult::locked)
        return fail(429, "Слишком много неудачных попыток. Подождите минуту и попробуйте снова.");
    if (attempt.result == SignInResult::wrong_credentials) return fail(401, "Неверный email или пароль.");
    // The other two results have returned above, so only ok reaches this line and user_id is set.
    return attempt.user_id;
}

}  // namespace kov::auth
