// The command line and the gateway: start-up failures, API errors as JSON,
// body limit, CORS, the web root with its fallback, --service-ports.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "crypto/encoding.hpp"
#include "support/kov_client.hpp"
#include "support/server_suite.hpp"

using namespace kov::test;

namespace {

TEST(CommandLine, HelpVersionAndStartFailures) {
    auto help = run_server_binary({"--help"});
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("--listen HOST:PORT"), std::string::npos);
    EXPECT_NE(help.out.find("--allow-origin"), std::string::npos);

    auto version = run_server_binary({"--version"});
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_NE(version.out.find("kov-server"), std::string::npos);

    TempDir dir;
    std::ofstream(dir.path() / "a-file") << "x";
    // Only the first entry spells out its type: the list's element type is deduced from it, and
    // the bare braces after it convert to it, so whichever entry stands first must keep the
    // spelling. Port 99999 lies above the highest TCP port, 65535. Where another option is at
    // fault, port 0 lets the system choose, so a taken port cannot be the cause of the failure.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"--bogus"},
          {"--listen"},
          {"--listen", "127.0.0.1"},
          {"--listen", "127.0.0.1:99999"},
          {"--allow-origin", "not an origin"},
          {"--trusted-proxy", "proxy.example.org", "--listen", "127.0.0.1:0"},
          {"--database", "mysql://kov@127.0.0.1/kov", "--listen", "127.0.0.1:0"},
          {"--database", "sqlite:", "--listen", "127.0.0.1:0"},
          // A shared database needs the token key every node signs with.
          {"--database", "postgresql://kov@127.0.0.1:1/kov", "--listen", "127.0.0.1:0"},
          {"--data-dir", (dir.path() / "a-file").string(), "--listen", "127.0.0.1:0"}}) {
        auto result = run_server_binary(args);
        EXPECT_NE(result.exit_code, 0) << args[0];
        EXPECT_FALSE(result.err.empty()) << args[0];
        EXPECT_EQ(result.out.find("listening"), std::string::npos);
    }
}

TEST(CommandLine, SigtermEndsCleanlyAndDataIsPrivate) {
    TempDir dir;
    ServerProcess server(dir.path() / "data");
    EXPECT_EQ(KovClient(server.port()).call("GET", "/auth/providers").status, 200);
    EXPECT_EQ(server.stop(), 0);
    // The key's nine permission bits must be exactly 0600; the mask drops set-user-ID and similar
    // bits. The database check below is looser: nothing for group or others, whatever the owner
    // has, so both 0600 and 0700 would pass.
    auto mode = std::filesystem::status(dir.path() / "data" / "token-key").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    auto db_mode = std::filesystem::status(dir.path() / "data" / "kov.db").permissions();
    EXPECT_EQ(db_mode & (std::filesystem::perms::group_all | std::filesystem::perms::others_all),
              std::filesystem::perms::none);
}

TEST(CommandLine, BusyPortEndsWithAMessage) {
    // The test's own socket occupies the port. sin_port stays 0, so the kernel picks a free one,
    // and getsockname() writes it into the same struct in network byte order, hence the ntohs()
    // below. The socket must stay open until the server's run is over, or the port would be free
    // again.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    TempDir dir;
    auto result = run_server_binary(
        {"--listen", "127.0.0.1:" + std::to_string(ntohs(address.sin_port)), "--data-dir", dir.path().string()});
    ::close(fd);
    EXPECT_NE(result.exit_code, 0);
    EXPECT_NE(result.err.find("cannot listen"), std::string::npos) << result.err;
}

// One server serves the whole suite, as gtest calls SetUpTestSuite() once before the first test.
// What a test leaves on the server is there for the next one.
class Gateway : public ServerSuite {
protected:
    static void SetUpTestSuite() {
        auto web = folder() / "web";
        std::filesystem::create_directories(web / "assets");
        // Each temporary stream closes at the end of its statement, so the files are complete
        // before the server starts. The style text body{margin:0} is hashed again in
        // PagesCarrySecurityHeaders; the two must change together.
        std::ofstream(web / "index.html") << "<!doctype html><title>Kov</title><style>body{margin:0}</style>";
        std::ofstream(web / "assets" / "app.js") << "console.log(1)";
        // This file sits beside the web root, not in it. Paths that climb out of the root would
        // reach it, and its text is what their answers are searched for.
        std::ofstream(folder() / "secret.txt") << "secret";
        start_server({"--web-root", web.string(), "--allow-origin", "http://localhost:5173"});
    }
};

TEST_F(Gateway, ApiErrorsAreJson) {
    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* code;
    };
    // The 404s also show that the web root's page fallback does not take over under /api, /auth
    // and /stats. Methods are judged before tokens: POST /api/notes without a token gets 405,
    // while GET on the same path gets 401.
    for (const Case& c :
         {Case{"GET", "/api/nothing-here", 404, "not_found"}, Case{"GET", "/auth/nope", 404, "not_found"},
          Case{"GET", "/stats/unknown/path/x", 404, "not_found"},
          Case{"DELETE", "/auth/providers", 405, "method_not_allowed"},
          Case{"POST", "/api/notes", 405, "method_not_allowed"}, Case{"GET", "/api/notes", 401, "unauthorized"},
          // Storage also answers on the page's own origin without the prefix.
          Case{"GET", "/notes", 401, "unauthorized"}, Case{"GET", "/auth/session", 401, "unauthorized"},
          Case{"POST", "/entities", 405, "method_not_allowed"}}) {
        auto result = client().call(c.method, c.target);
        EXPECT_EQ(result.status, c.status) << c.method << ' ' << c.target;
        EXPECT_NE(result.header("content-type").find("application/json"), std::string::npos) << c.target;
        EXPECT_EQ(result.json()["error"], c.code) << c.target;
        EXPECT_TRUE(result.json()["message"].is_string());
    }
}

TEST_F(Gateway, MalformedOrMisshapenJsonIs400) {
    Tokens tokens = client().register_user("shape@example.com");
    // The first body is not JSON, the next two are JSON but not objects, and in the last two the
    // settings member is a list or absent. The token is valid, so the 400 is about the body.
    // Broken text cannot be held by a json value, so the raw bytes go through send_request().
    for (const char* body : {"{", "[]", "42", R"({"settings": [1]})", R"({"nosettings": {}})"}) {
        auto result =
            send_request(port(), {"PATCH",
                                  "/auth/me/settings",
                                  {{"Authorization", "Bearer " + tokens.access}, {"Content-Type", "application/json"}},
                                  body});
        EXPECT_EQ(result.status, 400) << body;
        EXPECT_TRUE(result.json()["error"].is_string());
    }
}

TEST_F(Gateway, BodiesOverFourMebibytesAre413) {
    // One byte over the limit, 4194305 in all, and not even JSON: the size is judged before the
    // content.
    std::string big(4 * 1024 * 1024 + 1, 'a');
    auto result = send_request(port(), {"POST", "/auth/refresh", {{"Content-Type", "application/json"}}, big});
    EXPECT_EQ(result.status, 413);
    EXPECT_EQ(result.json()["error"], "payload_too_large");
    // The text around the token is 17 characters before it and 2 after, so the body has 4194304 -
    // 64 + 19 = 4194259 bytes, just under the limit. The 401 shows that the body was read and the
    // token in it refused.
    std::string fits = R"({"refreshToken":")" + std::string(4 * 1024 * 1024 - 64, 'a') + "\"}";
    EXPECT_EQ(send_request(port(), {"POST", "/auth/refresh", {{"Content-Type", "application/json"}}, fits}).status,
              401);
}

TEST_F(Gateway, CorsOnlyForAllowedOrigins) {
    std::string own = "http://localhost:" + std::to_string(port());
    for (const std::string& origin : {own, std::string("kov://app"), std::string("http://localhost:5173")}) {
        // A browser sends this request by itself before a cross-origin PUT and goes on only if the
        // answer permits it. With credentials allowed it does not accept * as the origin, so the
        // answer must repeat the exact one asked for.
        auto preflight = send_request(port(), {"OPTIONS",
                                               "/api/notes",
                                               {{"Origin", origin},
                                                {"Access-Control-Request-Method", "PUT"},
                                                {"Access-Control-Request-Headers", "authorization,content-type"}},
                                               {}});
        EXPECT_EQ(preflight.status, 204) << origin;
        EXPECT_EQ(preflight.header("access-control-allow-origin"), origin);
        EXPECT_EQ(preflight.header("access-control-allow-credentials"), "true");
        EXPECT_NE(preflight.header("access-control-allow-methods").find("PATCH"), std::string::npos);
        EXPECT_NE(preflight.header("access-control-allow-headers").find("Authorization"), std::string::npos);
        auto plain = client().call("GET", "/auth/providers", "", nullptr, origin);
        EXPECT_EQ(plain.header("access-control-allow-origin"), origin);
    }
    // Origins match on scheme, host and port together: allowing port 5173 over http lets in
    // neither port 5174 nor https. Browsers send the word null for pages without an origin of
    // their own, such as sandboxed frames.
    for (const std::string& origin : {std::string("http://evil.example"), std::string("http://localhost:5174"),
                                      std::string("https://localhost:5173"), std::string("null")}) {
        auto preflight = send_request(
            port(), {"OPTIONS", "/api/notes", {{"Origin", origin}, {"Access-Control-Request-Method", "PUT"}}, {}});
        EXPECT_EQ(preflight.header("access-control-allow-origin"), "") << origin;
        auto plain = client().call("GET", "/auth/providers", "", nullptr, origin);
        EXPECT_EQ(plain.header("access-control-allow-origin"), "") << origin;
    }
}

TEST_F(Gateway, WebRootServesFilesWithPageFallbackAndNeverLeavesTheRoot) {
    auto index = client().call("GET", "/");
    EXPECT_EQ(index.status, 200);
    EXPECT_NE(index.body.find("<title>Kov</title>"), std::string::npos);
    EXPECT_NE(index.header("content-type").find("text/html"), std::string::npos);
    auto script = client().call("GET", "/assets/app.js");
    EXPECT_EQ(script.body, "console.log(1)");
    EXPECT_NE(script.header("content-type").find("javascript"), std::string::npos);
    // No file is called statistics, yet the page is sent, so a route of the app can be opened or
    // reloaded directly. A missing script stays a 404, because HTML in its place would be run as
    // JavaScript.
    auto route = client().call("GET", "/statistics?x=1");
    EXPECT_NE(route.body.find("<title>Kov</title>"), std::string::npos);
    EXPECT_EQ(client().call("GET", "/assets/missing.js").status, 404);
    // The same climb in four spellings: %2e is a dot, %2F a slash and %5c a backslash. The third
    // decodes to /assets/../../secret.txt: one step up from assets to the root, one more to the
    // folder that holds the file. The status is left open; what counts is that the file's text is
    // not in the body.
    for (const char* target :
         {"/../secret.txt", "/%2e%2e/secret.txt", "/assets/..%2F..%2Fsecret.txt", "/..%5csecret.txt"}) {
        auto result = client().call("GET", target);
        EXPECT_EQ(result.body.find("secret"), std::string::npos) << target;
    }
}

TEST_F(Gateway, PagesCarrySecurityHeaders) {
    auto page = client().call("GET", "/statistics");
    std::string policy = page.header("content-security-policy");
    // The closing semicolons are part of the match: script-src may list 'self' and nothing after
    // it, and style-src nothing after the one hash. A browser hashes the text between the style
    // tags and applies it only if the result is listed.
    for (const std::string& part :
         {std::string("default-src 'self'"), std::string("script-src 'self';"), std::string("frame-ancestors 'none'"),
          std::string("object-src 'none'"),
          std::string("connect-src 'self' http://127.0.0.1:") + std::to_string(port()),
          // SHA-256 of the page's own inline style "body{margin:0}", and nothing inline beyond it.
          std::string("style-src 'self' 'sha256-") + kov::crypto::base64_encode(kov::crypto::sha256("body{margin:0}")) +
              "';"}) {
        EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    }
    EXPECT_EQ(policy.find("unsafe-inline"), std::string::npos) << policy;
    for (const char* target : {"/", "/assets/app.js"}) {
        auto answer = client().call("GET", target);
        EXPECT_EQ(answer.header("x-content-type-options"), "nosniff") << target;
        EXPECT_EQ(answer.header("referrer-policy"), "no-referrer") << target;
    }
    EXPECT_EQ(client().call("GET", "/assets/app.js").header("content-security-policy"), "");
}

// A program that finds something on a port tells a Kov server by this answer,
// never by a 2xx alone: with a web root every unknown path answers 200 too.
TEST_F(Gateway, HealthNamesTheServerAndItsVersion) {
    auto health = client().call("GET", "/health");
    EXPECT_EQ(health.status, 200);
    EXPECT_NE(health.header("content-type").find("application/json"), std::string::npos);
    // The whole object is compared, so a further member in the answer fails here too.
    EXPECT_EQ(health.json(), (nlohmann::json{{"service", "kov-server"}, {"version", KOV_VERSION}}));
    auto other = client().call("POST", "/health");
    EXPECT_EQ(other.status, 405);
    EXPECT_EQ(other.json()["error"], "method_not_allowed");
    // The route matches the whole path, not its beginning: /healthz is an unknown path and ends in
    // the web page.
    EXPECT_NE(client().call("GET", "/healthz").header("content-type").find("text/html"), std::string::npos);
}

// The sign-in and storage pages answer their forms with a redirect into the
// app; a browser checks that redirect against form-action, so every origin
// the app may run on is named there (the desktop page's included).
TEST_F(Gateway, CredentialFormsMayReturnToTheAppsOrigins) {
    for (const std::string target : {"/auth/kov/start?redirect=kov%3A%2F%2Fapp%2F", "/api/auth/yandex/start"}) {
        auto page = client().call("GET", target);
        ASSERT_EQ(page.status, 200) << target;
        std::string policy = page.header("content-security-policy");
        auto start = policy.find("form-action ");
        ASSERT_NE(start, std::string::npos) << policy;
        // If form-action comes last without a semicolon, find() gives npos, and npos minus start
        // is still at least as long as the rest, so substr() stops at the end of the policy.
        std::string directive = policy.substr(start, policy.find(';', start) - start);
        for (const std::string& origin :
             {std::string("'self'"), std::string("kov://app"), std::string("http://localhost:5173"),
              "http://127.0.0.1:" + std::to_string(port())}) {
            EXPECT_NE(directive.find(" " + origin), std::string::npos) << origin << " in " << directive;
        }
        EXPECT_EQ(directive.find('*'), std::string::npos) << directive;
    }
}

TEST_F(Gateway, TheTooLargeAnswerCarriesCors) {
    std::string origin = "http://localhost:5173";
    // No token is sent, yet the answer is 413: the size is refused first. Without the origin
    // header a browser would hide this answer from the page, and the app could not see why its
    // save failed.
    auto result = send_request(port(), {"POST",
                                        "/api/notes/n1",
                                        {{"Content-Type", "application/json"}, {"Origin", origin}},
                                        std::string(4 * 1024 * 1024 + 1, 'a')});
    EXPECT_EQ(result.status, 413);
    EXPECT_EQ(result.header("access-control-allow-origin"), origin);
}

TEST_F(Gateway, JsonNestedDeeperThanSixtyFourLevelsIsRefused) {
    auto nested = [](int levels) { return std::string(levels, '[') + std::string(levels, ']'); };
    // {"refreshToken": [[...]]}: the outer object is level 1.
    auto refresh = [&](int inner_levels) {
        return send_request(port(), {"POST",
                                     "/auth/refresh",
                                     {{"Content-Type", "application/json"}},
                                     "{\"refreshToken\":" + nested(inner_levels) + "}"});
    };
    EXPECT_EQ(refresh(63).json()["error"], "invalid_request");  // 64 levels: read, then refused for its type
    // 64 lists inside the object make 65 levels, the first depth refused. 100'000 levels would
    // cost a recursive parser a stack frame each; the plain request at the end shows that the
    // server still answers.
    for (int inner : {64, 100'000}) {
        auto result = refresh(inner);
        EXPECT_EQ(result.status, 400) << inner;
        EXPECT_EQ(result.json()["error"], "json_too_deep") << inner;
        EXPECT_FALSE(result.json()["message"].get<std::string>().empty());
    }
    // Brackets inside strings do not count.
    EXPECT_EQ(send_request(port(), {"POST",
                                    "/auth/refresh",
                                    {{"Content-Type", "application/json"}},
                                    "{\"refreshToken\":\"" + std::string(1000, '[') + "\"}"})
                  .status,
              401);
    EXPECT_EQ(client().call("GET", "/auth/providers").status, 200);
}

TEST(ServicePorts, EachServiceAnswersWithoutPrefix) {
    TempDir dir;
    std::unique_ptr<ServerProcess> started;
    try {
        // The constructor throws when the server does not come up. The pointer is declared outside
        // the try so that the server outlives it; GTEST_SKIP() returns from the test, so the
        // requests below are not sent without a server.
        started = std::make_unique<ServerProcess>(dir.path() / "data", std::vector<std::string>{"--service-ports"});
    } catch (const std::exception& error) {
        GTEST_SKIP() << "the fixed service ports are busy on this machine: " << error.what();
    }
    auto providers = send_request(8788, {"GET", "/auth/providers", {}, {}});
    EXPECT_EQ(providers.status, 200);
    EXPECT_EQ(providers.json()["providers"][0]["id"], "kov");
    // The 401 shows that the storage service knows this path and wants a token. With /api in front
    // it is a 404, as the prefix belongs to the gateway, and so is /auth/providers, which the
    // service on 8788 answers.
    auto session = send_request(8787, {"GET", "/auth/session", {}, {}});
    EXPECT_EQ(session.status, 401);
    EXPECT_EQ(send_request(8787, {"GET", "/api/auth/session", {}, {}}).status, 404);
    EXPECT_EQ(send_request(8787, {"GET", "/auth/providers", {}, {}}).status, 404);
}

}  // namespace
