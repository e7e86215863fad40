// Refresh rotation against a real database: the grace for a token reused right
// after its rotation, and its limits in time and use.
#include <gtest/gtest.h>

#include "app/modules.hpp"
#include "auth/revoked_sessions.hpp"
#include "auth/sessions.hpp"
#include "auth/tokens.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"
#include "support/server_process.hpp"
#include "text/search_tokenizer.hpp"

using namespace kov;

TEST(RefreshGrace, OnlyARecentReuseBeforeTheSuccessorIsUsedIsGranted) {
    kov::test::TempDir dir;
    db::Migrations migrations;
    app::register_migrations(migrations);
    db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
    auto connection = database.acquire();
    connection->prepare("INSERT INTO users (id, email, created_at) VALUES ('u1', 'u1@example.com', 0)").run();
    auth::TokenService tokens(std::string(32, 'k'), 900);
    db::Broadcast broadcast("");
    auth::RevokedSessions revoked(broadcast, 900);

    struct Case {
        std::int64_t reuse_after;
        bool successor_used;
        bool granted;
    };
    for (const auto& c : {Case{0, false, true}, Case{30, false, true}, Case{31, false, false}, Case{5, true, false},
                          Case{3600, true, false}}) {
        const std::int64_t t0 = 1'000'000;
        auto start = auth::start_session(*connection, tokens, "u1", t0);
        auto next = auth::rotate_session(*connection, tokens, revoked, start.refresh_token, t0);
        ASSERT_TRUE(next);
        std::string latest = next->refresh_token;
        if (c.successor_used) {
            auto used = auth::rotate_session(*connection, tokens, revoked, latest, t0 + 1);
            ASSERT_TRUE(used);
            latest = used->refresh_token;
        }
        auto reused = auth::rotate_session(*connection, tokens, revoked, start.refresh_token, t0 + c.reuse_after);
        EXPECT_EQ(reused.has_value(), c.granted) << c.reuse_after << " " << c.successor_used;
        if (reused) {
            // The very pair the rotation answered, again: the real client's token stays the one in use.
            EXPECT_EQ(reused->user_id, "u1");
            EXPECT_EQ(reused->refresh_token, next->refresh_token);
            EXPECT_EQ(reused->access_token, next->access_token);
            EXPECT_EQ(tokens.verify_claims(reused->access_token, t0)->session, start.family);
            EXPECT_FALSE(revoked.revoked(start.family));
            EXPECT_TRUE(auth::rotate_session(*connection, tokens, revoked, latest, t0 + c.reuse_after + 1));
        } else {
            // A replay revokes the family: its newest token is refused too, and its access tokens.
            EXPECT_FALSE(auth::rotate_session(*connection, tokens, revoked, latest, t0 + c.reuse_after + 1));
            EXPECT_TRUE(revoked.revoked(start.family));
        }
    }
}
