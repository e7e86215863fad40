// The subcommands on a real data folder: a copy made while saves run, checked
// and restored into an empty folder only; the daily copy of a running server;
// export and import without a browser.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "support/kov_client.hpp"
#include "support/save_loop.hpp"
#include "support/server_process.hpp"
#include "support/server_suite.hpp"
#include "support/test_database.hpp"
#include "support/zip_reading.hpp"

using namespace kov::test;
using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Tests here work on the suite's one server and its data folder: subcommands run as separate
// processes on that folder while the server has it open, and HTTP calls then show what came of it.
class Backups : public ServerSuite {
protected:
    // A skip in SetUp keeps the test body from running, so the tests below need no engine check of
    // their own.
    void SetUp() override {
        if (postgres_run()) GTEST_SKIP() << "copies of a local install are SQLite's";
    }
    static fs::path data() { return folder() / "data"; }
    // The subcommands name a user by email and the HTTP calls by access token, so a test that uses
    // both needs the pair.
    struct Account {
        Tokens tokens;
        std::string email;
    };
    static Account account(const std::string& name) {
        static int counter = 0;
        std::string email = name + std::to_string(++counter) + "@example.com";
        return {client().storage_user(email), email};
    }
    // With the error code a folder that does not exist yet gives an empty walk and a count of 0
    // instead of an exception, so callers can poll before the first copy is made. A name ending in
    // `.db.partial` has the extension `.partial` and is not counted.
    static std::size_t copies_in(const fs::path& folder) {
        std::error_code ec;
        std::size_t count = 0;
        for (const auto& entry : fs::directory_iterator(folder, ec))
            if (entry.path().extension() == ".db") ++count;
        return count;
    }
    // Follows `nextCursor` page by page until `hasMore` is false. It takes a port because it reads
    // both the suite's server and one started on a restored folder. A failed page ends the walk
    // with the ids found so far, after recording the failure.
    static std::set<std::string> note_ids(std::uint16_t server_port, const std::string& token) {
        std::set<std::string> ids;
        std::string cursor;
        for (;;) {
            std::string target = "/api/notes?limit=100" + (cursor.empty() ? "" : "&cursor=" + cursor);
            HttpResult page = KovClient(server_port).call("GET", target, token);
            EXPECT_EQ(page.status, 200) << page.body;
            if (page.status != 200) return ids;
            for (const json& note : page.json()["notes"]) ids.insert(note["id"]);
            if (!page.json()["hasMore"].get<bool>()) return ids;
            // Read after the `hasMore` check: the last page may carry null here, and turning null
            // into a string throws.
            cursor = page.json()["nextCursor"];
        }
    }
};

TEST_F(Backups, CopyMadeWhileSavesRunRestoresIntoAnEmptyFolderOnly) {
    Account account_of_saves = account("backup");
    const Tokens& user = account_of_saves.tokens;
    SaveLoop saves(port(), user, 5);
    // The copy must not start on an empty database: the count of at least 10 further down rests on
    // this wait.
    saves.wait_for(10);
    fs::path copy = folder() / "copies" / "now.db";
    ProcessResult made = run_server_binary({"backup", "--data-dir", data().string(), "--out", copy.string()});
    // Stopped after the backup process has ended, so the map covers whatever the copy could have
    // caught; stopping earlier would make its versions too low as an upper bound. It also comes
    // before the ASSERT, which would leave the test with the loop still running.
    auto acknowledged = saves.finish();
    ASSERT_EQ(made.exit_code, 0) << made.err;
    EXPECT_NE(made.out.find("checked"), std::string::npos) << made.out;
    // `concat` adds to the file name without a separator, giving now.db.partial, and changes the
    // path it is called on, hence the temporary.
    EXPECT_FALSE(fs::exists(fs::path(copy).concat(".partial")));

    fs::path target = folder() / "restored";
    fs::create_directories(target);
    { std::ofstream(target / "something") << "x"; }
    ProcessResult refused = run_server_binary({"restore", copy.string(), "--data-dir", target.string()});
    // Exit code 1 is a refusal by the command itself; mistakes in the arguments give 2, as
    // UsageMistakesAreNamed checks. The two checks on files show that the refusal came before
    // anything was written.
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("not empty"), std::string::npos) << refused.err;
    EXPECT_TRUE(fs::exists(target / "something"));
    EXPECT_FALSE(fs::exists(target / "kov.db"));

    // This folder is not created here, so restore has to accept a missing folder as an empty one.
    fs::path empty = folder() / "restored-empty";
    ProcessResult restored = run_server_binary({"restore", copy.string(), "--data-dir", empty.string()});
    ASSERT_EQ(restored.exit_code, 0) << restored.err;
    // The copy holds the database, not the signing key: on the restored folder one signs in again.
    ServerProcess again(empty);
    HttpResult sign_in = KovClient(again.port()).submit_sign_in(account_of_saves.email, "correct horse", "signin");
    ASSERT_EQ(sign_in.status, 303) << sign_in.body;
    // The sign-in answers with a redirect whose location carries the tokens in its fragment, which
    // is why 303 is the success status.
    std::string token = fragment_of(sign_in.header("location"))["access_token"];
    ASSERT_FALSE(token.empty()) << sign_in.header("location");
    std::set<std::string> ids = note_ids(again.port(), token);
    // Ten notes had an acknowledged save before the copy began; each note in
    // the copy is one the server acknowledged, at a version it had reached.
    EXPECT_GE(ids.size(), 10u);
    // The copy may lag behind the map but not run ahead of it: a note acknowledged at version 4
    // may be in the copy at 3, not at 5. The `count` check has to come first, since `[]` would add
    // a missing id with version 0.
    for (const std::string& id : ids) {
        ASSERT_TRUE(acknowledged.count(id)) << id;
        HttpResult note = KovClient(again.port()).call("GET", "/api/notes/" + id, token);
        ASSERT_EQ(note.status, 200) << note.body;
        EXPECT_LE(note.json()["version"].get<int>(), acknowledged[id]) << id;
    }
}

TEST_F(Backups, RunningServerKeepsADailyCopyAndListsIt) {
    fs::path daily = data() / "backups";
    // Polls for up to 500 times 10 ms, about five seconds, as the server makes its first copy on
    // its own while the tests already run.
    for (int attempt = 0; attempt < 500 && copies_in(daily) == 0; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(copies_in(daily), 1u);
    ProcessResult listed = run_server_binary({"backups", "--data-dir", data().string()});
    ASSERT_EQ(listed.exit_code, 0) << listed.err;
    EXPECT_NE(listed.out.find("kov-"), std::string::npos) << listed.out;

    Tokens user = fresh_user("backup-now");
    HttpResult state = client().call("GET", "/api/backups", user.access);
    ASSERT_EQ(state.status, 200) << state.body;
    EXPECT_EQ(state.json()["local"], true);
    EXPECT_TRUE(state.json()["lastBackupAt"].is_string());
    // Copy names carry whole seconds (see backup_name), so a copy made within the same second
    // could not be told from the earlier one. The comparison below works on text because ISO times
    // of one form sort by time.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    HttpResult now = client().call("POST", "/api/backups", user.access);
    ASSERT_EQ(now.status, 201) << now.body;
    EXPECT_GT(now.json()["lastBackupAt"].get<std::string>(), state.json()["lastBackupAt"].get<std::string>());
}

TEST_F(Backups, ExportAndImportWithoutABrowser) {
    Account source = account("cli-from");
    const Tokens& from = source.tokens;
    KovClient api = client();
    // c2 links to c1: the links come along and the imported notes list them.
    json link = {{"type", "noteLink"}, {"attrs", {{"noteId", "c1"}, {"noteTitle", "c1"}}}};
    // In these braces a list of name and value pairs becomes an object, and a list around one such
    // object an array; the extra pair makes `content` and `marks` arrays of one element.
    json block = {{"id", "b"},
                  {"type", "paragraph"},
                  {"attrs", json::object()},
                  {"content", {{{"text", "c1"}, {"marks", {link}}}}},
                  {"children", json::array()},
                  {"annotations", json::array()}};
    json linking = {
        {"format", "kov.document"},
        {"version", 1},
        {"document", {{"id", "c2"}, {"version", 1}, {"blocks", {block}}, {"crossBlockAnnotations", json::array()}}}};
    // One note is plain text and the other a document, so the export meets both forms of content.
    // c1 goes first, so the target exists when the note that links to it is saved.
    for (auto [id, content] : {std::pair{"c1", std::string("текст")}, std::pair{"c2", linking.dump()}})
        ASSERT_EQ(
            api.call("PUT", std::string("/api/notes/") + id, from.access, {{"title", id}, {"content", content}}).status,
            200);
    fs::path archive = folder() / "cli-export.zip";
    ProcessResult exported =
        run_server_binary({"export", "--data-dir", data().string(), "--user", source.email, "--out", archive.string()});
    ASSERT_EQ(exported.exit_code, 0) << exported.err;
    std::ifstream in(archive, std::ios::binary);
    auto entries = zip_entries(std::string(std::istreambuf_iterator<char>(in), {}));
    EXPECT_EQ(json::parse(entries.at("kov.json"))["notes"].size(), 2u);

    Account target = account("cli-into");
    const Tokens& into = target.tokens;
    ProcessResult imported =
        run_server_binary({"import", "--data-dir", data().string(), "--user", target.email, archive.string()});
    ASSERT_EQ(imported.exit_code, 0) << imported.err;
    // The message reads "Imported: 2, skipped: 0".
    EXPECT_NE(imported.out.find("Импортировано: 2, пропущено: 0"), std::string::npos) << imported.out;
    // The running server shows what another process imported, and under the same ids, though the
    // source account still has its own c1 and c2.
    EXPECT_EQ(note_ids(port(), into.access), (std::set<std::string>{"c1", "c2"}));
    HttpResult backlinks = api.call("GET", "/api/notes/c1/backlinks", into.access);
    ASSERT_EQ(backlinks.status, 200) << backlinks.body;
    ASSERT_EQ(backlinks.json()["notes"].size(), 1u);
    EXPECT_EQ(backlinks.json()["notes"][0]["id"], "c2");

    ProcessResult unknown = run_server_binary({"export", "--data-dir", data().string(), "--user", "nobody@example.com",
                                               "--out", (folder() / "x.zip").string()});
    EXPECT_EQ(unknown.exit_code, 1);
    EXPECT_NE(unknown.err.find("no account"), std::string::npos) << unknown.err;
}

}  // namespace

namespace {

// No fixture, so it runs whichever engine the suite uses. The test provides neither a database at
// that address nor the output folder, so the hint has to come without reaching either.
TEST(BackupCommand, OnPostgresqlSaysToUsePgDump) {
    ::setenv("KOV_TOKEN_KEY", "a-key-long-enough-for-the-check-of-its-length", 1);
    // The child process takes the key from this process's environment; it is unset right
    // afterwards so that later tests do not inherit it.
    ProcessResult result = run_server_binary(
        {"backup", "--database", "postgresql://kov@127.0.0.1:1/kov", "--out", "/nonexistent/copy.db"});
    ::unsetenv("KOV_TOKEN_KEY");
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_NE(result.err.find("pg_dump"), std::string::npos) << result.err;
}

// Each row leaves out or garbles one thing, and `says` is the part of the message that names it.
// Exit code 2 sets these apart from commands that were well formed but failed, which give 1.
TEST(BackupCommand, UsageMistakesAreNamed) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    };
    for (const Case& c :
         std::vector<Case>{{{"backup", "--data-dir", "/tmp"}, "--out"},
                           {{"restore", "--data-dir", "/tmp"}, "restore needs"},
                           {{"export", "--data-dir", "/tmp", "--out", "x.zip"}, "--user"},
                           {{"import", "--data-dir", "/tmp", "--user", "a@b.c", "notes.txt"}, ".zip, .md or .json"},
                           {{"backups", "--bogus"}, "unknown argument"}}) {
        ProcessResult result = run_server_binary(c.args);
        EXPECT_EQ(result.exit_code, 2) << c.args[0];
        EXPECT_NE(result.err.find(c.says), std::string::npos) << result.err;
    }
}

}  // namespace
