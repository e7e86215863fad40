// Side effects of a note save wait for its commit: a save that fails (an
// observer throws, or the commit itself is refused) leaves the AI index as it
// was and sends no notification; a committed save does both.
#include <gtest/gtest.h>

#include "ai/note_indexes.hpp"
#include "app/modules.hpp"
#include "db/broadcast.hpp"
#include "db/database.hpp"
#include "notifications/notifier.hpp"
#include "storage/local_backend.hpp"
#include "support/fake_sink.hpp"
#include "support/server_process.hpp"
#include "text/search_tokenizer.hpp"

using namespace kov;
using namespace std::chrono_literals;

namespace {

// How a save ends in the test below: `commits` is the successful case that the two failures are
// compared with.
enum class Outcome { commits, observer_throws, commit_fails };

// Tells the user of every save, and may make the save fail in either way.
class Meddler : public storage::NoteObserver {
public:
    // The notifier is held by reference and must outlive this observer.
    Meddler(app::Notifier& notifier, Outcome outcome) : notifier_(notifier), outcome_(outcome) {}
    void on_note_saved(db::Connection& connection, const storage::NoteChange& change) override {
        // The notification is recorded on the save's own connection before either failure is
        // raised, so both failures leave a row for the rollback to undo.
        notifier_.notify(connection, change.user_id, "test", "Сохранено", change.note_id);
        if (outcome_ == Outcome::observer_throws) throw std::runtime_error("observer failed");
        // A row whose deferred foreign key fails only at COMMIT.
        if (outcome_ == Outcome::commit_fails) connection.prepare("INSERT INTO commit_breaker VALUES (-1)").run();
    }
    void on_note_deleted(db::Connection&, const storage::NoteChange&) override {}

private:
    app::Notifier& notifier_;
    Outcome outcome_;
};

}  // namespace

// Runs the same save once per outcome on a fresh database and looks in four places: the AI index
// in memory, the user's stream, the stored note and the notifications table. After a failed save
// the three stores must be empty and the stream must have nothing new.
TEST(AfterCommit, AFailedSaveChangesNothingOutsideTheDatabase) {
    for (auto outcome : {Outcome::commits, Outcome::observer_throws, Outcome::commit_fails}) {
        kov::test::TempDir dir;
        db::Migrations migrations;
        app::register_migrations(migrations);
        // The constraint is deferred, so inserting -1, which is no note's rid, passes at first and
        // is refused when the transaction commits.
        migrations.add(db::Engine::sqlite, "test", 1,
                       "CREATE TABLE commit_breaker (note_rid INTEGER REFERENCES notes(rid)"
                       " DEFERRABLE INITIALLY DEFERRED)");
        db::Database database({dir.path() / "kov.db", {text::register_search_tokenizer}, {}}, migrations);
        auto hub = std::make_shared<notifications::NotificationHub>(10min);
        auto stream = std::make_shared<kov::test::FakeSink>();
        // The stream is attached before the save, so a notification sent in spite of a failure
        // would show up as a second chunk.
        hub->attach("anna", stream);
        db::Broadcast alone("");
        notifications::StreamNotifier notifier(*hub, alone);
        storage::NoteEvents events;
        // The test keeps its own pointer next to the one given to the events, to read the index
        // size after the save.
        auto indexes = std::make_shared<ai::NoteIndexes>(alone);
        events.subscribe(indexes);
        events.subscribe(std::make_shared<Meddler>(notifier, outcome));
        storage::LocalBackend backend(database, events);

        bool saved = true;
        try {
            // The note has no expected version, as it does not exist yet in the new database.
            backend.put_note("anna", "n1", {"Заголовок", "текст заметки", std::nullopt});
        } catch (const std::exception&) {
            saved = false;
        }
        bool commits = outcome == Outcome::commits;
        EXPECT_EQ(saved, commits);
        EXPECT_EQ(indexes->for_user("anna")->size(), commits ? 1u : 0u);
        EXPECT_EQ(stream->chunks.size(), commits ? 2u : 1u);  // the opening comment, then the notification
        EXPECT_EQ(backend.get_note("anna", "n1").has_value(), commits);
        // Taken after the save has ended, so the count covers what the commit left behind and not
        // rows of an open transaction.
        auto connection = database.acquire();
        auto stored = connection->prepare("SELECT COUNT(*) FROM notifications");
        ASSERT_TRUE(stored.step());
        EXPECT_EQ(stored.integer(0), commits ? 1 : 0);
    }
}

// Covers the three cases of after_commit: a transaction that is rolled back drops its step, a
// committed one runs its steps in the order they were added, and without an open transaction the
// step runs immediately.
TEST(AfterCommit, StepsRunAfterTheCommitAndNotAfterARollback) {
    kov::test::TempDir dir;
    db::Migrations migrations;
    migrations.add(db::Engine::sqlite, "test", 1, "CREATE TABLE items (x INTEGER)");
    db::Database database({dir.path() / "kov.db", {}, {}}, migrations);
    auto connection = database.acquire();
    std::vector<std::string> ran;
    {
        // This scope ends without commit(), so the transaction rolls back and "dropped" must not
        // appear in the list.
        db::Transaction transaction(*connection);
        connection->after_commit([&] { ran.push_back("dropped"); });
    }
    {
        db::Transaction transaction(*connection);
        connection->after_commit([&] {
            // The name is recorded before the throw, so the list shows that the failing step did
            // run.
            ran.push_back("first");
            throw std::runtime_error("a failing step does not stop the next");
        });
        connection->after_commit([&] { ran.push_back("second"); });
        EXPECT_TRUE(ran.empty());
        // The exception of the first step must not come out of commit(), as it would end the test
        // here.
        transaction.commit();
    }
    connection->after_commit([&] { ran.push_back("at once"); });
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "second", "at once"}));
}
