// The auth service over HTTP: the sign-in page, tokens, refresh rotation,
// logout, the profile and its settings.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "auth/providers.hpp"
#include "auth/tokens.hpp"
#include "crypto/encoding.hpp"
#include "http/url.hpp"
#include "notifications_support.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Drives the sign-in flow as a browser would: open the start page, post its form, take the tokens
// from the redirect's fragment, then call the token endpoints with them. Tests that create
// accounts use email addresses of their own, so an account or a lock left by one cannot change the
// result of another.
class Auth : public ServerSuite {
protected:
    static std::string start_target(const std::string& redirect) { return "/auth/kov/start?redirect=" + redirect; }
};

TEST_F(Auth, ProvidersListTheLocalProvider) {
    auto result = client().call("GET", "/auth/providers");
    EXPECT_EQ(result.status, 200);
    EXPECT_EQ(result.json(), json::parse(R"({"providers":[{"id":"kov"}]})"));
}

TEST_F(Auth, StartPageIsARussianFormWithCsrfAndBothModes) {
    auto page = client().call("GET", start_target(client().redirect()));
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.header("content-type").find("text/html"), std::string::npos);
    for (const char* piece : {"<form method=\"post\"", "name=\"email\"", "name=\"password\"", "name=\"csrf\"",
                              "name=\"mode\" value=\"signin\"", "name=\"mode\" value=\"register\"", "lang=\"ru\""})
        EXPECT_NE(page.body.find(piece), std::string::npos) << piece;
}

TEST_F(Auth, RedirectsOnlyToAllowedOrigins) {
    std::string own = "http%3A%2F%2F127.0.0.1%3A" + std::to_string(port());
    for (const std::string& redirect :
         {std::string(""), std::string("http://evil.example/"), std::string("javascript:alert(1)"),
          std::string("/relative"), std::string("http%3A%2F%2F127.0.0.1%3A1%2F"),
          // Header injection through the address the browser is sent back to.
          own + "%2F%0D%0ASet-Cookie%3A%20kov_provider%3Dx", own + "%2F%0ASet-Cookie%3A%20a%3Db", own + "%2F%20x",
          own + "%2F%09x", own + "%2F%00",
          // Origins a browser would not read as the allowed one.
          "http%3A%2F%2F127.0.0.1%3A1%3A" + std::to_string(port()) + "%2F", own + "%3A80%2F",
          own + "%5C%40evil.example%2F", "http%3A%2F%2Fevil.example%5C%40127.0.0.1%3A" + std::to_string(port())}) {
        auto page = client().call("GET", start_target(redirect));
        EXPECT_EQ(page.status, 400) << redirect;
        EXPECT_EQ(page.header("location"), "");
        // The first injected header names this cookie, so finding it here would mean that the
        // decoded CR LF had started a header line of its own.
        EXPECT_EQ(page.header("set-cookie").find("kov_provider"), std::string::npos);
        EXPECT_EQ(page.body.find("<form"), std::string::npos);
    }
    // These two show that the refusals above are not blanket ones: the kov: scheme is accepted,
    // and so is the server's own origin with a path and query, /?a=1 once decoded.
    EXPECT_EQ(client().call("GET", start_target("kov%3A%2F%2Fapp%2F")).status, 200);
    EXPECT_EQ(client().call("GET", start_target(own + "%2F%3Fa%3D1")).status, 200);
}

TEST_F(Auth, RegisterReturnsTokensInTheFragment) {
    // The capitals and the trailing space are deliberate: the profile read below must return the
    // address trimmed and in lower case.
    auto result = client().submit_sign_in("New.User@Example.com ", "long enough", "register");
    ASSERT_EQ(result.status, 303);
    std::string location = result.header("location");
    // rfind with position 0 can match only at the start, so this is a "starts with" test: the
    // tokens must follow the exact redirect that was asked for.
    EXPECT_EQ(location.rfind(client().redirect() + "#access_token=", 0), 0u) << location;
    auto fragment = fragment_of(location);
    EXPECT_EQ(fragment["expires_in"], "900");
    EXPECT_FALSE(fragment["refresh_token"].empty());
    auto me = client().call("GET", "/auth/me", fragment["access_token"]);
    ASSERT_EQ(me.status, 200);
    json user = me.json()["user"];
    EXPECT_EQ(user["email"], "new.user@example.com");
    EXPECT_EQ(user["settings"], json::object());
    // contains() tests presence only, so a member whose value is null still passes.
    for (const char* member : {"id", "name", "displayName", "avatarUrl"}) EXPECT_TRUE(user.contains(member)) << member;
    // The token's subject is the user's id.
    std::string token = fragment["access_token"];
    // The payload lies between the first and the last dot. In "aaa.bbb.ccc", a is 3 and b is 7, so
    // substr(4, 3) gives "bbb".
    size_t a = token.find('.'), b = token.rfind('.');
    auto payload = json::parse(*kov::crypto::base64url_decode(token.substr(a + 1, b - a - 1)));
    EXPECT_EQ(payload["sub"], user["id"]);
}

TEST_F(Auth, RejectedSubmissionsShowThePageAgainWithoutTokens) {
    // This account has to exist first, for the 409 and for the wrong-password 401. register_user
    // gives it the password "correct horse", which the last sign-in of this test relies on.
    client().register_user("taken@example.com");
    struct Case {
        const char* email;
        const char* password;
        const char* mode;
        int status;
    };
    // A wrong password and an unknown email both expect 401, so the status of a failed sign-in
    // does not tell whether the account exists. The "dance" case has a valid email and password,
    // which leaves the unknown mode as the only reason for its 400.
    for (const Case& c :
         {Case{"taken@example.com", "another password", "register", 409},
          Case{"short@example.com", "short", "register", 400}, Case{"", "long enough", "register", 400},
          Case{"a@example.com", "", "signin", 400}, Case{"taken@example.com", "wrong password", "signin", 401},
          Case{"nobody@example.com", "whatever1", "signin", 401}, Case{"x@example.com", "long enough", "dance", 400}}) {
        auto result = client().submit_sign_in(c.email, c.password, c.mode);
        EXPECT_EQ(result.status, c.status) << c.email << ' ' << c.mode;
        EXPECT_EQ(result.header("location"), "");
        EXPECT_NE(result.body.find("role=\"alert\""), std::string::npos);
        EXPECT_NE(result.body.find("<form"), std::string::npos);
    }
    // The account was registered in lower case, so the lookup at sign-in has to ignore case as
    // well. The one wrong password above is too few to lock the address.
    auto signin = client().submit_sign_in("TAKEN@example.com", "correct horse", "signin");
    EXPECT_EQ(signin.status, 303);
}

TEST_F(Auth, FormWithoutMatchingCsrfIsRefused) {
    std::string target = start_target(client().redirect());
    FormSession form = client().open_form(target);
    // A second form supplies a genuine token that belongs to another cookie. Refusing it shows
    // that the token is tied to its own cookie, not merely checked for being well formed.
    FormSession other = client().open_form(target);
    // Sends the form by hand so that the cookie and the token can be chosen independently. An
    // empty cookie leaves the Cookie header out altogether.
    auto post = [&](const std::string& cookie, const std::string& csrf) {
        std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "application/x-www-form-urlencoded"}};
        if (!cookie.empty()) headers.emplace_back("Cookie", cookie);
        return send_request(
            port(),
            {"POST", target, headers,
             form_body(
                 {{"csrf", csrf}, {"email", "csrf@example.com"}, {"password", "long enough"}, {"mode", "register"}})});
    };
    EXPECT_EQ(post(form.cookie, "").status, 403);
    EXPECT_EQ(post("", form.csrf).status, 403);
    EXPECT_EQ(post(form.cookie, other.csrf).status, 403);
    // The matching pair goes last on purpose. Its 303 shows that the other fields were valid all
    // along, and that no refused post had created the account, since a taken email would answer
    // 409.
    EXPECT_EQ(post(form.cookie, form.csrf).status, 303);
}

TEST_F(Auth, TheSignInStateTravelsThroughTheFormIntoTheFragment) {
    client().register_user("state@example.com");
    struct Case {
        std::optional<std::string> state;
        const char* mode;
    };
    // The first state holds characters with a meaning in queries, forms and fragments: a lost
    // escape would cut it at & or #, or turn + into a space. With no state given, the fragment
    // must not contain the name at all, not even with an empty value.
    for (const auto& c : {Case{"3f9a0c2e-ü/+&#=", "signin"}, Case{std::nullopt, "signin"}, Case{"n0nce", "register"}}) {
        // Registering needs an unused address, or the answer would be 409 instead of the redirect.
        std::string email = std::string(c.mode) == "register" ? "state-new@example.com" : "state@example.com";
        auto result = client().submit_sign_in(email, "correct horse", c.mode, c.state);
        ASSERT_EQ(result.status, 303) << result.body;
        auto fragment = fragment_of(result.header("location"));
        EXPECT_FALSE(fragment["access_token"].empty());
        if (c.state)
            EXPECT_EQ(kov::http::percent_decode(fragment["state"]), *c.state);
        else
            EXPECT_EQ(fragment.count("state"), 0u);
    }
    // One character over the limit. An 'x' needs no escaping, so the length is the same in the URL
    // and after decoding, and the start page must refuse it before showing a form.
    std::string too_long(kov::auth::max_state_length + 1, 'x');
    auto page = client().call("GET", start_target(client().redirect()) + "&state=" + too_long);
    EXPECT_EQ(page.status, 400);
    EXPECT_EQ(page.body.find("<form"), std::string::npos);
}

TEST_F(Auth, FiveWrongPasswordsLockTheEmail) {
    client().register_user("locked@example.com");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(client().submit_sign_in("locked@example.com", "wrong pass", "signin").status, 401);
    // The password is right this time, so 429 shows that the lock takes precedence over a correct
    // password.
    EXPECT_EQ(client().submit_sign_in("locked@example.com", "correct horse", "signin").status, 429);
}

TEST_F(Auth, WrongPasswordsFromOneAddressNeverLockTheOwnerOutFromAnother) {
    client().register_user("pair@example.com");
    // The second argument sets the address the requests come from, which is what separates this
    // client from client() in the server's counting.
    KovClient guesser(port(), "127.0.0.2");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(guesser.submit_sign_in("pair@example.com", "wrong pass", "signin").status, 401);
    auto refused = guesser.submit_sign_in("pair@example.com", "correct horse", "signin");
    EXPECT_EQ(refused.status, 429);
    // The text tells this refusal from the limit on registrations, which answers 429 too.
    EXPECT_NE(refused.body.find("Слишком много неудачных попыток"), std::string::npos);
    // The lock applies to the email together with the address: the same account still opens from
    // the owner's address, and from a third one that has made no attempts.
    EXPECT_EQ(client().submit_sign_in("pair@example.com", "correct horse", "signin").status, 303);
    EXPECT_EQ(KovClient(port(), "127.0.0.3").submit_sign_in("pair@example.com", "correct horse", "signin").status, 303);
}

TEST_F(Auth, SixtyParallelGuessesGetAtMostFiveChecked) {
    client().register_user("parallel@example.com");
    KovClient guesser(port(), "127.0.0.4");
    // Atomic because all sixty threads update them.
    std::atomic<int> checked{0}, refused{0};
    std::vector<std::thread> guesses;
    for (int i = 0; i < 60; ++i)
        guesses.emplace_back([&] {
            int status = guesser.submit_sign_in("parallel@example.com", "wrong pass", "signin").status;
            if (status == 401) ++checked;
            if (status == 429) ++refused;
        });
    for (auto& guess : guesses) guess.join();
    // Without this lower bound the test would pass even if every guess were refused unchecked.
    EXPECT_GE(checked, 1);
    // The limit has to hold while guesses are still in progress. If failures were counted only
    // after the password check, many parallel guesses could start before the count reached five.
    EXPECT_LE(checked, 5);
    // Every guess must end as 401 or 429; any other status, such as a server error, makes the sum
    // fall short.
    EXPECT_EQ(checked + refused, 60);
    EXPECT_EQ(guesser.submit_sign_in("parallel@example.com", "correct horse", "signin").status, 429);
    EXPECT_EQ(client().submit_sign_in("parallel@example.com", "correct horse", "signin").status, 303);
}

TEST_F(Auth, RefreshRotatesAndAReplayAfterTheSuccessorWasUsedRevokesTheFamily) {
    Tokens tokens = client().register_user("refresh@example.com");
    // Sends no access token: the refresh token in the body is the only credential.
    auto refresh = [](const std::string& token) {
        return client().call("POST", "/auth/refresh", "", {{"refreshToken", token}});
    };
    auto first = refresh(tokens.refresh);
    ASSERT_EQ(first.status, 200);
    json body = first.json();
    EXPECT_EQ(body["expiresIn"], 900);
    EXPECT_EQ(body["user"]["email"], "refresh@example.com");
    std::string second_token = body["refreshToken"];
    EXPECT_NE(second_token, tokens.refresh);
    EXPECT_EQ(client().call("GET", "/auth/me", body["accessToken"]).status, 200);

    // The old token again at once (its answer was lost, or another window
    // refreshed too) while the newer one is unused: the same pair, every time,
    // and the real client's token stays the one in use.
    for (int replay = 0; replay < 3; ++replay) {
        auto again = refresh(tokens.refresh);
        ASSERT_EQ(again.status, 200) << again.body;
        EXPECT_EQ(again.json()["refreshToken"], second_token);
        // An equal access token shows that a repeat gets the first answer's pair back, not a newly
        // issued one.
        EXPECT_EQ(again.json()["accessToken"], body["accessToken"]);
        EXPECT_EQ(again.json()["user"]["email"], "refresh@example.com");
    }
    std::string third_token = second_token;
    // Using the successor is what ends the grace for the old token; before this step the replays
    // above still got 200.
    auto fourth = refresh(third_token);
    ASSERT_EQ(fourth.status, 200);

    // Once the successor has been used, the old token is a replay: refused,
    // and the newest token of its family dies too.
    EXPECT_EQ(refresh(tokens.refresh).status, 401);
    // The order matters: the replay just above is what revokes this token, which would otherwise
    // still be good.
    EXPECT_EQ(refresh(fourth.json()["refreshToken"]).status, 401);
    EXPECT_EQ(refresh("made-up").status, 401);
    // A body without refreshToken is a malformed request, hence 400 and not the 401 of an unknown
    // token.
    EXPECT_EQ(client().call("POST", "/auth/refresh", "", {{"token", "x"}}).status, 400);
}

TEST_F(Auth, LogoutRevokesTheRefreshTokenAndTheSessionsAccessTokens) {
    Tokens tokens = client().register_user("logout@example.com");
    // A second session of the same account, kept as a control: logging out of the first must leave
    // it working.
    auto second = client().submit_sign_in("logout@example.com", "correct horse", "signin");
    ASSERT_EQ(second.status, 303);
    std::string other_access = fragment_of(second.header("location"))["access_token"];
    // Rotating before the logout gives the session two access tokens, so the test can check that
    // both are refused, not just the newest.
    auto rotated = client().call("POST", "/auth/refresh", "", {{"refreshToken", tokens.refresh}});
    ASSERT_EQ(rotated.status, 200);
    std::string rotated_access = rotated.json()["accessToken"];
    EXPECT_EQ(client().call("POST", "/auth/logout", "", {{"refreshToken", rotated.json()["refreshToken"]}}).status,
              204);
    // No refresh has used this token's successor, so a repeat would have been answered with 200
    // before the logout. The 401 therefore comes from the logout.
    EXPECT_EQ(client().call("POST", "/auth/refresh", "", {{"refreshToken", tokens.refresh}}).status, 401);
    // Every access token of the ended session is refused at once; another session of the account is not.
    for (const std::string& access : {tokens.access, rotated_access})
        EXPECT_EQ(client().call("GET", "/auth/me", access).status, 401);
    EXPECT_EQ(client().call("GET", "/auth/me", other_access).status, 200);
}

TEST_F(Auth, ProfileNeedsAValidBearerToken) {
    Tokens tokens = client().register_user("bearer@example.com");
    std::string tampered = tokens.access;
    // A final 'A' becomes 'B' and anything else becomes 'A', so the altered token always differs
    // from the real one.
    tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
    // In order: no header, a scheme without a token, an altered token, a valid token under the
    // wrong scheme, and a valid token with no scheme.
    for (const std::string& header :
         {std::string(""), std::string("Bearer "), "Bearer " + tampered, "Basic " + tokens.access, tokens.access}) {
        HttpCall call{"GET", "/auth/me", {}, {}};
        if (!header.empty()) call.headers.emplace_back("Authorization", header);
        auto result = send_request(port(), call);
        EXPECT_EQ(result.status, 401) << header;
        EXPECT_EQ(result.json()["error"], "unauthorized");
    }
}

TEST_F(Auth, SettingsPatchesDeepMerge) {
    Tokens tokens = client().register_user("settings@example.com");
    auto first =
        client().call("PATCH", "/auth/me/settings", tokens.access,
                      {{"settings", {{"featureFlags", {{"a", true}, {"b", false}}}, {"editor", {{"widthPx", 720}}}}}});
    ASSERT_EQ(first.status, 200);
    // Changes only b and sets editor to null. Since the merge goes into nested objects, a keeps
    // its value from the first patch; null replaces the whole editor object and stays as a value,
    // it does not remove the key.
    auto second = client().call("PATCH", "/auth/me/settings", tokens.access,
                                {{"settings", {{"featureFlags", {{"b", true}}}, {"editor", nullptr}}}});
    ASSERT_EQ(second.status, 200);
    json expected = json::parse(R"({"featureFlags":{"a":true,"b":true},"editor":null})");
    EXPECT_EQ(second.json()["user"]["settings"], expected);
    // Reads the settings back in a separate request, so the merged result must have been stored
    // and not just echoed.
    EXPECT_EQ(client().call("GET", "/auth/me", tokens.access).json()["user"]["settings"], expected);
}

// Runs its own server, because the token lifetime has to be in the environment when the server
// starts.
TEST(AuthSettings, ExpiredAccessTokensAre401) {
    // Declared before the server, so it is destroyed after it and the data directory outlives the
    // process using it.
    TempDir dir;
    ::setenv("KOV_ACCESS_TOKEN_TTL", "1", 1);
    ServerProcess server(dir.path() / "data");
    ::unsetenv("KOV_ACCESS_TOKEN_TTL");
    KovClient client(server.port());
    Tokens tokens = client.register_user("short-lived@example.com");
    // Confirms that the setting reached the server; with the usual 900 seconds the check after the
    // sleep would fail for an unclear reason.
    EXPECT_EQ(tokens.expires_in, "1");
    ::sleep(2);
    EXPECT_EQ(client.call("GET", "/auth/me", tokens.access).status, 401);
}

}  // namespace

namespace {

// A server whose streams send a keep-alive comment after 200 ms of silence,
// with a signing key the test knows (so a stream needs no sign-up).
class Registrations : public ServerSuite {
protected:
    // Shared by the server and the test's own TokenService. The two must match, or the server
    // would not accept the token the test signs.
    static constexpr const char* kKey = "a signing key of the test, long enough";
    static void SetUpTestSuite() {
        ::setenv("KOV_STREAM_KEEPALIVE_MS", "200", 1);
        ::setenv("KOV_TOKEN_KEY", kKey, 1);
        // The variables are set just before the start and removed right after it, so servers
        // started later by other tests do not pick them up.
        start_server();
        ::unsetenv("KOV_STREAM_KEEPALIVE_MS");
        ::unsetenv("KOV_TOKEN_KEY");
    }
};

}  // namespace

TEST_F(Registrations, ABurstOfSignUpsNeitherStallsStreamsNorGoesUnlimited) {
    auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch());
    // Signing the token here instead of registering "watcher" also keeps all twenty allowed
    // sign-ups for the burst.
    EventStream stream(port(), kov::auth::TokenService(kKey, 900).issue("watcher", now.count()));
    // Waiting for the greeting makes sure the stream is open before the load starts.
    ASSERT_TRUE(stream.wait_for(": connected\n\n", 2s));
    // Counts the keep-alives in everything received so far, so the number only grows and a rise
    // means that a new one has arrived.
    auto keep_alives = [&stream] {
        std::size_t count = 0;
        for (auto at = stream.body().find(": keep-alive"); at != std::string::npos;
             at = stream.body().find(": keep-alive", at + 1))
            ++count;
        return count;
    };

    std::atomic<int> registered{0};
    std::vector<std::thread> burst;
    for (int i = 0; i < 20; ++i) {
        // i is captured by value because the loop changes it while the threads run; each thread
        // needs its own number for a distinct email.
        burst.emplace_back([i, &registered] {
            auto result =
                client().submit_sign_in("burst" + std::to_string(i) + "@example.com", "correct horse", "register");
            if (result.status == 303) ++registered;
        });
    }
    // The longest wait between two keep-alives while the sign-ups are hashed.
    auto last = std::chrono::steady_clock::now();
    std::chrono::steady_clock::duration longest{};
    std::size_t seen = keep_alives();
    // The 10 s run from the last keep-alive seen, not from the start, as last moves forward with
    // each new one.
    while (registered < 20 && std::chrono::steady_clock::now() - last < 10s) {
        // The text never arrives, so this is a 20 ms pause between looks at the stream, which also
        // sets how finely the gaps are measured.
        stream.wait_for("never sent", 20ms);
        if (auto now_seen = keep_alives(); now_seen > seen) {
            auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, now - last);
            last = now;
            seen = now_seen;
        }
    }
    for (auto& thread : burst) thread.join();
    EXPECT_EQ(registered, 20);
    // Allows five times the normal interval, so scheduling noise passes while hashing that holds
    // up the streams does not.
    EXPECT_LT(longest, 1000ms) << "keep-alives every 200 ms";

    // Twenty sign-ups from this address are all it may make for a while.
    auto refused = client().submit_sign_in("one-too-many@example.com", "correct horse", "register");
    // The twenty-first registration from the address; the burst used up the allowance, which is
    // why all twenty had to succeed first.
    EXPECT_EQ(refused.status, 429);
    EXPECT_NE(refused.body.find("Слишком много регистраций"), std::string::npos);
    // Signing in is not a registration.
    EXPECT_EQ(client().submit_sign_in("burst0@example.com", "correct horse", "signin").status, 303);
}
