// The server-rendered Russian pages with one credentials form (sign-in to Kov,
// connecting the storage), in Kov's paper look, and the CSRF guard of their
// forms: a random cookie plus a hidden field holding a MAC of it.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/message.hpp"

namespace kov::auth {

class TokenService;

struct CredentialsPage {
    struct Link {
        std::string href;
        std::string label;
    };

    std::string title;
    std::string lead;
    std::string action;  // the form's target (path and query)
    std::string csrf;
    std::string email;
    // The account this browser is signed in to, shown in place of the email and
    // password fields (the form then needs no password), or empty.
    std::string account;
    std::string message;                                      // an error to show, or empty
    std::vector<std::pair<std::string, std::string>> modes;   // submit buttons name="mode": value, label
    std::string submit_label;                                 // a single plain submit button when `modes` is empty
    std::vector<std::pair<std::string, std::string>> hidden;  // further hidden fields
    // Where the form's answer may send the browser besides this page's own
    // origin (a redirect back into the app): the page's form-action allows them.
    std::vector<std::string> return_origins;
    bool form = true;          // false: only the message (for a request that cannot go on)
    std::optional<Link> link;  // a plain link below the form
};

std::string escape_html(std::string_view text);
// An HTML page answer with the given status.
http::Response html_page(int status, const CredentialsPage& page);

class CsrfGuard {
public:
    CsrfGuard(const TokenService& tokens, std::string purpose) : tokens_(tokens), purpose_(std::move(purpose)) {}
    // The hidden field's value for this request; sets the cookie on `response`
    // when the request has none.
    std::string issue(const http::Request& request, http::Response& response) const;
    // Whether the submitted field matches the request's cookie.
    bool check(const http::Request& request, const std::string& field) const;

private:
    const TokenService& tokens_;
    std::string purpose_;
};

// The page with a fresh CSRF field from `guard` (and the guard's cookie when
// the browser has none).
http::Response guarded_page(const http::Request& request, const CsrfGuard& guard, int status, CredentialsPage page);

}  // namespace kov::auth
