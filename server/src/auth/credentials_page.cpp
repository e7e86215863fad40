/*
 * Builds the sign-in style pages as one HTML string and ties their forms to the browser with a
 * stateless CSRF check. For a page with a form, guarded_page first has CsrfGuard::issue derive the
 * hidden field from the cookie, then html_page renders it, and last the cookie headers are added
 * to the finished answer. When the form comes back, CsrfGuard::check recomputes the same MAC from
 * the cookie, so no token is stored on the server. html_page can also be called directly for a
 * page without a form.
 */
#include "auth/credentials_page.hpp"

#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"

namespace kov::auth {

// Replaces the five characters that could end a text node or a quoted attribute, so the result
// fits both places. It works byte by byte, which leaves UTF-8 text such as the Russian labels
// intact, because those five are ASCII and never occur inside a multibyte sequence. Escaping twice
// would show: an ampersand already escaped gets escaped again.
std::string escape_html(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

// Goes into the page unescaped, so it must stay a constant with no user data. It loads no fonts,
// and the page's policy would block them: Manrope and Sora apply only where installed, otherwise
// the fallbacks do.
static const char* page_style = R"(
:root{--color-surface:#faf8f5;--color-surface-2:#f0ebe3;--color-paper:#fffcf8;--color-border-dim:#8b735538;
--color-accent:#836c50;--color-accent-strong:#745d43;--color-accent-soft:#e7ddd0;--color-ink:#6f5b45;
--color-ink-strong:#433422;--color-ink-soft:#756350;--app-radius:12px}
*{box-sizing:border-box}
body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;background:var(--color-surface);
color:var(--color-ink);font-family:Manrope,system-ui,-apple-system,"Segoe UI",Roboto,sans-serif}
main{width:min(420px,calc(100vw - 32px));background:var(--color-paper);border:1px solid var(--color-border-dim);
border-radius:var(--app-radius);box-shadow:0 24px 70px rgba(139,115,85,.16);padding:32px}
.brand{font-family:Sora,Manrope,system-ui,sans-serif;font-weight:800;color:var(--color-accent-strong);letter-spacing:.02em}
h1{font-family:Sora,Manrope,system-ui,sans-serif;color:var(--color-ink-strong);font-size:1.5rem;margin:12px 0 6px}
p.lead{margin:0 0 20px;color:var(--color-ink-soft)}
label{display:block;font-weight:600;font-size:.9rem;color:var(--color-ink-strong);margin:14px 0 6px}
input[type=email],input[type=password]{width:100%;padding:11px 12px;border:1px solid var(--color-border-dim);
border-radius:10px;background:#fff;color:var(--color-ink-strong);font:inherit}
input:focus{outline:none;border-color:var(--color-accent)}
.message{margin:16px 0 0;padding:10px 12px;border-radius:10px;background:#b65a6b1a;color:#8e3f4e;font-weight:600}
.actions{display:flex;gap:10px;margin-top:22px;flex-wrap:wrap}
button{flex:1;padding:11px 14px;border-radius:10px;border:1px solid var(--color-accent-strong);font:inherit;font-weight:700;
cursor:pointer;background:var(--color-accent-strong);color:#fffcf8;transition:background .15s cubic-bezier(.4,0,.2,1)}
button:hover{background:var(--color-ink-strong)}
button.secondary{background:transparent;color:var(--color-accent-strong)}
button.secondary:hover{background:var(--color-accent-soft)}
.account{margin:0;padding:12px 14px;border:1px solid var(--color-border-dim);border-radius:10px;
background:var(--color-surface-2);display:flex;flex-direction:column;gap:2px}
.account span{font-size:.8rem;font-weight:600;color:var(--color-ink-soft)}
.account strong{color:var(--color-ink-strong);overflow-wrap:anywhere}
.alternative{margin:18px 0 0;text-align:center;font-size:.9rem}
a{color:var(--color-accent-strong);font-weight:600;text-underline-offset:3px}
a:hover{color:var(--color-accent)}
)";

http::Response html_page(int status, const CredentialsPage& page) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"ru\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
        "<title>" +
        escape_html(page.title) + "</title><style>" + page_style +
        "</style></head><body><main>"
        "<div class=\"brand\">Kov</div><h1>" +
        escape_html(page.title) + "</h1>";
    if (!page.lead.empty()) html += "<p class=\"lead\">" + escape_html(page.lead) + "</p>";
    if (!page.message.empty()) html += "<p class=\"message\" role=\"alert\">" + escape_html(page.message) + "</p>";
    // The link below is inside this branch too, so a page with `form` false shows neither the form
    // nor the link.
    if (page.form) {
        // The browser decodes the escaped target before posting, so a query with several
        // parameters arrives as it was given.
        html += "<form method=\"post\" action=\"" + escape_html(page.action) + "\">";
        html += "<input type=\"hidden\" name=\"csrf\" value=\"" + escape_html(page.csrf) + "\">";
        for (const auto& [name, value] : page.hidden)
            html += "<input type=\"hidden\" name=\"" + escape_html(name) + "\" value=\"" + escape_html(value) + "\">";
        // With an account named, the form sends neither email nor password, so its handler has to
        // identify the user by other means.
        if (!page.account.empty()) {
            html +=
                "<p class=\"account\"><span>Аккаунт Kov</span><strong>" + escape_html(page.account) + "</strong></p>";
        } else {
            // The email is filled in again after a failed attempt, while the password field always
            // comes back empty.
            html +=
                "<label for=\"email\">Электронная почта</label><input id=\"email\" type=\"email\" name=\"email\" "
                "autocomplete=\"username\" required value=\"" +
                escape_html(page.email) + "\">";
            html +=
                "<label for=\"password\">Пароль</label><input id=\"password\" type=\"password\" "
                "name=\"password\" autocomplete=\"current-password\" required>";
        }
        html += "<div class=\"actions\">";
        if (page.modes.empty()) {
            html += "<button type=\"submit\">" + escape_html(page.submit_label) + "</button>";
        } else {
            // Pressing Enter in a field activates the form's first submit button, so the order of
            // `modes` picks the default: with signin before register, Enter signs in. That button
            // is also the one drawn as primary.
            bool first = true;
            for (const auto& [value, label] : page.modes) {
                html += std::string("<button type=\"submit\" name=\"mode\" value=\"") + escape_html(value) + "\"" +
                        (first ? "" : " class=\"secondary\"") + ">" + escape_html(label) + "</button>";
                first = false;
            }
        }
        html += "</div></form>";
        if (page.link)
            html += "<p class=\"alternative\"><a href=\"" + escape_html(page.link->href) + "\">" +
                    escape_html(page.link->label) + "</a></p>";
    }
    html += "</main></body></html>\n";
    http::Response response;
    response.status = status;
    response.content_type = "text/html; charset=utf-8";
    response.body = std::move(html);
    // A browser checks the redirect that answers the form against form-action
    // too, so the app's origins the answer returns to are named there.
    std::string form_action = "'self'";
    // Origins are added as they stand. A space separates sources and a semicolon ends the
    // directive, so each entry must be a bare origin.
    for (const std::string& origin : page.return_origins) form_action += " " + origin;
    // The page carries a CSRF value bound to one browser's cookie and perhaps an email, hence
    // no-store. Everything is blocked by default except the inline style above and posting the
    // form.
    response.with_header("Cache-Control", "no-store")
        .with_header("X-Frame-Options", "DENY")
        .with_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; form-action " +
                                                    form_action + "; frame-ancestors 'none'");
    return response;
}

// One cookie serves the guards of every purpose; the purpose enters only the MAC.
static constexpr std::string_view csrf_cookie = "kov_csrf";

// Keeps a cookie of 32 or more characters, so forms already open in other tabs remain valid. A
// shorter one, say 31, is replaced, because check would refuse it.
std::string CsrfGuard::issue(const http::Request& request, http::Response& response) const {
    std::string secret = request.cookie(csrf_cookie);
    if (secret.size() < 32) {
        secret = crypto::random_token(24);
        response.with_header("Set-Cookie",
                             std::string(csrf_cookie) + "=" + secret + "; Path=/; HttpOnly; SameSite=Lax");
    }
    // Mixing in the purpose means a field issued for one form does not pass the guard of another,
    // even with the same cookie.
    return tokens_.mac("csrf:" + purpose_, secret);
}

bool CsrfGuard::check(const http::Request& request, const std::string& field) const {
    std::string secret = request.cookie(csrf_cookie);
    if (secret.size() < 32 || field.empty()) return false;
    // Constant time, so the duration does not tell how much of a guessed field was right.
    return crypto::equal_constant_time(tokens_.mac("csrf:" + purpose_, secret), field);
}

http::Response guarded_page(const http::Request& request, const CsrfGuard& guard, int status, CredentialsPage page) {
    // Collects only the cookie header, because the field must exist before html_page creates the
    // real response. It stays empty when the browser's cookie is reused.
    http::Response cookie;
    page.csrf = guard.issue(request, cookie);
    http::Response response = html_page(status, page);
    for (auto& header : cookie.headers) response.headers.push_back(header);
    return response;
}

}  // namespace kov::auth
