// Unit tests of the pure pieces: tokens, passwords, settings merge, cursors,
// words and stems, plain text and note content, origins, the attempt limiter.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "auth/attempt_limiter.hpp"
#include "auth/passwords.hpp"
#include "auth/settings_merge.hpp"
#include "auth/tokens.hpp"
#include "common/utc_time.hpp"
#include "common/utf8.hpp"
#include "common/word_count.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "http/forwarded.hpp"
#include "http/url.hpp"
#include "storage/cursor.hpp"
#include "storage/note_content.hpp"
#include "storage/wire.hpp"
#include "support/server_process.hpp"
#include "text/plain_text.hpp"
#include "text/words.hpp"

using nlohmann::json;

namespace {

// Googletest runs SetUp of a registered environment once before the first test, so the crypto
// library is ready before a token is signed or a password hashed.
class Crypto : public ::testing::Environment {
    void SetUp() override { kov::crypto::initialise(); }
};
// Registered during static initialisation, since the environment must be known before the test run
// starts. Googletest takes ownership of the object and deletes it, so nothing here may.
const auto* const crypto_environment = ::testing::AddGlobalTestEnvironment(new Crypto);

// Shared by the token service and by the hand-made token below, which has to carry a signature
// made with the very key the service checks against.
const std::string key(32, 'k');

// Time is passed in as plain seconds, so expiry is tested without waiting. Issued at 1000 with a
// lifetime of 900, the token ends at 1900, and that end is exclusive: 1899 still verifies, 1900
// does not.
TEST(AccessTokens, RoundTripCarriesSubjectUntilExpiry) {
    kov::auth::TokenService tokens(key, 900);
    std::string token = tokens.issue("u-1", 1000);
    EXPECT_EQ(tokens.verify(token, 1000), "u-1");
    EXPECT_EQ(tokens.verify(token, 1899), "u-1");
    EXPECT_EQ(tokens.verify(token, 1900), std::nullopt);
    // Cuts out the part between the first and the last dot. In "h.p.s" the dots are at 1 and 3, so
    // the cut starts at 2 and takes 3 - 1 - 1 = 1 character, "p".
    auto payload = json::parse(
        *kov::crypto::base64url_decode(token.substr(token.find('.') + 1, token.rfind('.') - token.find('.') - 1)));
    EXPECT_EQ(payload["sub"], "u-1");
    EXPECT_EQ(payload["iat"], 1000);
    EXPECT_EQ(payload["exp"], 1900);
}

// Each bad token is checked at second 1000, and the handwritten payloads expire at 99999, so a
// refusal can't be put down to expiry.
TEST(AccessTokens, RejectsForgedOrMalformedTokens) {
    kov::auth::TokenService tokens(key, 900);
    kov::auth::TokenService other(std::string(32, 'x'), 900);
    std::string good = tokens.issue("u-1", 1000);
    std::string head = good.substr(0, good.find('.'));
    std::string signature = good.substr(good.rfind('.') + 1);
    auto part = [](const std::string& text) { return kov::crypto::base64url_encode(text); };
    // Keeps the header and signature of a good token and swaps only the payload, so the signature
    // no longer covers what the token says.
    std::string forged_payload = head + "." + part(R"({"sub":"u-2","iat":1000,"exp":99999})") + "." + signature;
    // Claims that no signature is needed and leaves the third part empty, though the dot before it
    // stays so that the token still has three parts.
    std::string none_alg =
        part(R"({"alg":"none","typ":"JWT"})") + "." + part(R"({"sub":"u-1","iat":1000,"exp":99999})") + ".";
    std::string other_alg_input =
        part(R"({"alg":"HS512","typ":"JWT"})") + "." + part(R"({"sub":"u-1","iat":1000,"exp":99999})");
    // The signature is a correct HMAC-SHA256 with the real key over this exact header and payload.
    // Only the algorithm named in the header is wrong, which shows that the header is checked as
    // well as the signature.
    std::string other_alg = other_alg_input + "." + part(kov::crypto::hmac_sha256(key, other_alg_input));
    // The rest of the list covers a token signed with another key, a signature with one character
    // too many, two parts instead of three, empty text and a fourth part. Verification has to
    // answer each with nullopt, not with an exception.
    for (const std::string& token : {forged_payload, none_alg, other_alg, other.issue("u-1", 1000), good + "x",
                                     std::string("a.b"), std::string(""), good + ".more"}) {
        EXPECT_EQ(tokens.verify(token, 1000), std::nullopt) << token;
    }
}

TEST(Passwords, HashVerifiesOnlyTheSamePassword) {
    std::string hash = kov::auth::hash_password("correct horse");
    // Searching backwards from position 0 can match only at the very start, so this is a prefix
    // test; 0 means that the hash begins with the Argon2id marker.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u);
    EXPECT_TRUE(kov::auth::verify_password(hash, "correct horse"));
    EXPECT_FALSE(kov::auth::verify_password(hash, "correct horsE"));
    // Stored text that is no hash at all counts as a failed match and must not throw.
    EXPECT_FALSE(kov::auth::verify_password("garbage", "correct horse"));
    EXPECT_NE(kov::auth::hash_password("correct horse"), hash);  // salted
}

// Both inputs and the result are held as JSON text, which keeps the cases below literal; the test
// parses them and compares values, so key order and spacing don't matter.
struct MergeCase {
    const char* base;
    const char* patch;
    const char* expected;
};

class SettingsMerge : public ::testing::TestWithParam<MergeCase> {};

TEST_P(SettingsMerge, MergesLikeTheClient) {
    const MergeCase& c = GetParam();
    EXPECT_EQ(kov::auth::merge_settings(json::parse(c.base), json::parse(c.patch)), json::parse(c.expected));
}

// The rules, case by case: a new key is added; objects on both sides merge key by key, so "x"
// survives a patch of "y"; null is stored as a value and does not delete the key; arrays are
// replaced whole; a scalar replaces an object; a base that is not an object gives way to the
// patch; an empty patch changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsMerge,
    ::testing::Values(MergeCase{R"({})", R"({"a":1})", R"({"a":1})"},
                      MergeCase{R"({"featureFlags":{"x":true,"y":false}})", R"({"featureFlags":{"y":true}})",
                                R"({"featureFlags":{"x":true,"y":true}})"},
                      MergeCase{R"({"editor":{"widthPx":700}})", R"({"editor":null})", R"({"editor":null})"},
                      MergeCase{R"({"list":[1,2]})", R"({"list":[3]})", R"({"list":[3]})"},
                      MergeCase{R"({"a":{"b":1}})", R"({"a":5})", R"({"a":5})"},
                      MergeCase{R"([1,2])", R"({"a":{"b":1}})", R"({"a":{"b":1}})"},
                      MergeCase{R"({"a":1})", R"({})", R"({"a":1})"}));

TEST(ListCursor, RoundTripsAndRejectsForeignText) {
    // The two times differ, so a decoder that swapped them would fail the comparisons below.
    kov::storage::ListCursor cursor{1700000000123, 1699999999000, "note-abc"};
    auto decoded = kov::storage::decode_cursor(kov::storage::encode_cursor(cursor));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->snapshot_ms, cursor.snapshot_ms);
    EXPECT_EQ(decoded->position_ms, cursor.position_ms);
    EXPECT_EQ(decoded->note_id, cursor.note_id);
    // Encodes handwritten JSON the way a cursor is wrapped, so that these samples get past the
    // base64 step and are refused for their content.
    auto b64 = [](const char* text) { return kov::crypto::base64url_encode(text); };
    // The encoded samples are a list of three items, a leading 2, a negative second number, an
    // object in place of a list, and a number written as a string.
    for (const std::string& bad : {std::string("abc"), std::string("!!!"), b64("[1,2,3]"), b64(R"([2,1,1,"x"])"),
                                   b64(R"([1,-1,1,"x"])"), b64(R"({"a":1})"), b64(R"([1,"1",1,"x"])")}) {
        EXPECT_FALSE(kov::storage::decode_cursor(bad)) << bad;
    }
    // A cursor of the entry-date order keeps its order, and its position may lie before 1970.
    kov::storage::ListCursor by_entry{1700000000123, -86400000, "note-old", kov::storage::ListOrder::entry};
    auto entry = kov::storage::decode_cursor(kov::storage::encode_cursor(by_entry));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->order, kov::storage::ListOrder::entry);
    EXPECT_EQ(entry->position_ms, -86400000);
    // The first cursor was built without naming an order, so this pins the default: it comes back
    // as the updated order.
    EXPECT_EQ(kov::storage::decode_cursor(kov::storage::encode_cursor(cursor))->order,
              kov::storage::ListOrder::updated);
}

// Words for searching: punctuation separates, so "42-й" gives two words, upper case is lowered in
// Cyrillic too, and "ё" is folded to "е". The counter in the next test follows another rule.
TEST(Words, SplitsLowerCasesAndCounts) {
    EXPECT_EQ(kov::text::words("Hello, МИР! Ёлка 42-й  "),
              (std::vector<std::string>{"hello", "мир", "елка", "42", "й"}));
}

TEST(Words, CountsWhitespaceSeparatedTokens) {
    // What a person counts: punctuation and emoji between spaces are words too.
    const std::pair<const char*, std::size_t> cases[] = {
        {"  один, два…три — четыре ", 4}, {"", 0},     {" \n\t ", 0}, {"🙂 — !", 3},
        {"один\u00A0два\u3000три", 3},    {"42-й", 1},
    };
    // Only white space separates here, including the no-break space U+00A0 and the ideographic
    // space U+3000. The first case splits into "один,", "два…три", "—" and "четыре", which makes
    // 4, and "42-й" stays one word.
    for (const auto& [text, count] : cases) EXPECT_EQ(kov::common::count_words(text), count) << text;
}

struct StemCase {
    const char* a;
    const char* b;
};

class SameStem : public ::testing::TestWithParam<StemCase> {};

// Each pair holds two forms of one word. Some pairs also differ in case or in "ё" against "е", so
// those differences must vanish along with the endings.
TEST_P(SameStem, WordFormsShareAStem) {
    auto a = kov::text::stemmed_words(GetParam().a);
    auto b = kov::text::stemmed_words(GetParam().b);
    // Without this check two empty results would compare equal and the test would pass with no
    // stem at all.
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a, b);
}

INSTANTIATE_TEST_SUITE_P(Cases, SameStem,
                         ::testing::Values(StemCase{"заметки", "заметка"}, StemCase{"Заметками", "заметку"},
                                           StemCase{"run", "running"}, StemCase{"Books", "book"},
                                           StemCase{"ещё", "еще"}, StemCase{"проекты", "проектов"}));

TEST(PlainText, OneLinePerNonEmptyBlockFromAnyStoredShape) {
    // In these initialiser lists, a list made only of pairs that start with a string becomes an
    // object and other lists become arrays. The empty array has to be spelled json::array(),
    // because plain braces would not give one.
    json document = {{"id", "d"},
                     {"blocks",
                      {{{"id", "1"}, {"content", {{{"text", "  Hello  "}}, {{"text", " world "}}}}},
                       {{"id", "2"}, {"content", {{{"text", ""}}}}},
                       {{"id", "3"},
                        {"content", {{{"text", "Second"}}}},
                        {"children", {{{"id", "4"}, {"content", {{{"text", "Sub"}}}}}}}}}},
                     {"crossBlockAnnotations", json::array()}};
    json envelope = {{"format", "kov.document"}, {"version", 1}, {"document", document}};
    // The two runs of block 1 are joined and their spaces collapsed to "Hello world", the empty
    // block 2 leaves no line, and the child block 4 follows its parent on a line of its own. The
    // indented dump checks that the layout of the JSON is irrelevant.
    EXPECT_EQ(kov::text::extract_plain_text(std::string_view(envelope.dump(2))), "Hello world\nSecond\nSub");
    EXPECT_EQ(kov::text::extract_plain_text(std::string_view(document.dump())), "Hello world\nSecond\nSub");
    // Text that doesn't parse is taken as the note's own text, while valid JSON that is no
    // document, such as a number or a list, yields nothing.
    EXPECT_EQ(kov::text::extract_plain_text(std::string_view("not json")), "not json");
    EXPECT_EQ(kov::text::extract_plain_text(std::string_view("42")), "");
    EXPECT_EQ(kov::text::extract_plain_text(std::string_view("[1,2]")), "");
    // This overload takes a value that is already parsed; the marked wrapper hands back its text
    // unchanged.
    EXPECT_EQ(kov::text::extract_plain_text_of(json{{"__kov_raw__", true}, {"text", "raw text"}}), "raw text");
}

TEST(NoteContent, ReadsEnvelopeRecordsAndPreview) {
    json envelope = {{"format", "kov.document"},
                     {"version", 1},
                     {"document",
                      {{"id", "n"},
                       {"version", 1},
                       {"blocks",
                        {{{"id", "a"}, {"content", {{{"text", "Первый   абзац"}}}}},
                         {{"id", "b"}, {"content", {{{"text", "Второй"}}}}}}},
                       {"crossBlockAnnotations", json::array()}}},
                     {"entities", {{{"id", "e"}, {"name", "Книга"}, {"type", "book"}}}},
                     {"mood", {{"value", 75}, {"label", "good"}}}};
    auto content = kov::storage::read_note_content(envelope.dump(2));
    // The same two blocks are joined by a space in the preview and by a line break in the plain
    // text; the run of three spaces shrinks to one in both.
    EXPECT_EQ(content.preview, "Первый абзац Второй");
    EXPECT_EQ(content.plain_text, "Первый абзац\nВторой");
    EXPECT_EQ(content.entities[0]["name"], "Книга");
    EXPECT_EQ(content.mood["label"], "good");

    // A body that isn't JSON still gets a preview, with the CRLF and the blank lines each reduced
    // to a single space. Having no envelope, it leaves the entities and the mood null.
    auto plain = kov::storage::read_note_content("line one\r\nline two\n\n\nthird");
    EXPECT_EQ(plain.preview, "line one line two third");
    EXPECT_TRUE(plain.entities.is_null());
    EXPECT_TRUE(plain.mood.is_null());
    // Valid JSON of the wrong shape must be read without throwing.
    EXPECT_TRUE(kov::storage::read_note_content("[1,2]").mood.is_null());
}

TEST(NoteContent, PreviewStopsAt180Characters) {
    // The expected cut is 100 letters, one joining space and 79 letters of the second block, 180
    // in all, so the third block adds nothing.
    std::vector<std::string> blocks{std::string(100, 'a'), std::string(100, 'b'), "never reached"};
    std::string preview = kov::storage::preview_text(blocks);
    EXPECT_EQ(preview.size(), 180u);
    EXPECT_EQ(preview, std::string(100, 'a') + " " + std::string(79, 'b'));
    // Cyrillic counts as one character each, not by bytes.
    std::string cyrillic;
    // Appended as a string because the letter takes two bytes in UTF-8 and can't be repeated as a
    // single char. The result is 400 bytes but 200 characters.
    for (int i = 0; i < 200; ++i) cyrillic += "ж";
    EXPECT_EQ(kov::common::utf16_length(kov::storage::preview_text({cyrillic})), 180u);
    // A cut that ends on a space is trimmed.
    EXPECT_EQ(kov::storage::preview_text({std::string(179, 'x'), "y"}), std::string(179, 'x'));
}

TEST(Wire, NoteIdsAndTimes) {
    // The accepted ids use ASCII letters, digits, dot, underscore and hyphen. The refused ones are
    // empty, 129 characters long, or contain a slash, a space, Cyrillic or a percent sign; "a%2F"
    // is judged as written, without decoding.
    for (const char* good : {"note-1a2b3c4d", "a", "A.b_c-9"}) EXPECT_TRUE(kov::storage::valid_note_id(good)) << good;
    for (const std::string& bad : {std::string(""), std::string(129, 'a'), std::string("a/b"), std::string("a b"),
                                   std::string("заметка"), std::string("a%2F")})
        EXPECT_FALSE(kov::storage::valid_note_id(bad)) << bad;
    EXPECT_EQ(kov::common::format_iso_millis(1700000000123), "2023-11-14T22:13:20.123Z");
    // Milliseconds are padded to three digits: 5 becomes ".005".
    EXPECT_EQ(kov::common::format_iso_millis(5), "1970-01-01T00:00:00.005Z");
}

TEST(Origins, NormaliseSchemeHostAndDefaultPort) {
    using kov::http::origin_of;
    // Scheme and host are lowered and everything after the port is dropped. A port that is the
    // default of its scheme disappears, so that equal origins compare equal as text.
    EXPECT_EQ(origin_of("HTTP://LocalHost:8790/path?q#f"), "http://localhost:8790");
    EXPECT_EQ(origin_of("http://example.com:80/x"), "http://example.com");
    EXPECT_EQ(origin_of("https://example.com:443"), "https://example.com");
    EXPECT_EQ(origin_of("kov://app/index.html"), "kov://app");
    // The colons inside the brackets belong to the IPv6 address; only the one after the closing
    // bracket starts the port.
    EXPECT_EQ(origin_of("http://[::1]:8790/"), "http://[::1]:8790");
    EXPECT_EQ(origin_of("/relative"), std::nullopt);
    // An address with user information is refused outright instead of being reduced to its host.
    EXPECT_EQ(origin_of("http://user@evil.example/"), std::nullopt);
    EXPECT_EQ(origin_of("http://host:port/"), std::nullopt);
    // As a browser reads them: the port is a number after the host's first colon.
    EXPECT_EQ(origin_of("http://127.0.0.1:8790:80/"), std::nullopt);
    // The port is read as a number and written back, so a leading zero goes; an empty port counts
    // as the default, and 65536 is one above the largest port.
    EXPECT_EQ(origin_of("http://127.0.0.1:08790/"), "http://127.0.0.1:8790");
    EXPECT_EQ(origin_of("http://example.com:/"), "http://example.com");
    EXPECT_EQ(origin_of("http://example.com:65536/"), std::nullopt);
    EXPECT_EQ(origin_of("http://[::1/"), std::nullopt);
    EXPECT_EQ(origin_of("http://[::1]x/"), std::nullopt);
    // Refused here are line breaks, a space and the DEL character after the host, a backslash, a
    // percent escape and non-ASCII bytes in the host, a scheme that starts with a digit, and an
    // empty host.
    for (const char* unsafe : {"http://a.example/\r\nSet-Cookie:x", "http://a.example/ x", "http://a.example/\x7f",
                               "http://a.example\\@b.example/", "http://exa%6dple.com/", "http://\xc3\xa9.example/",
                               "1http://a.example/", "http://:80/"})
        EXPECT_EQ(kov::http::parse_absolute_url(unsafe), std::nullopt) << unsafe;
    auto url = kov::http::parse_absolute_url("HTTPS://Kov.Example:443/a/b?c=d#e");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->origin, "https://kov.example");
    // Path, query and fragment stay together in one piece, ready to be appended to an origin.
    EXPECT_EQ(url->rest, "/a/b?c=d#e");
}

TEST(AttemptLimiter, LocksAPairAfterFiveFailuresLongerEachTimeAndAnAddressAfterTwenty) {
    // Declared first and so destroyed last, after the connection and the database whose file lies
    // in this folder.
    kov::test::TempDir dir;
    kov::db::Migrations migrations;
    // The limiter's tables must be among the migrations before the database is constructed with
    // them.
    kov::auth::AttemptLimiter::add_migrations(migrations);
    kov::db::Database database({dir.path() / "kov.db", {}, {}}, migrations);
    auto connection = database.acquire();
    const kov::auth::AttemptLimiter limiter("sign-in"), other("registration");
    const std::int64_t t0 = 1'700'000'000'000, second = 1000, minute = 60 * second;
    // Records one failed attempt: begin must admit it, and finish with true counts it as a
    // failure. The assertion returns only from this lambda, so the test itself carries on after a
    // refusal.
    auto fail = [&](const std::string& email, const std::string& address, std::int64_t at) {
        auto attempt = limiter.begin(*connection, email, address, at);
        ASSERT_TRUE(attempt) << email << " " << address << " " << (at - t0) / second;
        limiter.finish(*connection, *attempt, true, at);
    };
    // Reports whether an attempt is admitted. An admitted one is finished as a success, which
    // clears the pair's failures, so a probe that returns true changes the state for the lines
    // after it.
    auto open = [&](const kov::auth::AttemptLimiter& which, const std::string& email, const std::string& address,
                    std::int64_t at) {
        auto attempt = which.begin(*connection, email, address, at);
        if (attempt) which.finish(*connection, *attempt, false, at);
        return attempt.has_value();
    };
    // The failures fall at seconds 0 to 4, so the one-minute lock lasts until second 64: second 63
    // is still refused and second 65 is admitted.
    for (int i = 0; i < 5; ++i) fail("a@x", "1.1.1.1", t0 + i * second);
    EXPECT_FALSE(open(limiter, "a@x", "1.1.1.1", t0 + 6 * second));
    EXPECT_TRUE(open(limiter, "a@x", "2.2.2.2", t0 + 6 * second));  // the owner elsewhere
    EXPECT_TRUE(open(limiter, "b@x", "1.1.1.1", t0 + 6 * second));  // another account from there
    EXPECT_TRUE(open(other, "a@x", "1.1.1.1", t0 + 6 * second));    // each limiter counts its own
    EXPECT_FALSE(open(limiter, "a@x", "1.1.1.1", t0 + 63 * second));
    // A minute after the fifth failure the pair may try again; locked again, it waits twice as long.
    for (int i = 0; i < 5; ++i) fail("a@x", "1.1.1.1", t0 + 65 * second);
    EXPECT_FALSE(open(limiter, "a@x", "1.1.1.1", t0 + 65 * second + 2 * minute - second));
    // Five more failures once the two-minute lock ends bring a lock of four minutes, up to 65
    // seconds plus 6 minutes. The address has 15 failures by now, still under its own limit of
    // twenty; adding another round here would reach it.
    for (int i = 0; i < 5; ++i) fail("a@x", "1.1.1.1", t0 + 65 * second + 2 * minute);
    EXPECT_FALSE(open(limiter, "a@x", "1.1.1.1", t0 + 65 * second + 6 * minute - second));
    EXPECT_TRUE(open(limiter, "a@x", "1.1.1.1", t0 + 65 * second + 6 * minute));

    // Attempts in progress count: a sixth one started beside five unfinished ones is refused.
    std::vector<kov::auth::AttemptLimiter::Attempt> running;
    // These attempts are begun but not finished, so at this point none of them has been recorded
    // as a failure.
    for (int i = 0; i < 5; ++i) {
        auto attempt = limiter.begin(*connection, "p@x", "4.4.4.4", t0 + 20 * minute);
        ASSERT_TRUE(attempt);
        running.push_back(*attempt);
    }
    EXPECT_FALSE(limiter.begin(*connection, "p@x", "4.4.4.4", t0 + 20 * minute));
    // Finishing all five as failures turns them into an ordinary lock of one minute, which still
    // holds 30 seconds later.
    for (const auto& attempt : running) limiter.finish(*connection, attempt, true, t0 + 20 * minute);
    EXPECT_FALSE(open(limiter, "p@x", "4.4.4.4", t0 + 20 * minute + 30 * second));

    // Failures older than 15 minutes no longer count; a success clears the pair's failures.
    for (int i = 0; i < 4; ++i) fail("c@x", "3.3.3.3", t0 + 30 * minute);
    EXPECT_TRUE(open(limiter, "c@x", "3.3.3.3", t0 + 46 * minute));
    for (int i = 0; i < 4; ++i) fail("c@x", "3.3.3.3", t0 + 47 * minute);
    EXPECT_TRUE(open(limiter, "c@x", "3.3.3.3", t0 + 47 * minute));
    // This would be the fifth failure within the window if the success just before had not cleared
    // the four, and the next probe would then be refused.
    fail("c@x", "3.3.3.3", t0 + 47 * minute);
    EXPECT_TRUE(open(limiter, "c@x", "3.3.3.3", t0 + 47 * minute));

    // Twenty failures from one address lock it for every email; successes do not count.
    for (int i = 0; i < 30; ++i) EXPECT_TRUE(open(limiter, "ok@x", "9.9.9.9", t0 + 50 * minute));
    // A different email each time keeps every pair at one failure, so that only the count for the
    // address can cause the lock.
    for (int i = 0; i < 20; ++i) fail("user" + std::to_string(i) + "@x", "9.9.9.9", t0 + 50 * minute);
    EXPECT_FALSE(open(limiter, "fresh@x", "9.9.9.9", t0 + 50 * minute));
    EXPECT_TRUE(open(limiter, "fresh@x", "8.8.8.8", t0 + 50 * minute));
}

}  // namespace

TEST(ClientAddress, TrustedProxiesHandOnTheClientTheySaw) {
    const std::vector<std::string> proxies{"127.0.0.1", "10.0.0.2"};
    struct Case {
        const char* peer;
        const char* forwarded;  // nullptr: no header
        const char* client;
    };
    for (const Case& c : {
             Case{"203.0.113.9", "198.51.100.1", "203.0.113.9"},  // not a proxy: the header is the client's word
             Case{"127.0.0.1", nullptr, "127.0.0.1"},             // a proxy's own request
             Case{"127.0.0.1", "198.51.100.1", "198.51.100.1"},   // the client the proxy saw
             Case{"127.0.0.1", "6.6.6.6, 198.51.100.1", "198.51.100.1"},   // what the client wrote is skipped
             Case{"127.0.0.1", "198.51.100.1, 10.0.0.2", "198.51.100.1"},  // through two proxies
             Case{"127.0.0.1", "2001:db8::7", "2001:db8::7"},
             Case{"127.0.0.1", "not an address", "127.0.0.1"},
             Case{"127.0.0.1", "10.0.0.2, 127.0.0.1", "127.0.0.1"},
         }) {
        kov::http::Request request;
        request.remote_address = c.peer;
        // The header is added only when the case has one, since a string can't be built from a
        // null pointer.
        if (c.forwarded) request.headers.emplace("x-forwarded-for", c.forwarded);
        EXPECT_EQ(kov::http::client_address(request, proxies), c.client)
            << c.peer << " / " << (c.forwarded ? c.forwarded : "-");
    }
}
