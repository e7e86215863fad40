// The browser's sign-in to the local provider against a real database: good
// while it is young and the app session it came with can still be refreshed.
#include <gtest/gtest.h>

#include "app/modules.hpp"
#include "auth/provider_sessions.hpp"
#include "auth/revoked_sessions.hpp"
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"
#include "support/server_process.hpp"
#include "text/search_tokenizer.hpp"

using namespace kov;

namespace {

// The request of a browser holding the cookie that `response` set.
http::Request browser_with_cookie_of(const http::Response& response) {
    http::Request request;
    // Keeps the `name=value` part and drops the attributes, as a browser does when it sends a
    // cookie back: `sid=abc; Path=/` becomes `sid=abc`. Without a semicolon `find` gives `npos`
    // and the whole value is kept. With several cookies the last one wins.
    for (const auto& [name, value] : response.headers)
        if (name == "Set-Cookie") request.headers["cookie"] = value.substr(0, value.find(';'));
    return request;
}

}  // namespace

TEST(ProviderSessions, GoodUntilTheyExpireOrTheirAppSessionEnds) {
    kov::test::TempDir dir;
    db::Migrations migrations;
    app::register_migrations(migrations);
    db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
    auto connection = database.acquire();
    // The lookup below is expected to return this row's id and email.
    connection->prepare("INSERT INTO users (id, email, created_at) VALUES ('u1', 'u1@example.com', 0)").run();
    auth::TokenService tokens(std::string(32, 'k'), 900);
    db::Broadcast broadcast("");
    auth::RevokedSessions revoked(broadcast, 900);
    // Times are passed in as arguments, so the cases reach the end of the lifetime without
    // waiting.
    const std::int64_t t0 = 1'000'000;

    enum class AppSession { kept, refreshed, logged_out, replayed };
    struct Case {
        const char* what;
        std::int64_t looked_up_after;
        AppSession app;
        bool good;
    };
    // The lifetime excludes its last point: one second before `t0` plus the lifetime the sign-in
    // is good, and exactly at that time it is not.
    for (const auto& c : {
             Case{"at once", 0, AppSession::kept, true},
             Case{"a second before it expires", auth::provider_session_lifetime_seconds - 1, AppSession::refreshed,
                  true},
             Case{"when it expires", auth::provider_session_lifetime_seconds, AppSession::refreshed, false},
             Case{"after a refresh", 60, AppSession::refreshed, true},
             Case{"after the app logged out", 60, AppSession::logged_out, false},
             Case{"after a replay revoked the app session", 60, AppSession::replayed, false},
         }) {
        // Each case starts its own app session, so a logout or revocation in one does not spoil
        // the next.
        auth::IssuedTokens session = auth::start_session(*connection, tokens, "u1", t0);
        http::Response signed_in;
        auth::open_provider_session(*connection, http::Request{}, signed_in, session, t0);
        http::Request browser = browser_with_cookie_of(signed_in);
        ASSERT_FALSE(browser.cookie(auth::provider_session_cookie).empty());

        std::int64_t at = t0 + c.looked_up_after;
        switch (c.app) {
            case AppSession::kept: break;
            // The refresh comes one second before the lookup: with 60, at `t0 + 59` for a lookup
            // at `t0 + 60`. In the expiry case the app session is thus freshly renewed, and the
            // refusal is due to the sign-in's own age.
            case AppSession::refreshed: {
                // Refreshed now and then, so the app session itself stays good.
                auto next = auth::rotate_session(*connection, tokens, revoked, session.refresh_token, at - 1);
                ASSERT_TRUE(next) << c.what;
                break;
            }
            case AppSession::logged_out: auth::end_session(*connection, revoked, session.refresh_token, t0 + 1); break;
            // The first token is exchanged for a second at `t0 + 1`, and the second for a third at
            // `t0 + 2`. Presenting the first again at `t0 + 3` is refused and ends the session,
            // which the lookup at `t0 + 60` must notice.
            case AppSession::replayed: {
                auto next = auth::rotate_session(*connection, tokens, revoked, session.refresh_token, t0 + 1);
                ASSERT_TRUE(auth::rotate_session(*connection, tokens, revoked, next->refresh_token, t0 + 2));
                ASSERT_FALSE(auth::rotate_session(*connection, tokens, revoked, session.refresh_token, t0 + 3));
                break;
            }
        }
        auto account = auth::provider_session_account(*connection, browser, at);
        EXPECT_EQ(account.has_value(), c.good) << c.what;
        // The expectation above does not stop the test, so the account is read only when there is
        // one.
        if (account) {
            EXPECT_EQ(account->user_id, "u1") << c.what;
            EXPECT_EQ(account->email, "u1@example.com") << c.what;
        }
    }
}
