// How a request meets a fault of the database (app/database_faults.hpp).
#include <gtest/gtest.h>

#include <vector>

#include "app/database_faults.hpp"
#include "db/database.hpp"
#include "http/json.hpp"

// A fault of the database as a request meets it: a lost link before anything
// was committed runs the work once more; other faults become their answers.
TEST(DatabaseFaults, LostLinksRetryOnceFullAndUnavailableAnswerTheirStatus) {
    using kov::db::DbError;
    struct Case {
        const char* name;
        std::vector<DbError::Kind> failures;  // thrown by the first calls, in turn
        bool commits_before_failing;
        int calls;
        int status;  // of the answer or of the HttpError; 0: the DbError goes through
    };
    for (const Case& c : {
             Case{"a lost link, then fine", {DbError::Kind::lost_link}, false, 2, 200},
             Case{"a lost link twice", {DbError::Kind::lost_link, DbError::Kind::lost_link}, false, 2, 503},
             Case{"a lost link after a commit", {DbError::Kind::lost_link}, true, 1, 503},
             Case{"a full disk", {DbError::Kind::full}, false, 1, 507},
             Case{"a read-only file", {DbError::Kind::unavailable}, false, 1, 503},
             Case{"a constraint", {DbError::Kind::constraint}, false, 1, 0},
         }) {
        int calls = 0;
        auto handler = [&]() -> kov::http::Response {
            ++calls;
            if (static_cast<std::size_t>(calls) <= c.failures.size()) {
                if (c.commits_before_failing) kov::db::note_committed();
                throw DbError(c.failures[static_cast<std::size_t>(calls) - 1], "fault");
            }
            return {};
        };
        int status = -1;
        try {
            status = kov::app::answer_database_faults(handler).status;
        } catch (const kov::http::HttpError& error) {
            status = error.status();
            EXPECT_EQ(error.code(), status == 507 ? "storage_full" : "storage_unavailable") << c.name;
        } catch (const DbError&) {
            status = 0;
        }
        EXPECT_EQ(status, c.status) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}
