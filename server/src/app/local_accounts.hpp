// How a service asks which Kov account a browser speaks for, without knowing
// the auth service (the storage connect page does): a server-rendered form in
// the look of the sign-in page. When the browser is signed in to Kov's own
// provider, the form shows that account and one button; otherwise, or when the
// person asks for another account, it asks for the account's email and
// password. Every post must carry the form's CSRF field.
#pragma once

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "http/message.hpp"

namespace kov::app {

// The texts and hidden fields of one such form.
struct AccountForm {
    std::string purpose;  // keeps the form's CSRF fields apart from other forms'
    std::string title;
    std::string password_lead;  // above the email and password fields
    std::string password_submit;
    std::string account_lead;  // above the account the browser is signed in to
    std::string account_submit;
    std::vector<std::pair<std::string, std::string>> hidden;  // carried through the post
    std::vector<std::string> return_origins;                  // where the answer may send the browser back to
};

class LocalAccounts {
public:
    virtual ~LocalAccounts() = default;
    // The form page.
    virtual http::Response form(const http::Request& request, const AccountForm& form) = 0;
    // The user id of the account a posted form speaks for, or the page to
    // answer instead (the form again, saying what went wrong). A post of the
    // one-button form speaks for the account it showed, and only while the
    // browser is still signed in as that account.
    virtual std::variant<std::string, http::Response> account_of(const http::Request& request,
                                                                 const AccountForm& form) = 0;
};

}  // namespace kov::app
