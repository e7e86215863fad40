// Attachments over HTTP: uploads and their answers, the same bytes twice, each
// refusal, resized copies, EXIF orientation, location tags removed or kept,
// other users' ids, and the sweep of attachments nothing refers to.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/utc_time.hpp"
#include "crypto/encoding.hpp"
#include "support/http_client.hpp"
#include "support/kov_client.hpp"
#include "support/pictures.hpp"
#include "support/server_suite.hpp"
#include "support/zip_reading.hpp"

using namespace kov::test;
using nlohmann::json;

namespace {

// Drives a running server over HTTP and checks status codes, JSON answers and returned bytes. The
// helpers build authorised requests, work out the id a file should get and write a note that shows
// it, so a test can predict an id without asking the server. Tests on the fixture share one server
// process and take fresh users, which keeps usage counts apart. The sweep and backup tests start
// their own processes instead, because they need restarts, a shifted clock or a second data
// folder. Their order of stop, start and sign-in matters, since state passes from one process to
// the next through the data folder or database.
HttpResult upload(std::uint16_t port, const Tokens& user, const std::string& type, const std::string& bytes,
                  const std::string& name = "") {
    HttpCall call{"POST", "/api/attachments", {{"Authorization", "Bearer " + user.access}}, bytes};
    // An empty type leaves the header out altogether rather than sending it blank, which is how
    // the refusal table sends an upload with no declared type.
    if (!type.empty()) call.headers.emplace_back("Content-Type", type);
    if (!name.empty()) call.headers.emplace_back("X-File-Name", name);
    return send_request(port, call);
}

// The extra headers follow the authorisation header, so a caller can add a condition such as
// If-None-Match without rebuilding the request.
HttpResult fetch(std::uint16_t port, const Tokens& user, const std::string& target,
                 const std::vector<std::pair<std::string, std::string>>& headers = {}) {
    HttpCall call{"GET", target, {{"Authorization", "Bearer " + user.access}}, ""};
    call.headers.insert(call.headers.end(), headers.begin(), headers.end());
    return send_request(port, call);
}

// The picture's coded data: a JPEG's from its start of scan, a WebP's chunks
// between the extended header and the EXIF chunk.
std::string coded_data(std::string_view file) {
    // A JPEG's metadata segments come before the start of scan marker, FF DA, so cutting there
    // leaves a part that must stay equal when only EXIF changes. With no marker in the file,
    // substr throws and the test fails.
    if (file.substr(0, 4) != "RIFF") return std::string(file.substr(file.find("\xff\xda")));
    // The extended header chunk takes 18 bytes: 4 of tag, 4 of length and 10 of payload. If no
    // EXIF chunk follows, find returns npos and the cut runs to the end of the file.
    std::size_t start = file.find("VP8X") + 18;
    return std::string(file.substr(start, file.find("EXIF", start) - start));
}

// The prefix "sha256-" is 7 characters long, which is why the disk checks below use substr(7) to
// get the bare hex digest.
std::string id_of(const std::string& bytes) { return "sha256-" + kov::crypto::hex_encode(kov::crypto::sha256(bytes)); }

// A note whose one image block shows the attachment.
json note_showing(const std::string& id) {
    // The outer braces of attrs and of the block make objects, while json::array forces an array
    // where a brace list could be read as an object.
    json doc = {{"blocks", json::array({{{"id", "b1"},
                                         {"type", "image"},
                                         {"content", json::array()},
                                         {"attrs", {{"src", "kov-attachment:" + id}, {"alt", ""}}}}})}};
    // The document goes in as a string, not as nested JSON: the content field of a note holds
    // text.
    return {{"title", "Фото"}, {"content", doc.dump()}};
}

// SetUpTestSuite runs once for the whole fixture, so uploads from one test are still on the server
// during the next. A test that counts attachments therefore needs its own user.
class Attachments : public ServerSuite {
protected:
    // A small limit, so that the 413 is cheap to reach.
    static void SetUpTestSuite() { start_server({"--max-attachment-mib", "1"}); }
};

}  // namespace

TEST_F(Attachments, UploadAnswersTheFileItsCopiesAndTheSameBytesOnce) {
    auto user = fresh_user("attach");
    std::string png = make_picture("png", 1000, 500);
    // The file name travels percent-encoded in the header, and the answer must give it back
    // decoded, as "Море.png".
    auto created = upload(port(), user, "image/png", png, "%D0%9C%D0%BE%D1%80%D0%B5.png");
    ASSERT_EQ(created.status, 201) << created.body;
    std::string id = id_of(png);
    EXPECT_EQ(created.json(), (json{{"id", id},
                                    {"type", "image/png"},
                                    {"size", png.size()},
                                    {"width", 1000},
                                    {"height", 500},
                                    {"name", "Море.png"}}));
    // The path on disk is built from the digest: an id of sha256-ab12… lies in
    // attachments/ab/ab12…. With PostgreSQL the disk is not looked at.
    if (!postgres_run()) {
        auto file = folder() / "data" / "attachments" / id.substr(7, 2) / id.substr(7);
        EXPECT_TRUE(std::filesystem::exists(file)) << file;
    }

    // The same bytes again give 200 instead of 201, and the name from the first upload wins over
    // the new one.
    auto again = upload(port(), user, "image/png", png, "другое имя.png");
    EXPECT_EQ(again.status, 200) << again.body;
    EXPECT_EQ(again.json()["id"], id);
    EXPECT_EQ(again.json()["name"], "Море.png");

    auto whole = fetch(port(), user, "/api/attachments/" + id);
    ASSERT_EQ(whole.status, 200);
    EXPECT_EQ(whole.body, png);
    EXPECT_EQ(whole.header("content-type"), "image/png");
    EXPECT_EQ(whole.header("cache-control"), "private, max-age=31536000, immutable");
    // Sending the received tag back must give 304, so a client that holds the bytes does not load
    // them again.
    EXPECT_EQ(fetch(port(), user, "/api/attachments/" + id, {{"If-None-Match", whole.header("etag")}}).status, 304);

    struct Width {
        std::string query;
        int width, height;
    };
    // Height follows the width in proportion: 1000x500 at 320 gives 500 * 320 / 1000 = 160. At
    // 1280 the picture is narrower than the request and stays 1000x500, since copies are not
    // enlarged.
    for (const Width& want : {Width{"320", 320, 160}, Width{"640", 640, 320}, Width{"1280", 1000, 500}}) {
        for (int round = 0; round < 2; ++round) {  // made, then kept
            auto copy = fetch(port(), user, "/api/attachments/" + id + "?w=" + want.query);
            ASSERT_EQ(copy.status, 200) << want.query << copy.body;
            PictureFacts facts = decode_picture(copy.body);
            EXPECT_EQ(facts.width, want.width) << want.query;
            EXPECT_EQ(facts.height, want.height) << want.query;
            // The copy and the original share a path and differ in the query, so they need
            // different tags. With one tag for both, a client holding the copy could get 304 for
            // the original.
            EXPECT_NE(copy.header("etag"), whole.header("etag"));
        }
    }
    // A plain number outside the offered widths is refused, not rounded to a near one. "640px"
    // shows that trailing characters are not dropped, and the empty string sends "?w=" with no
    // value.
    for (const char* bad : {"100", "abc", "", "640px"})
        EXPECT_EQ(fetch(port(), user, "/api/attachments/" + id + "?w=" + bad).status, 400) << bad;

    // After two uploads and three widths of copies the user still has one attachment, with the
    // size of the original. Neither the repeat nor the resized copies count towards usage.
    auto usage = client().call("GET", "/api/attachments/usage", user.access);
    ASSERT_EQ(usage.status, 200);
    EXPECT_EQ(usage.json(), (json{{"count", 1}, {"bytes", png.size()}}));
}

// The desktop window and the development server call from another origin: the
// upload's file name header must pass the preflight.
TEST_F(Attachments, AnUploadFromAnotherAllowedOriginPassesThePreflight) {
    std::string origin = "http://127.0.0.1:" + std::to_string(port());
    auto preflight =
        send_request(port(), {"OPTIONS",
                              "/api/attachments",
                              {{"Origin", origin},
                               {"Access-Control-Request-Method", "POST"},
                               {"Access-Control-Request-Headers", "authorization,content-type,x-file-name"}},
                              ""});
    EXPECT_EQ(preflight.header("access-control-allow-origin"), origin);
    // The search is case-sensitive, so the answer must spell the name this way even though the
    // request listed it in lower case.
    EXPECT_NE(preflight.header("access-control-allow-headers").find("X-File-Name"), std::string::npos);
}

TEST_F(Attachments, EachOfTheFourTypesIsTaken) {
    auto user = fresh_user("attach");
    // The one string serves as the argument of make_picture and as the subtype of the content
    // type, so the two must keep the same spelling.
    for (const std::string format : {"jpeg", "png", "webp", "gif"}) {
        auto created = upload(port(), user, "image/" + format, make_picture(format, 90, 60));
        ASSERT_EQ(created.status, 201) << format << created.body;
        EXPECT_EQ(created.json()["type"], "image/" + format);
        EXPECT_EQ(created.json()["width"], 90) << format;
        auto copy = fetch(port(), user, "/api/attachments/" + created.json()["id"].get<std::string>() + "?w=320");
        // The picture is 90 wide, below 320, so its size stays and what is tested here is the
        // format: a JPEG's copy is a JPEG, while PNG, WebP and GIF give PNG.
        EXPECT_EQ(copy.header("content-type"), format == "jpeg" ? "image/jpeg" : "image/png") << format;
        EXPECT_EQ(decode_picture(copy.body).height, 60) << format;
    }
}

TEST_F(Attachments, RefusesWhatIsNotAPictureOfItsType) {
    auto user = fresh_user("attach");
    std::string jpeg = make_picture("jpeg", 300, 200);
    struct Case {
        std::string type;
        std::string bytes;
        int status;
        std::string error;
    };
    // The rows cover separate reasons: a type that is not taken or not declared, a declared type
    // that does not match the bytes, and bytes that do not decode in full, such as half a JPEG.
    // The last row is 1,048,577 bytes, one over the limit. Its bytes are no picture either, so the
    // answer 413 shows that size is judged before content.
    std::vector<Case> cases = {
        {"text/plain", "hello", 415, "unsupported_type"},
        {"image/svg+xml", "<svg xmlns='http://www.w3.org/2000/svg'/>", 415, "unsupported_type"},
        {"", jpeg, 415, "unsupported_type"},
        {"image/png", jpeg, 400, "invalid_image"},
        {"image/jpeg", jpeg.substr(0, jpeg.size() / 2), 400, "invalid_image"},
        {"image/jpeg", "", 400, "invalid_image"},
        {"image/gif", "GIF89a not really", 400, "invalid_image"},
        {"image/jpeg", std::string(std::size_t{1024 * 1024 + 1}, 'x'), 413, "payload_too_large"},
    };
    for (const Case& c : cases) {
        auto result = upload(port(), user, c.type, c.bytes);
        EXPECT_EQ(result.status, c.status) << c.type << " " << result.body;
        EXPECT_EQ(result.json()["error"], c.error) << c.type;
    }
    // The message names the limit the fixture started the server with, so changing that option
    // means changing this text too.
    EXPECT_NE(upload(port(), user, "image/jpeg", std::string(std::size_t{1024 * 1024 + 1}, 'x')).body.find("1 МиБ"),
              std::string::npos);
    // A parameter after the type must not make it unsupported.
    EXPECT_EQ(upload(port(), user, "image/jpeg; charset=binary", jpeg).status, 201);
    // One attachment in the count is the upload just above, which proves that the refused ones
    // left nothing behind.
    EXPECT_EQ(client().call("GET", "/api/attachments/usage", user.access).json()["count"], 1);
}

TEST_F(Attachments, OrientationTurnsTheSizeAndTheCopies) {
    auto user = fresh_user("attach");
    // Orientation 6 means the picture is shown after a quarter turn, so 40x20 as coded is reported
    // as 20x40. The second argument leaves location out of the block.
    std::string jpeg = jpeg_with_exif(make_picture("jpeg", 40, 20), make_exif_block(6, false));
    auto created = upload(port(), user, "image/jpeg", jpeg);
    ASSERT_EQ(created.status, 201) << created.body;
    EXPECT_EQ(created.json()["width"], 20);
    EXPECT_EQ(created.json()["height"], 40);
    std::string id = created.json()["id"];
    auto whole = fetch(port(), user, "/api/attachments/" + id);
    EXPECT_EQ(whole.body, jpeg);  // nothing to remove, so not a byte changed
    auto copy = fetch(port(), user, "/api/attachments/" + id + "?w=320");
    // decode_picture gives the size of the coded pixels, so 20x40 here means the copy's pixels
    // were really turned. A copy that kept the tag as well would be turned twice by a viewer.
    PictureFacts facts = decode_picture(copy.body);
    EXPECT_EQ(facts.width, 20);
    EXPECT_EQ(facts.height, 40);
    EXPECT_EQ(read_exif(copy.body).orientation, 0);  // upright, metadata gone
}

TEST_F(Attachments, LocationIsRemovedUnlessTheUserKeepsIt) {
    std::string block = make_exif_block(6, true);
    std::string jpeg = jpeg_with_exif(make_picture("jpeg", 64, 48), block);
    std::string webp = webp_with_exif(make_picture("webp", 64, 48), 64, 48, block);
    // Both files must carry a location before the upload. Without this check, a helper that failed
    // to write one would let the removal half of the test pass for nothing.
    ASSERT_TRUE(read_exif(jpeg).has_location);
    ASSERT_TRUE(read_exif(webp).has_location);
    // Each pass takes a new user because the setting belongs to the account, and because the same
    // bytes from the same user would answer 200 instead of 201.
    for (bool keep : {false, true}) {
        auto user = fresh_user("attach");
        if (keep) {
            // The setting has to be saved before the uploads, since the answer to an upload
            // already gives the size after any removal.
            auto patched =
                client().call("PATCH", "/auth/me/settings", user.access, {{"settings", {{"keepPhotoLocation", true}}}});
            ASSERT_EQ(patched.status, 200) << patched.body;
        }
        for (const auto& [type, file] :
             {std::pair{std::string("image/jpeg"), jpeg}, std::pair{std::string("image/webp"), webp}}) {
            auto created = upload(port(), user, type, file);
            ASSERT_EQ(created.status, 201) << type << created.body;
            // The id is the digest of the bytes as sent, even when the stored bytes differ. A
            // client can compute it beforehand, but hashing a fetched file need not give its id.
            EXPECT_EQ(created.json()["id"], id_of(file)) << type;
            // The coded picture is 64x48, and orientation 6 swaps the sides, so the reported width
            // is 48.
            EXPECT_EQ(created.json()["width"], 48) << type;
            auto stored = fetch(port(), user, "/api/attachments/" + id_of(file));
            ASSERT_EQ(stored.status, 200);
            // Unlike the id, the size describes what is stored, so it matches the fetched body and
            // not the upload.
            EXPECT_EQ(created.json()["size"], stored.body.size());
            ExifFacts facts = read_exif(stored.body);
            EXPECT_EQ(facts.has_location, keep) << type;
            // Removal must leave the orientation in place in both passes, or the picture would be
            // shown on its side.
            EXPECT_EQ(facts.orientation, 6) << type;
            if (keep) {
                EXPECT_EQ(stored.body, file) << type;
                continue;
            }
            // Only the metadata changed: the picture decodes and its coded data is the upload's.
            EXPECT_EQ(decode_picture(stored.body).width, 64) << type;
            // Equal coded data rules out a decode and re-encode, which would lose quality in a
            // JPEG even if the picture looked the same.
            EXPECT_EQ(coded_data(stored.body), coded_data(file)) << type;
        }
    }
}

TEST_F(Attachments, ACoverIsTheFirstPictureOfItsNote) {
    auto user = fresh_user("attach");
    auto other = fresh_user("attach");
    // One pixel of difference in size is enough to give the two pictures different bytes, and so
    // different ids.
    std::string first = make_picture("png", 20, 20), second = make_picture("png", 21, 21);
    for (const std::string* bytes : {&first, &second}) ASSERT_EQ(upload(port(), user, "image/png", *bytes).status, 201);
    json doc = {{"blocks", json::array()}};
    // The blocks run in the reverse of the upload order. The cover must be the second upload, so
    // an answer based on upload time would fail. The block ids come from the array's size before
    // each push: b0, then b1.
    for (const std::string* bytes : {&second, &first})
        doc["blocks"].push_back({{"id", "b" + std::to_string(doc["blocks"].size())},
                                 {"type", "image"},
                                 {"content", json::array()},
                                 {"attrs", {{"src", "kov-attachment:" + id_of(*bytes)}, {"alt", ""}}}});
    ASSERT_EQ(client().call("PUT", "/api/notes/two", user.access, {{"title", "Два"}, {"content", doc.dump()}}).status,
              200);
    ASSERT_EQ(client().call("PUT", "/api/notes/plain", user.access, {{"title", "Текст"}, {"content", "слова"}}).status,
              200);
    // A note without pictures and an id that matches no note are both left out of the answer, with
    // no error and no null entry.
    auto covers = client().call("GET", "/api/attachments/covers?notes=two,plain,nothing", user.access);
    ASSERT_EQ(covers.status, 200) << covers.body;
    EXPECT_EQ(covers.json(), (json{{"covers", {{"two", id_of(second)}}}}));
    // Asking for another user's note looks the same as asking for one that does not exist: an
    // empty object.
    EXPECT_EQ(client().call("GET", "/api/attachments/covers?notes=two", other.access).json(),
              (json{{"covers", json::object()}}));

    // Builds "0,1,…,100", which is 101 ids, and expects the whole request to be refused, not cut
    // short.
    std::string many;
    for (int i = 0; i < 101; ++i) many += (i ? "," : "") + std::to_string(i);
    EXPECT_EQ(client().call("GET", "/api/attachments/covers?notes=" + many, user.access).status, 400);
}

TEST_F(Attachments, TheExportHoldsThePicturesAndAnImportBringsThemBack) {
    auto user = fresh_user("attach");
    std::string png = make_picture("png", 40, 30);
    auto created = upload(port(), user, "image/png", png, "%D0%BF%D0%BB%D1%8F%D0%B6.png");
    ASSERT_EQ(created.status, 201);
    std::string id = id_of(png);
    // The content from note_showing is a string, so it is parsed back into an object before it
    // goes inside the envelope. Left as a string, the document would be encoded twice.
    json envelope = {{"format", "kov.document"},
                     {"version", 1},
                     {"document", json::parse(note_showing(id)["content"].get<std::string>())}};
    envelope["document"]["id"] = "beach";
    envelope["document"]["version"] = 1;
    envelope["document"]["crossBlockAnnotations"] = json::array();
    ASSERT_EQ(
        client().call("PUT", "/api/notes/beach", user.access, {{"title", "Пляж"}, {"content", envelope.dump()}}).status,
        200);

    auto archive = client().call("GET", "/api/export", user.access);
    ASSERT_EQ(archive.status, 200) << archive.body;
    auto entries = zip_entries(archive.body);
    // The entry is named from the id and the type's extension. The name given by the user appears
    // in kov.json alone, so two pictures with the same name cannot collide in the archive.
    std::string file = "attachments/" + id + ".png";
    // This must stop the test when the entry is missing, because operator[] below would insert an
    // empty one and give a misleading difference.
    ASSERT_TRUE(entries.count(file)) << file;
    EXPECT_EQ(entries[file], png);
    // The file field ties the record to its entry in the archive, and the other fields repeat what
    // the upload answered.
    EXPECT_EQ(json::parse(entries.at("kov.json"))["attachments"], json::array({{{"id", id},
                                                                                {"type", "image/png"},
                                                                                {"name", "пляж.png"},
                                                                                {"size", png.size()},
                                                                                {"width", 40},
                                                                                {"height", 30},
                                                                                {"file", file}}}));
    std::string markdown;
    // The rfind call with position 0 tests for a prefix. The Markdown files are joined so that the
    // test does not depend on how the note's file is named.
    for (const auto& [name, body] : entries)
        if (name.rfind("notes/", 0) == 0) markdown += body;
    // In Markdown the picture's address is rewritten from kov-attachment to the path of the
    // archive entry.
    EXPECT_NE(markdown.find("](" + file + ")"), std::string::npos) << markdown;
    // The stored note itself still names the attachment.
    EXPECT_NE(
        json::parse(entries.at("kov.json"))["notes"][0]["content"].get<std::string>().find("kov-attachment:" + id),
        std::string::npos);
}

TEST_F(Attachments, BelongToTheirUser) {
    auto owner = fresh_user("attach");
    auto other = fresh_user("attach");
    std::string png = make_picture("png", 30, 30);
    std::string id = upload(port(), owner, "image/png", png).json()["id"];
    // The resized copy has to check the owner just as the whole file does. The answer is 404
    // rather than 403, so it does not tell a stranger that the id exists.
    for (const std::string& target : {"/api/attachments/" + id, "/api/attachments/" + id + "?w=320"}) {
        auto result = fetch(port(), other, target);
        EXPECT_EQ(result.status, 404) << target;
        EXPECT_EQ(result.json()["error"], "attachment_not_found");
    }
    // An id of the wrong shape is answered as not found, not as a bad request.
    EXPECT_EQ(fetch(port(), owner, "/api/attachments/sha256-nothex").status, 404);
    EXPECT_EQ(client().call("GET", "/api/attachments/usage", other.access).json(), (json{{"count", 0}, {"bytes", 0}}));
    // Without a token the answer is 401 even for an id that exists, and the upload is refused
    // although its picture is valid.
    EXPECT_EQ(send_request(port(), {"GET", "/api/attachments/" + id, {}, ""}).status, 401);
    EXPECT_EQ(send_request(port(), {"POST", "/api/attachments", {{"Content-Type", "image/png"}}, png}).status, 401);

    // The other user's upload of the same bytes is theirs, and stays when the owner's goes.
    EXPECT_EQ(upload(port(), other, "image/png", png).status, 201);
    EXPECT_EQ(fetch(port(), other, "/api/attachments/" + id).body, png);
}

// The sweep runs as the server starts: each restart moves the clock on.
// References count from notes, from notes in the trash (for their thirty days
// there) and from the revisions of notes that still exist.
TEST(AttachmentSweep, DeletesWhatNothingReferredToForThirtyDays) {
    // The folder and the database outlive the server processes below, which is what lets
    // attachments, notes and accounts carry over each restart.
    TempDir dir;
    ServerDatabase database = fresh_database();
    // The shift is counted from the real present, not from the previous start: 10, 31 and 62 are
    // days since the beginning. A shift of 0 leaves the clock setting out.
    auto start_at = [&](std::int64_t shift_days) {
        std::vector<std::string> env = database.env;
        if (shift_days > 0) {
            auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
            // A day is 86,400,000 ms, and the LL suffix keeps the product in 64 bits, since 31
            // days already exceed what 32 bits hold.
            env.push_back("KOV_CLOCK_START=" + kov::common::format_iso_millis(now + shift_days * 86'400'000LL));
        }
        return std::make_unique<ServerProcess>(dir.path() / "data", database.args, env);
    };
    const std::string email = "sweep@example.com";
    auto signed_in = [&](ServerProcess& process) {
        auto result = KovClient(process.port()).submit_sign_in(email, "correct horse", "signin");
        // The access token comes from the fragment of the redirect address. The other fields stay
        // empty because the calls here use the access token alone.
        return Tokens{fragment_of(result.header("location"))["access_token"], "", "", ""};
    };
    auto status_of = [&](ServerProcess& process, const Tokens& tokens, const std::string& bytes) {
        return fetch(process.port(), tokens, "/api/attachments/" + id_of(bytes)).status;
    };

    auto server = start_at(0);
    Tokens user = KovClient(server->port()).storage_user(email);
    // Four sizes give four ids, and each picture then takes a different route: held by a note, by
    // a revision, by a note in the trash, or by nothing.
    std::string in_note = make_picture("png", 10, 10), in_revision = make_picture("png", 11, 11),
                in_trash = make_picture("png", 12, 12), unused = make_picture("png", 13, 13);
    for (const std::string* bytes : {&in_note, &in_revision, &in_trash, &unused})
        ASSERT_EQ(upload(server->port(), user, "image/png", *bytes).status, 201);
    KovClient client(server->port());
    ASSERT_EQ(client.call("PUT", "/api/notes/note", user.access, note_showing(id_of(in_note))).status, 200);
    ASSERT_EQ(client.call("PUT", "/api/notes/rev", user.access, note_showing(id_of(in_revision))).status, 200);
    ASSERT_EQ(client.call("PUT", "/api/notes/drop", user.access, note_showing(id_of(in_trash))).status, 200);
    ASSERT_EQ(client.call("DELETE", "/api/notes/drop", user.access).status, 204);

    // Ten days on, the picture leaves the note; its first revision keeps it.
    server->stop();
    // The new process is built before the assignment destroys the old one, so without the stop
    // just above two servers would run on the same data at once.
    server = start_at(10);
    user = signed_in(*server);
    // This text replaces the image block, so from day 10 the current note no longer names the
    // picture.
    json text_only = {{"title", "Фото"}, {"content", "только текст"}, {"version", 1}};
    ASSERT_EQ(KovClient(server->port()).call("PUT", "/api/notes/rev", user.access, text_only).status, 200);

    server->stop();
    // Day 31 is one day past the limit for the picture that was never used. The deleted note's
    // picture was still referred to from the trash until day 30, so its own thirty days have
    // barely begun.
    server = start_at(31);
    user = signed_in(*server);
    EXPECT_EQ(status_of(*server, user, in_note), 200);
    EXPECT_EQ(status_of(*server, user, in_revision), 200);
    EXPECT_EQ(status_of(*server, user, in_trash), 200);  // out of the trash's thirty days only now
    EXPECT_EQ(status_of(*server, user, unused), 404);
    // The file must go along with the record, or the folder would keep growing while the API
    // answers 404.
    if (!postgres_run()) {
        EXPECT_FALSE(std::filesystem::exists(dir.path() / "data" / "attachments" / id_of(unused).substr(7, 2) /
                                             id_of(unused).substr(7)));
    }

    server->stop();
    // Day 62 is 31 days after the previous start, enough for the trashed note's picture to go. It
    // is also 52 days after the edit on day 10, so the revision's picture can survive only through
    // its revision. Day 31 could not show that, being 21 days after the edit.
    server = start_at(62);
    user = signed_in(*server);
    EXPECT_EQ(status_of(*server, user, in_note), 200);
    EXPECT_EQ(status_of(*server, user, in_revision), 200);
    EXPECT_EQ(status_of(*server, user, in_trash), 404);
    // The two left are the pictures of the note and of the revision, so usage drops as the sweep
    // deletes.
    EXPECT_EQ(KovClient(server->port()).call("GET", "/api/attachments/usage", user.access).json()["count"], 2);
}

// A backup of a local install carries the attachments folder, and a restore
// serves the pictures again.
TEST(AttachmentBackup, ACopyRestoredServesThePictures) {
    if (postgres_run()) GTEST_SKIP() << "copies of a local install are SQLite's";
    TempDir dir;
    std::string png = make_picture("png", 24, 16);
    const std::string email = "backup-pictures@example.com";
    {
        // The inner block ends this process's lifetime before the backup command reads the folder.
        ServerProcess server(dir.path() / "data");
        Tokens user = KovClient(server.port()).storage_user(email);
        ASSERT_EQ(upload(server.port(), user, "image/png", png).status, 201);
        ASSERT_EQ(KovClient(server.port()).call("PUT", "/api/notes/kept", user.access, note_showing(id_of(png))).status,
                  200);
    }
    std::filesystem::path copy = dir.path() / "copies" / "now.db";
    ProcessResult made =
        run_server_binary({"backup", "--data-dir", (dir.path() / "data").string(), "--out", copy.string()});
    ASSERT_EQ(made.exit_code, 0) << made.err;
    // Restoring into a different folder means the pictures served below must come from the copy,
    // not from the original data.
    ProcessResult restored =
        run_server_binary({"restore", copy.string(), "--data-dir", (dir.path() / "restored").string()});
    ASSERT_EQ(restored.exit_code, 0) << restored.err;

    ServerProcess again(dir.path() / "restored");
    // Signing in with the same email and password shows that the account came back too, and the
    // picture can be fetched only as its owner.
    auto sign_in = KovClient(again.port()).submit_sign_in(email, "correct horse", "signin");
    Tokens user{fragment_of(sign_in.header("location"))["access_token"], "", "", ""};
    auto whole = fetch(again.port(), user, "/api/attachments/" + id_of(png));
    ASSERT_EQ(whole.status, 200) << whole.body;
    EXPECT_EQ(whole.body, png);
    // Asking for a resized copy shows that the restored install can still serve one, not just hand
    // back the stored bytes.
    EXPECT_EQ(fetch(again.port(), user, "/api/attachments/" + id_of(png) + "?w=320").status, 200);
}
