// The local identity provider "kov": a server-rendered page where a user
// signs in with an email and a password, or registers; the browser is then
// remembered as signed in (auth/provider_sessions.hpp).
#include <chrono>
#include <cstdlib>

#include "app/services.hpp"
#include "auth/accounts.hpp"
#include "auth/attempt_limiter.hpp"
#include "auth/credentials_page.hpp"
#include "auth/passwords.hpp"
#include "auth/provider_sessions.hpp"
#include "auth/providers.hpp"
#include "auth/sessions.hpp"
#include "common/clock.hpp"
#include "common/utf8.hpp"
#include "db/database.hpp"
#include "http/origins.hpp"
#include "http/router.hpp"
#include "http/url.hpp"

namespace kov::auth {
namespace {

// Registrations from one address, limited like failed sign-ins: 20 within 15
// minutes (or KOV_REGISTRATIONS_PER_ADDRESS, 1 to 100000, for a test bed whose
// many accounts all come from one address), then none for a minute.
AttemptLimiter::Limits registration_limits() {
    AttemptLimiter::Limits limits;
    limits.per_pair = 0;
    limits.per_address = 20;
    if (const char* setting = std::getenv("KOV_REGISTRATIONS_PER_ADDRESS")) {
        char* end = nullptr;
        long value = std::strtol(setting, &end, 10);
        if (end != setting && *end == '\0' && value >= 1 && value <= 100000)
            limits.per_address = static_cast<std::size_t>(value);
    }
    return limits;
}

class LocalProvider : public IdentityProvider {
public:
    std::string id() const override { return "kov"; }

    void register_routes(http::Router& router, app::Services& services) override {
        router.add(http::ServiceId::auth, "GET", "/auth/kov/start",
                   [&services](http::Request& request) { return start_page(services, request); });
        router.add(http::ServiceId::auth, "POST", "/auth/kov/start",
                   [this, &services](http::Request& request) { return submit(services, request); });
    }

private:
    static CredentialsPage page_for(const app::Services& services, const http::Request& request) {
        CredentialsPage page;
        // The sign-in's redirect goes to one of these (allowed_redirect).
        const auto& allowed = services.origins.allowed();
        page.return_origins.assign(allowed.begin(), allowed.end());
        page.title = "Вход в Kov";
        page.lead = "Войдите по электронной почте и паролю или создайте новый аккаунт.";
        page.action = request.raw_target;
        page.modes = {{"signin", "Войти"}, {"register", "Создать аккаунт"}};
        return page;
    }

    // The page with a fresh CSRF field (and its cookie when the browser has none).
    static http::Response render(const app::Services& services, const http::Request& request, int status,
                                 CredentialsPage page) {
        return guarded_page(request, CsrfGuard(services.tokens, "kov-sign-in"), status, std::move(page));
    }

    // The page for a start request that cannot go on (no allowed redirect, a state too long).
    static http::Response bad_start() {
        CredentialsPage page;
        page.title = "Вход в Kov";
        page.message = "Адрес возврата не указан или не разрешён. Откройте вход из приложения Kov.";
        page.form = false;
        return html_page(400, page);
    }

    // The state travels in the form's target (the start address with its query).
    static http::Response start_page(app::Services& services, http::Request& request) {
        if (!allowed_redirect(services, request) || !sign_in_state(request)) return bad_start();
        return render(services, request, 200, page_for(services, request));
    }

    http::Response submit(app::Services& services, http::Request& request) {
        auto redirect = allowed_redirect(services, request);
        auto state = sign_in_state(request);
        if (!redirect || !state) return bad_start();
        auto form = http::parse_form(request.body);
        auto field = [&form](const char* name) {
            auto it = form.find(name);
            return it == form.end() ? std::string{} : it->second;
        };
        CredentialsPage page = page_for(services, request);
        page.email = common::trim(field("email"));
        auto fail = [&](int status, std::string message) {
            page.message = std::move(message);
            return render(services, request, status, page);
        };
        if (!CsrfGuard(services.tokens, "kov-sign-in").check(request, field("csrf")))
            return fail(403, "Форма устарела. Попробуйте ещё раз.");
        std::string mode = field("mode");
        std::string password = field("password");
        if (page.email.empty() || password.empty()) return fail(400, "Введите email и пароль.");
        std::string email = normalise_email(page.email);
        if (email.empty()) return fail(400, "Похоже, в адресе email ошибка.");
        auto connection = services.database.acquire();
        std::string user_id;
        if (mode == "register") {
            if (common::utf16_length(password) < min_password_length)
                return fail(400, "Пароль должен быть не короче 8 символов.");
            auto attempt = registrations_.begin(*connection, email, request.remote_address, common::now_ms());
            if (!attempt)
                return fail(429, "Слишком много регистраций с этого адреса. Подождите немного и попробуйте снова.");
            // Every registration counts, whether or not it creates an account.
            registrations_.finish(*connection, *attempt, true, common::now_ms());
            auto user = create_local_user(*connection, email, password, common::now_ms());
            if (!user) return fail(409, "Аккаунт с таким email уже есть. Войдите или укажите другой email.");
            user_id = user->id;
        } else if (mode == "signin") {
            auto attempt =
                check_local_credentials(*connection, services.sign_in_limiter, email, password, request.remote_address);
            if (attempt.result == SignInResult::locked)
                return fail(429, "Слишком много неудачных попыток. Подождите минуту и попробуйте снова.");
            if (attempt.result == SignInResult::wrong_credentials) return fail(401, "Неверный email или пароль.");
            user_id = attempt.user_id;
        } else {
            return fail(400, "Выберите «Войти» или «Создать аккаунт».");
        }
        std::int64_t now = common::now_seconds();
        IssuedTokens session = start_session(*connection, services.tokens, user_id, now);
        http::Response response = finish_sign_in(session, *redirect, *state);
        // This browser stays signed in to the provider, so other pages of Kov
        // (the storage connect page) can name the account without a password.
        open_provider_session(*connection, request, response, session, now);
        return response;
    }

    AttemptLimiter registrations_{"registration", registration_limits()};
};

}  // namespace

std::vector<std::shared_ptr<IdentityProvider>> make_identity_providers() { return {std::make_shared<LocalProvider>()}; }

}  // namespace kov::auth
