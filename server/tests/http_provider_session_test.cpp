// One sign-in on a local install: the local provider's page remembers the
// browser's sign-in in a cookie, and the storage connect page then connects
// that account with one button and no password, never another account's.
#include <gtest/gtest.h>

#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;

namespace {

// Held without "=". The checks on raw Set-Cookie headers add it, so that a cookie with a longer
// name is not taken for this one.
const std::string provider_cookie_name = "kov_provider_session";
// Both the address of the page (GET) and the address its form is posted to.
const std::string connect_target = "/api/auth/yandex/start";

// The value of a hidden field of a page, or empty.
std::string hidden_field(const std::string& html, const std::string& name) {
    // Relies on the page writing name before value, one space apart and in double quotes:
    // name="csrf" value="abc" gives abc. The value is returned as written, with no HTML
    // unescaping.
    const std::string marker = "name=\"" + name + "\" value=\"";
    size_t at = html.find(marker);
    if (at == std::string::npos) return {};
    at += marker.size();
    return html.substr(at, html.find('"', at) - at);
}

// With one side empty the sum is simply the other side, so no stray "; " appears. With both empty
// the result is empty, and get and post then send no Cookie header.
std::string joined_cookies(const std::string& a, const std::string& b) {
    if (a.empty() || b.empty()) return a + b;
    return a + "; " + b;
}

// The hidden account field belongs to the one-button form, so its absence is part of what tells
// the two forms apart.
bool shows_password_form(const HttpResult& page) {
    return page.body.find("name=\"password\"") != std::string::npos &&
           page.body.find("name=\"account\"") == std::string::npos;
}

// Exactly one button may be on the page, with the storage label, the email in bold and no password
// field. The email is searched for unescaped, which works because fresh_email uses no character
// that HTML has to escape.
bool shows_one_button_for(const HttpResult& page, const std::string& email) {
    std::size_t buttons = 0;
    for (size_t at = page.body.find("<button"); at != std::string::npos; at = page.body.find("<button", at + 1))
        ++buttons;
    return buttons == 1 && page.body.find(">Подключить хранилище</button>") != std::string::npos &&
           page.body.find("<strong>" + email + "</strong>") != std::string::npos &&
           page.body.find("name=\"password\"") == std::string::npos;
}

class ProviderSession : public ServerSuite {
protected:
    static std::string fresh_email() {
        static int counter = 0;
        return "one-sign-in" + std::to_string(++counter) + "@example.com";
    }
    // There is no cookie jar: a request carries exactly the cookies it is handed, so each test
    // decides what its browser holds.
    static HttpResult get(const std::string& target, const std::string& cookies) {
        HttpCall call{"GET", target, {}, {}};
        if (!cookies.empty()) call.headers.emplace_back("Cookie", cookies);
        return send_request(port(), call);
    }
    static HttpResult post(const std::string& target, const std::string& cookies,
                           const std::map<std::string, std::string>& fields) {
        HttpCall call{"POST", target, {{"Content-Type", "application/x-www-form-urlencoded"}}, form_body(fields)};
        if (!cookies.empty()) call.headers.emplace_back("Cookie", cookies);
        return send_request(port(), call);
    }
    // Submits the connect form as a browser holding `cookies` does, with the
    // CSRF field and cookie of the page it was shown.
    static HttpResult submit_connect(const std::string& cookies, std::map<std::string, std::string> fields) {
        // The page is fetched first because the CSRF field and its cookie must come from the same
        // answer. A cookie that signs nobody in gets the password form, whose pair works the same
        // way, so such a submit fails with 401 for the account and not with 403 for the CSRF
        // field.
        HttpResult page = get(connect_target, cookies);
        fields["csrf"] = hidden_field(page.body, "csrf");
        return post(connect_target, joined_cookies(cookies, set_cookie_pair(page, "kov_csrf")), fields);
    }
    // Signs in on the local provider's page as a browser holding `cookies` does.
    static HttpResult sign_in(const std::string& cookies, const std::string& email, const std::string& mode) {
        // The redirect travels in the query, so the form goes back to the very address the page
        // came from. The old cookies are sent along, which lets the server see which sign-in is
        // being replaced.
        std::string target = "/auth/kov/start?redirect=" + client().redirect();
        HttpResult page = get(target, cookies);
        return post(target, joined_cookies(cookies, set_cookie_pair(page, "kov_csrf")),
                    {{"csrf", hidden_field(page.body, "csrf")},
                     {"email", email},
                     {"password", "correct horse"},
                     {"mode", mode}});
    }
    // Asks with the access token and no cookie, so it reports the state of the account and not of
    // a browser.
    static bool connected(const Tokens& tokens) {
        return client().call("GET", "/api/auth/session", tokens.access).json()["authenticated"] == true;
    }
    // The refresh token in the body names the session to end. Cookies are optional, which lets a
    // test act as an app that cannot send them.
    static HttpResult logout(const Tokens& tokens, const std::string& cookies) {
        HttpCall call{"POST",
                      "/auth/logout",
                      {{"Content-Type", "application/json"}},
                      nlohmann::json{{"refreshToken", tokens.refresh}}.dump()};
        if (!cookies.empty()) call.headers.emplace_back("Cookie", cookies);
        return send_request(port(), call);
    }
};

TEST_F(ProviderSession, ASignInSetsAnHttpOnlyLaxCookieForTheWholeOriginAndNothingElseDoes) {
    std::string email = fresh_email();
    Tokens registered = client().register_user(email);
    std::string user_id = client().call("GET", "/auth/me", registered.access).json()["user"]["id"];

    struct Case {
        const char* what;
        HttpResult answer;
        bool sets_cookie;
    };
    // The requests are sent while this array is built, in the order written. The email was
    // registered above, so the third one tries to register it again.
    const Case cases[] = {
        {"a sign-in", client().submit_sign_in(email, "correct horse", "signin"), true},
        {"a wrong password", client().submit_sign_in(email, "wrong horse", "signin"), false},
        {"a taken email", client().submit_sign_in(email, "correct horse", "register"), false},
    };
    for (const Case& c : cases) {
        std::string header;
        // An answer may set several cookies, the CSRF one among them, so all are walked. rfind
        // with position 0 tests only whether the text starts with the name.
        auto [first, last] = c.answer.headers.equal_range("set-cookie");
        for (auto it = first; it != last; ++it)
            if (it->second.rfind(provider_cookie_name + "=", 0) == 0) header = it->second;
        EXPECT_EQ(!header.empty(), c.sets_cookie) << c.what;
        if (header.empty()) continue;
        // The leading "; " makes sure that an attribute is matched and not a piece of the cookie's
        // value.
        for (const char* attribute : {"; HttpOnly", "; SameSite=Lax", "; Path=/", "; Max-Age="})
            EXPECT_NE(header.find(attribute), std::string::npos) << c.what << ": " << attribute;
        // Without Domain a browser returns the cookie to this host alone and not to its
        // subdomains.
        EXPECT_EQ(header.find("Domain="), std::string::npos) << c.what;
        // The text between "=" and the first ";". For kov_provider_session=abc; Path=/ the name
        // has 20 characters and ";" stands at 24, so 24 - 20 - 1 = 3 characters are taken from
        // position 21.
        std::string token =
            header.substr(provider_cookie_name.size() + 1, header.find(';') - provider_cookie_name.size() - 1);
        EXPECT_GE(token.size(), 32u) << c.what;
        // The token must tell nothing about its owner, neither the id nor the email.
        EXPECT_EQ(token.find(user_id), std::string::npos) << c.what;
        EXPECT_EQ(token.find(email), std::string::npos) << c.what;
    }
    // Each sign-in gets its own token.
    ASSERT_FALSE(registered.provider_cookie.empty());
    EXPECT_NE(registered.provider_cookie, set_cookie_pair(cases[0].answer, provider_cookie_name));
}

TEST_F(ProviderSession, TheConnectPageShowsTheSignedInAccountWithOneButtonAndNoPasswordField) {
    std::string email = fresh_email();
    Tokens tokens = client().register_user(email);

    auto page = get(connect_target, tokens.provider_cookie);
    EXPECT_EQ(page.status, 200);
    EXPECT_TRUE(shows_one_button_for(page, email)) << page.body;
    EXPECT_FALSE(hidden_field(page.body, "csrf").empty());

    // Without the cookie, or when the person asks for another account, the
    // page is the email and password form as before.
    for (const auto& [target, cookies] : {std::pair{connect_target, std::string{}},
                                          std::pair{connect_target + "?with=password", tokens.provider_cookie}}) {
        // The second case sends a cookie that is still good, so there the query alone brings the
        // password form.
        auto password_page = get(target, cookies);
        EXPECT_EQ(password_page.status, 200) << target;
        EXPECT_TRUE(shows_password_form(password_page)) << target;
        EXPECT_NE(password_page.body.find("name=\"email\""), std::string::npos) << target;
        // The form must not be filled in with the remembered email.
        EXPECT_EQ(password_page.body.find(email), std::string::npos) << target;
    }
}

TEST_F(ProviderSession, TheButtonConnectsThatAccountAndSendsTheBrowserBack) {
    std::string email = fresh_email();
    Tokens tokens = client().register_user(email);
    // A second account that does nothing, to show that the button connects the cookie's account
    // and no other.
    Tokens bystander = client().register_user(fresh_email());
    // The storage notes the origin of this call, and the redirect after connecting leads back to
    // it.
    client().call("GET", "/api/auth/session", tokens.access, nullptr, "kov://app");
    ASSERT_FALSE(connected(tokens));

    auto answer = submit_connect(tokens.provider_cookie, {{"account", email}});
    EXPECT_EQ(answer.status, 303) << answer.body;
    EXPECT_EQ(answer.header("location"), "kov://app/");
    EXPECT_TRUE(connected(tokens));
    EXPECT_EQ(client().call("GET", "/api/notes", tokens.access).status, 200);
    EXPECT_FALSE(connected(bystander));
    // Connecting again changes nothing and still goes back.
    EXPECT_EQ(submit_connect(tokens.provider_cookie, {{"account", email}}).status, 303);
}

TEST_F(ProviderSession, TheButtonWithoutAMatchingCsrfFieldIsRefused) {
    std::string email = fresh_email();
    Tokens tokens = client().register_user(email);
    auto page = get(connect_target, tokens.provider_cookie);
    std::string csrf = hidden_field(page.body, "csrf");
    std::string csrf_cookie = set_cookie_pair(page, "kov_csrf");
    // Fetched with the connect page's CSRF cookie, so both forms belong to one browser. The last
    // case joins this form's field with that cookie and must still fail: a field counts only for
    // the form it was made for.
    auto sign_in_page = get("/auth/kov/start?redirect=" + client().redirect(), csrf_cookie);
    std::string sign_in_csrf = hidden_field(sign_in_page.body, "csrf");
    ASSERT_FALSE(csrf.empty());
    ASSERT_FALSE(sign_in_csrf.empty());

    struct Case {
        const char* what;
        std::string csrf;
        std::string csrf_cookie;
    };
    for (const Case& c : {Case{"no field, no cookie", "", ""}, Case{"the field without its cookie", csrf, ""},
                          Case{"the cookie without the field", "", csrf_cookie},
                          Case{"the sign-in form's field", sign_in_csrf, csrf_cookie}}) {
        std::map<std::string, std::string> fields{{"account", email}};
        // An empty value means that the field is left out altogether, not sent empty.
        if (!c.csrf.empty()) fields["csrf"] = c.csrf;
        auto answer = post(connect_target, joined_cookies(tokens.provider_cookie, c.csrf_cookie), fields);
        EXPECT_EQ(answer.status, 403) << c.what;
        EXPECT_EQ(answer.header("location"), "") << c.what;
        // The provider cookie is still good, so the refusal shows the one-button page again with
        // no redirect.
        EXPECT_TRUE(shows_one_button_for(answer, email)) << c.what;
    }
    // Checked after all four attempts, so none of them may have connected the account behind a
    // 403.
    EXPECT_FALSE(connected(tokens));
}

TEST_F(ProviderSession, AnyCookieButTheShownAccountsOwnFallsBackToThePasswordFormAndConnectsNothing) {
    std::string email = fresh_email();
    Tokens tokens = client().register_user(email);
    std::string other_email = fresh_email();
    Tokens other = client().register_user(other_email);
    std::string logged_out_email = fresh_email();
    Tokens logged_out = client().register_user(logged_out_email);
    logout(logged_out, "");
    // The browser that registered `email` signs in as the other account: its
    // cookie is replaced, and the replaced one is dropped on the server.
    ASSERT_EQ(sign_in(tokens.provider_cookie, other_email, "signin").status, 303);

    struct Case {
        const char* what;
        std::string cookie;
        std::string account;
    };
    // The account field says whom the page showed and must agree with the cookie at the moment of
    // the submit. In the third case the cookie is good but belongs to someone else, and that is
    // refused like a cookie nobody has.
    for (const Case& c :
         {Case{"no cookie", "", email}, Case{"a made-up cookie", provider_cookie_name + "=made-up", email},
          Case{"another account's cookie", other.provider_cookie, email},
          Case{"a replaced cookie", tokens.provider_cookie, email},
          Case{"a logged-out session's cookie", logged_out.provider_cookie, logged_out_email}}) {
        auto answer = submit_connect(c.cookie, {{"account", c.account}});
        EXPECT_EQ(answer.status, 401) << c.what;
        EXPECT_EQ(answer.header("location"), "") << c.what;
        EXPECT_TRUE(shows_password_form(answer)) << c.what;
    }
    // A refusal must connect neither the account named in the form nor the one behind the cookie.
    EXPECT_FALSE(connected(tokens));
    EXPECT_FALSE(connected(other));
    EXPECT_FALSE(connected(logged_out));
    // The other account's cookie shows that account, never this one.
    EXPECT_TRUE(shows_one_button_for(get(connect_target, other.provider_cookie), other_email));
}

TEST_F(ProviderSession, LogoutEndsTheBrowsersSignInAndExpiresItsCookie) {
    std::string email = fresh_email();
    Tokens tokens = client().register_user(email);
    auto answer = logout(tokens, tokens.provider_cookie);
    EXPECT_EQ(answer.status, 204);
    std::string cleared;
    auto [first, last] = answer.headers.equal_range("set-cookie");
    // "=;" right after the name means an empty value, which marks the Set-Cookie that clears.
    for (auto it = first; it != last; ++it)
        if (it->second.rfind(provider_cookie_name + "=;", 0) == 0) cleared = it->second;
    // Max-Age=0 makes the browser drop the cookie at once. It does so only when the path equals
    // the one the cookie was set with, hence the check of Path.
    EXPECT_NE(cleared.find("Max-Age=0"), std::string::npos) << cleared;
    EXPECT_NE(cleared.find("Path=/"), std::string::npos) << cleared;
    // The old cookie is sent once more as if the browser had kept it: the sign-in must be gone on
    // the server too.
    EXPECT_TRUE(shows_password_form(get(connect_target, tokens.provider_cookie)));

    // A logout that cannot send the cookie (an app on another origin) still
    // ends the sign-in on the server.
    Tokens desktop = client().register_user(fresh_email());
    EXPECT_EQ(set_cookie_pair(logout(desktop, ""), provider_cookie_name), "");
    EXPECT_TRUE(shows_password_form(get(connect_target, desktop.provider_cookie)));

    // Logging out one account leaves another account's sign-in in the browser alone.
    std::string kept_email = fresh_email();
    Tokens kept = client().register_user(kept_email);
    Tokens leaving = client().register_user(fresh_email());
    // The cookie sent belongs to the kept account, not to the one logging out, so the answer must
    // not clear it.
    EXPECT_EQ(set_cookie_pair(logout(leaving, kept.provider_cookie), provider_cookie_name), "");
    EXPECT_TRUE(shows_one_button_for(get(connect_target, kept.provider_cookie), kept_email));
}

}  // namespace
