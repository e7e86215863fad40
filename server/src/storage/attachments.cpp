/*
 * Keeps pictures as rows per user that point to byte blobs shared by content hash. An upload is
 * hashed into its id, looked up, then cleaned, measured and stored with a 1280 copy; other widths
 * are made when first read. ReferenceKeeper rewrites a note's references on each save, and sweep()
 * combines them with the trash and the revisions to mark unused rows and later delete them. The
 * column `unreferenced_since` ties these together: null means in use, a time means unused since
 * then. Decoding stays outside transactions.
 */
#include "storage/attachments.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "common/clock.hpp"
#include "crypto/encoding.hpp"
#include "db/database.hpp"
#include "images/location_tags.hpp"
#include "storage/compressed_text.hpp"
#include "storage/note_events.hpp"
#include "storage/trash.hpp"

namespace kov::storage {

namespace {

// The trash query further down spells this prefix out in its SQL, so the two must change together.
constexpr std::string_view kScheme = kAttachmentScheme;
constexpr std::string_view kIdPrefix = "sha256-";
// A SHA-256 is 32 bytes, two digits each.
constexpr std::size_t kHexDigits = 64;

// Upper case is refused, so an attachment has one spelling of its id and plain string comparison
// is enough.
bool is_hex_digit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// The key of a copy within its blob: 640 gives "w640", and 0 gives the empty key under which the
// file itself is stored. Changing the format would orphan copies already kept.
std::string variant_of(int width) {
    if (width == 0) return {};
    std::string variant = std::to_string(width);
    variant.insert(variant.begin(), 'w');
    return variant;
}

// Reads seven columns in a row starting at `first`, so a query must select id, type, name, size,
// width, height and blob in this order.
Attachment attachment_of(const db::Statement& row, int first) {
    Attachment attachment;
    attachment.id = row.text(first);
    // A media type that is not recognised reads as JPEG instead of failing the whole row.
    attachment.type = images::picture_type_of(row.text(first + 1)).value_or(images::PictureType::jpeg);
    attachment.name = row.text(first + 2);
    attachment.size = row.integer(first + 3);
    attachment.width = static_cast<int>(row.integer(first + 4));
    attachment.height = static_cast<int>(row.integer(first + 5));
    attachment.blob = row.text(first + 6);
    return attachment;
}

// The references of one note, replaced by those of its new content.
class ReferenceKeeper final : public NoteObserver {
public:
    // Works on the connection it is handed, not one of its own, so the references change together
    // with whatever the caller has open there. References are stored even when the user has no
    // such attachment yet; keep() counts on finding them.
    void on_note_saved(db::Connection& connection, const NoteChange& change) override {
        forget(connection, change);
        // Counts distinct ids in order of first appearance: a note showing A, B, A stores A at 0
        // and B at 1, and covers() takes the lowest.
        int position = 0;
        for (const std::string& id : referenced_attachment_ids(change.content)) {
            connection
                .prepare(
                    "INSERT INTO attachment_refs (user_id, note_id, attachment_id, position)"
                    " VALUES (?1, ?2, ?3, ?4) ON CONFLICT (user_id, note_id, attachment_id) DO NOTHING")
                .bind(1, change.user_id)
                .bind(2, change.note_id)
                .bind(3, id)
                .bind(4, position++)
                .run();
            // Takes the attachment off the path to deletion at once, without waiting for the next
            // sweep. The last condition avoids writing rows that carry no mark.
            connection
                .prepare(
                    "UPDATE attachments SET unreferenced_since = NULL WHERE user_id = ?1 AND id = ?2"
                    " AND unreferenced_since IS NOT NULL")
                .bind(1, change.user_id)
                .bind(2, id)
                .run();
        }
    }
    void on_note_deleted(db::Connection& connection, const NoteChange& change) override { forget(connection, change); }

private:
    // Only drops the references. An attachment left without any is marked by the next sweep, so
    // its 30 days start there and not at the save.
    static void forget(db::Connection& connection, const NoteChange& change) {
        connection.prepare("DELETE FROM attachment_refs WHERE user_id = ?1 AND note_id = ?2")
            .bind(1, change.user_id)
            .bind(2, change.note_id)
            .run();
    }
};

}  // namespace

bool valid_attachment_id(std::string_view id) {
    // The exact length, 7 + 64 = 71, is checked first, so the digits after the prefix are known to
    // be there.
    if (id.size() != kIdPrefix.size() + kHexDigits || id.substr(0, kIdPrefix.size()) != kIdPrefix) return false;
    return std::all_of(id.begin() + kIdPrefix.size(), id.end(), is_hex_digit);
}

std::vector<std::string> referenced_attachment_ids(std::string_view content) {
    std::vector<std::string> ids;
    // A plain text search that knows nothing of the content's structure. It goes on one character
    // after each match, so a broken reference does not hide a good one behind it. Near the end
    // substr gives a shorter piece, which the id check refuses.
    for (std::size_t at = content.find(kScheme); at != std::string_view::npos; at = content.find(kScheme, at + 1)) {
        std::string_view id = content.substr(at + kScheme.size(), kIdPrefix.size() + kHexDigits);
        if (!valid_attachment_id(id)) continue;
        // Keeps the order of first appearance, which ReferenceKeeper turns into positions; a
        // sorted set would lose it.
        if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.emplace_back(id);
    }
    return ids;
}

AttachmentCatalog::AttachmentCatalog(db::Database& database, std::unique_ptr<AttachmentBytes> bytes)
    : database_(database), bytes_(std::move(bytes)) {}

void AttachmentCatalog::register_migrations(db::Migrations& migrations) {
    // Step 2 below adds `position` with the default 0, so references saved under step 1 all stand
    // at 0 until their note is saved again, and their order within the note is unknown until then.
    // The index on `blob` serves the sweep's search for other rows sharing a file.
    migrations.add(db::Engine::sqlite, "attachments", 1, R"(
        CREATE TABLE attachments (
            user_id TEXT NOT NULL,
            id TEXT NOT NULL,
            type TEXT NOT NULL,
            name TEXT NOT NULL,
            size INTEGER NOT NULL,
            width INTEGER NOT NULL,
            height INTEGER NOT NULL,
            blob TEXT NOT NULL,
            created_at INTEGER NOT NULL,
            unreferenced_since INTEGER,
            PRIMARY KEY (user_id, id)
        ) WITHOUT ROWID;
        CREATE INDEX attachments_by_blob ON attachments (blob);
        CREATE INDEX attachments_unreferenced ON attachments (unreferenced_since);
        CREATE TABLE attachment_refs (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            attachment_id TEXT NOT NULL,
            PRIMARY KEY (user_id, note_id, attachment_id)
        ) WITHOUT ROWID;
        CREATE INDEX attachment_refs_by_attachment ON attachment_refs (user_id, attachment_id);
    )");
    // Differs from SQLite by the table attachment_blobs: here the bytes live in the database,
    // while with SQLite they are files. This must agree with make_attachment_bytes.
    migrations.add(db::Engine::postgres, "attachments", 1, R"(
        CREATE TABLE attachments (
            user_id TEXT NOT NULL,
            id TEXT NOT NULL,
            type TEXT NOT NULL,
            name TEXT NOT NULL,
            size BIGINT NOT NULL,
            width INTEGER NOT NULL,
            height INTEGER NOT NULL,
            blob TEXT NOT NULL,
            created_at BIGINT NOT NULL,
            unreferenced_since BIGINT,
            PRIMARY KEY (user_id, id)
        );
        CREATE INDEX attachments_by_blob ON attachments (blob);
        CREATE INDEX attachments_unreferenced ON attachments (unreferenced_since);
        CREATE TABLE attachment_refs (
            user_id TEXT NOT NULL,
            note_id TEXT NOT NULL,
            attachment_id TEXT NOT NULL,
            PRIMARY KEY (user_id, note_id, attachment_id)
        );
        CREATE INDEX attachment_refs_by_attachment ON attachment_refs (user_id, attachment_id);
        CREATE TABLE attachment_blobs (
            blob TEXT NOT NULL,
            variant TEXT NOT NULL,
            bytes BYTEA NOT NULL,
            PRIMARY KEY (blob, variant)
        );
    )");
    // Where in its note each reference stands, so that a note's first picture is known.
    for (db::Engine engine : {db::Engine::sqlite, db::Engine::postgres})
        migrations.add(engine, "attachments", 2,
                       "ALTER TABLE attachment_refs ADD COLUMN position INTEGER NOT NULL DEFAULT 0;");
}

// Runs on the caller's connection and so inside its transaction. Another user's id gives nothing,
// exactly like an unknown one.
std::optional<Attachment> AttachmentCatalog::find(db::Connection& connection, const std::string& user,
                                                  const std::string& id) {
    auto select = connection.prepare(
        "SELECT id, type, name, size, width, height, blob FROM attachments WHERE user_id = ?1 AND id = ?2");
    select.bind(1, user).bind(2, id);
    if (!select.step()) return std::nullopt;
    return attachment_of(select, 0);
}

// Anything but a clear yes means no: a missing user, unreadable settings, an absent key or a value
// such as the string "true" all lead to the location being removed.
bool AttachmentCatalog::keeps_location(db::Connection& connection, const std::string& user) {
    auto select = connection.prepare("SELECT settings FROM users WHERE id = ?1");
    select.bind(1, user);
    if (!select.step()) return false;
    // With exceptions turned off, bad JSON gives a discarded value, which the object check below
    // refuses.
    auto settings = nlohmann::json::parse(select.text(0), nullptr, false);
    if (!settings.is_object()) return false;
    auto keep = settings.find("keepPhotoLocation");
    return keep != settings.end() && keep->is_boolean() && keep->get<bool>();
}

std::optional<StoredAttachment> AttachmentCatalog::existing(const std::string& user, const std::string& id) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection);
    auto row = find(*connection, user, id);
    // The mark is moved to now, not cleared, since no note may refer to it yet: an attachment
    // marked 29 days ago gets a full 30 days again, and still expires if it stays unused.
    if (row) {
        // Sent again: it is about to be used, whatever the sweep thought.
        connection
            ->prepare(
                "UPDATE attachments SET unreferenced_since = ?3 WHERE user_id = ?1 AND id = ?2"
                " AND unreferenced_since IS NOT NULL")
            .bind(1, user)
            .bind(2, id)
            .bind(3, common::now_ms())
            .run();
    }
    transaction.commit();
    if (!row) return std::nullopt;
    return StoredAttachment{*row, false};
}

StoredAttachment AttachmentCatalog::store(const std::string& user, std::string_view bytes, images::PictureType type,
                                          const std::string& name) {
    // Hashed before any location is removed, so sending the same file again finds its row even
    // after the setting has changed.
    std::string id = std::string(kIdPrefix) + crypto::hex_encode(crypto::sha256(bytes));
    // Answers a repeated upload before the costly cleaning and decoding.
    if (auto found = existing(user, id)) return *found;
    bool keep_location = false;
    {
        // The block gives the connection back before the picture is processed.
        auto connection = database_.acquire();
        keep_location = keeps_location(*connection, user);
    }
    // An empty result, from the setting or from without_location, means the bytes are stored as
    // they came.
    std::optional<std::string> cleaned = keep_location ? std::nullopt : images::without_location(bytes, type);
    return keep(user, id, cleaned ? std::string_view(*cleaned) : bytes, type, name);
}

StoredAttachment AttachmentCatalog::restore(const std::string& user, const std::string& id, std::string_view bytes,
                                            images::PictureType type, const std::string& name) {
    // A valid id is kept without comparing it to the bytes: store() names a file by its hash
    // before removing the location, so an exported file may rightly hash to something else. Notes
    // that refer to the old id go on finding it.
    std::string kept_id =
        valid_attachment_id(id) ? id : std::string(kIdPrefix) + crypto::hex_encode(crypto::sha256(bytes));
    if (auto found = existing(user, kept_id)) return *found;
    return keep(user, kept_id, bytes, type, name);
}

StoredAttachment AttachmentCatalog::keep(const std::string& user, const std::string& id, std::string_view stored,
                                         images::PictureType type, const std::string& name) {
    // The slow part (decoding) runs outside any transaction.
    images::PictureSize size = images::measure(stored, type);
    images::PictureCopy wide = images::resized_copy(stored, type, kCopyWidths[2]);
    // The size and `blob` describe the bytes as stored, after cleaning, unlike the id. Two ids
    // whose cleaned bytes are equal share one blob.
    Attachment attachment{id,
                          type,
                          name,
                          static_cast<std::int64_t>(stored.size()),
                          size.width,
                          size.height,
                          crypto::hex_encode(crypto::sha256(stored))};
    auto connection = database_.acquire();
    db::Transaction transaction(*connection);
    // The blob may already be there from another user or another id, so put() has to accept a
    // variant that exists.
    bytes_->put(*connection, attachment.blob, "", stored);
    bytes_->put(*connection, attachment.blob, variant_of(kCopyWidths[2]), wide.bytes);
    std::int64_t now = common::now_ms();
    // The time ?9 serves as both creation and start of disuse, so an upload that is not put into
    // any note expires like any other. If a parallel upload of the same bytes came first, its row
    // stays untouched.
    connection
        ->prepare(
            "INSERT INTO attachments (user_id, id, type, name, size, width, height, blob, created_at,"
            " unreferenced_since) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9)"
            " ON CONFLICT (user_id, id) DO NOTHING")
        .bind(1, user)
        .bind(2, id)
        .bind(3, images::media_type_of(type))
        .bind(4, name)
        .bind(5, attachment.size)
        .bind(6, attachment.width)
        .bind(7, attachment.height)
        .bind(8, attachment.blob)
        .bind(9, now)
        .run();
    // Has to be read before the next UPDATE, which would replace the count.
    bool created = connection->changes() > 0;
    // A reference saved before the upload finished counts already.
    connection
        ->prepare(
            "UPDATE attachments SET unreferenced_since = NULL WHERE user_id = ?1 AND id = ?2"
            " AND EXISTS (SELECT 1 FROM attachment_refs r WHERE r.user_id = ?1 AND r.attachment_id = ?2)")
        .bind(1, user)
        .bind(2, id)
        .run();
    // After a lost race the answer shows the row that won, with its name, not the values of this
    // call.
    std::optional<Attachment> row = created ? std::optional(attachment) : find(*connection, user, id);
    transaction.commit();
    return {row.value_or(attachment), created};
}

// Takes the kept copy if there is one; otherwise it reads the original and either returns it or
// makes the copy from it.
std::optional<AttachmentFile> AttachmentCatalog::file(const std::string& user, const std::string& id, int width) {
    auto connection = database_.acquire();
    std::optional<Attachment> attachment;
    std::optional<std::string> copy;
    std::optional<std::string> original;
    {
        // Covers just the reads, so that no transaction stays open while the picture is resized.
        db::Transaction transaction(*connection, db::Transaction::Kind::read);
        attachment = find(*connection, user, id);
        if (!attachment) return std::nullopt;
        if (width != 0) copy = bytes_->get(*connection, attachment->blob, variant_of(width));
        // Also the path for width 0, where no copy was looked for. The original is not loaded when
        // a copy was found.
        if (!copy) original = bytes_->get(*connection, attachment->blob, "");
        transaction.commit();
    }
    // A kept copy is stored without its type, so the type is derived: JPEG from a JPEG, PNG from
    // the others. It must agree with what resized_copy reports for a new copy.
    std::string copy_type(attachment->type == images::PictureType::jpeg ? "image/jpeg" : "image/png");
    if (copy) return AttachmentFile{*attachment, std::move(*copy), copy_type};
    // The row exists but its bytes do not, so this is a server error and not an unknown id.
    if (!original) throw std::runtime_error("the file of attachment " + id + " is missing");
    if (width == 0)
        return AttachmentFile{*attachment, std::move(*original), std::string(media_type_of(attachment->type))};

    images::PictureCopy made = images::resized_copy(*original, attachment->type, width);
    // Two requests may make the same copy at once; both put it under the same key.
    db::Transaction transaction(*connection);
    bytes_->put(*connection, attachment->blob, variant_of(width), made.bytes);
    transaction.commit();
    return AttachmentFile{*attachment, std::move(made.bytes), made.media_type};
}

std::map<std::string, std::string> AttachmentCatalog::covers(const std::string& user,
                                                             const std::vector<std::string>& note_ids) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection, db::Transaction::Kind::read);
    std::map<std::string, std::string> covers;
    for (const std::string& note : note_ids) {
        // The join passes over references whose attachment the user does not have: if the one at
        // position 0 is gone, that at 1 becomes the cover.
        auto first = connection->prepare(
            "SELECT r.attachment_id FROM attachment_refs r JOIN attachments a ON a.user_id = r.user_id"
            " AND a.id = r.attachment_id WHERE r.user_id = ?1 AND r.note_id = ?2 ORDER BY r.position LIMIT 1");
        first.bind(1, user).bind(2, note);
        // A note id given twice leaves one entry.
        if (first.step()) covers.emplace(note, first.text(0));
    }
    transaction.commit();
    return covers;
}

AttachmentUsage AttachmentCatalog::usage(const std::string& user) {
    auto connection = database_.acquire();
    // Adds up the sizes in the rows: resized copies are not counted, unused attachments count
    // until they are deleted, and a blob shared by two rows counts for both. SUM over no rows is
    // null, hence COALESCE.
    auto select = connection->prepare("SELECT COUNT(*), COALESCE(SUM(size), 0) FROM attachments WHERE user_id = ?1");
    select.bind(1, user);
    AttachmentUsage usage;
    if (select.step()) usage = {select.integer(0), select.integer(1)};
    return usage;
}

namespace {

// Whether a note in the user's trash (one not there too long by ?3) refers to
// the attachment ?2.
constexpr db::Sql kReferencedFromTrash{
    "SELECT 1 FROM trashed_notes WHERE user_id = ?1 AND deleted_at > ?3"
    " AND instr(content, 'kov-attachment:' || ?2) > 0 LIMIT 1",
    "SELECT 1 FROM trashed_notes WHERE user_id = ?1 AND deleted_at > ?3"
    " AND strpos(content, 'kov-attachment:' || ?2) > 0 LIMIT 1"};

// The attachment ids that the revisions of the user's notes refer to: those of
// notes that exist, or wait in the trash (deleted after `trash_cutoff`).
std::set<std::string> referenced_by_revisions(db::Connection& connection, const std::string& user,
                                              std::int64_t trash_cutoff) {
    std::set<std::string> ids;
    // Revisions whose note is neither present nor still kept in the trash do not hold on to
    // attachments.
    auto bodies = connection.prepare(
        "SELECT r.body FROM note_revisions r WHERE r.user_id = ?1"
        " AND (EXISTS (SELECT 1 FROM notes n WHERE n.user_id = r.user_id AND n.id = r.note_id)"
        " OR EXISTS (SELECT 1 FROM trashed_notes t WHERE t.user_id = r.user_id AND t.id = r.note_id"
        " AND t.deleted_at > ?2))");
    bodies.bind(1, user).bind(2, trash_cutoff);
    while (bodies.step()) {
        auto content = decompress_text(bodies.blob(0));
        // Skipping an unreadable revision could get a picture it refers to deleted, so the sweep
        // stops here, before its commit.
        if (!content) throw std::runtime_error("a revision of " + user + " cannot be read");
        for (std::string& id : referenced_attachment_ids(*content)) ids.insert(std::move(id));
    }
    return ids;
}

}  // namespace

// Goes in order: clear the marks of attachments in use, look closer at the rest, delete the
// expired rows, then drop blobs no row needs. The DELETE looks at nothing but the mark, so the
// marks must be right before it. One transaction spans it all.
int AttachmentCatalog::sweep(std::int64_t now_ms) {
    auto connection = database_.acquire();
    db::Transaction transaction(*connection);
    // Notes put in the trash at this time or earlier no longer protect their attachments.
    std::int64_t trash_cutoff = now_ms - trash_keep_ms;
    // Referred to by a note: in use, whatever was thought before.
    connection
        ->prepare(
            "UPDATE attachments SET unreferenced_since = NULL WHERE unreferenced_since IS NOT NULL"
            " AND EXISTS (SELECT 1 FROM attachment_refs r WHERE r.user_id = attachments.user_id"
            " AND r.attachment_id = attachments.id)")
        .run();

    // The others may still be referred to by a note in the trash or a revision.
    struct Candidate {
        std::string user, id;
        // Whether `unreferenced_since` was already set when the sweep read the row.
        bool marked;
    };
    // Collected in full first, so that the query is closed before the loop updates the same table.
    std::vector<Candidate> candidates;
    {
        auto select = connection->prepare(
            "SELECT user_id, id, unreferenced_since IS NOT NULL FROM attachments a WHERE NOT EXISTS"
            " (SELECT 1 FROM attachment_refs r WHERE r.user_id = a.user_id AND r.attachment_id = a.id)"
            " ORDER BY user_id");
        while (select.step()) candidates.push_back({select.text(0), select.text(1), select.integer(2) != 0});
    }
    std::string revisions_user;
    std::set<std::string> in_revisions;
    for (const Candidate& candidate : candidates) {
        // Decompressing a user's revisions is costly, so the result is kept while the user stays
        // the same. This relies on the query's ORDER BY user_id.
        if (candidate.user != revisions_user || revisions_user.empty()) {
            revisions_user = candidate.user;
            in_revisions = referenced_by_revisions(*connection, candidate.user, trash_cutoff);
        }
        bool referenced = in_revisions.count(candidate.id) > 0;
        // The text search through the trash runs only when the revisions did not settle the
        // question.
        if (!referenced) {
            auto trash = connection->prepare(kReferencedFromTrash);
            trash.bind(1, candidate.user).bind(2, candidate.id).bind(3, trash_cutoff);
            referenced = trash.step();
        }
        // Skips rows whose mark is already right: referenced and unmarked, or unreferenced and
        // marked. The second case matters most: writing now_ms again at each hourly sweep would
        // keep moving the date, and nothing would ever expire.
        if (referenced == !candidate.marked) continue;
        auto mark =
            connection->prepare("UPDATE attachments SET unreferenced_since = ?3 WHERE user_id = ?1 AND id = ?2");
        mark.bind(1, candidate.user).bind(2, candidate.id);
        if (referenced)
            mark.bind(3, nullptr);
        else
            mark.bind(3, now_ms);
        mark.run();
    }

    std::vector<std::string> blobs;
    int deleted = 0;
    {
        // An attachment marked at T goes at the first sweep from T + 2,592,000,000 ms on. Marks
        // set in the loop above carry now_ms and so lie well after this limit.
        auto expired = connection->prepare(
            "DELETE FROM attachments WHERE unreferenced_since IS NOT NULL AND unreferenced_since <= ?1"
            " RETURNING blob");
        expired.bind(1, now_ms - kUnreferencedLifetimeMs);
        while (expired.step()) {
            blobs.push_back(expired.text(0));
            ++deleted;
        }
    }
    // Several expired rows may name the same blob, for example from two users; it must be removed
    // once.
    std::sort(blobs.begin(), blobs.end());
    blobs.erase(std::unique(blobs.begin(), blobs.end()), blobs.end());
    for (const std::string& blob : blobs) {
        // Asked after the DELETE, so a row found here is one that stays and still needs the file.
        auto shared = connection->prepare("SELECT 1 FROM attachments WHERE blob = ?1 LIMIT 1");
        shared.bind(1, blob);
        if (!shared.step()) bytes_->remove(*connection, blob);
    }
    transaction.commit();
    return deleted;
}

// Reads the list of rows first and then one file at a time, so that a user's pictures are not all
// in memory together.
void AttachmentCatalog::each_attachment(const std::string& user,
                                        const std::function<void(const Attachment&, const std::string& bytes)>& visit) {
    std::vector<Attachment> attachments;
    auto connection = database_.acquire();
    {
        auto select = connection->prepare(
            "SELECT id, type, name, size, width, height, blob FROM attachments WHERE user_id = ?1 ORDER BY id");
        select.bind(1, user);
        while (select.step()) attachments.push_back(attachment_of(select, 0));
    }
    for (const Attachment& attachment : attachments) {
        std::optional<std::string> bytes;
        {
            // Closed before `visit` runs, so a slow visitor does not hold a transaction open.
            db::Transaction transaction(*connection, db::Transaction::Kind::read);
            bytes = bytes_->get(*connection, attachment.blob, "");
            transaction.commit();
        }
        // Ends the whole walk instead of leaving a picture out unnoticed.
        if (!bytes) throw std::runtime_error("the file of attachment " + attachment.id + " is missing");
        visit(attachment, *bytes);
    }
}

std::unique_ptr<AttachmentBytes> make_attachment_bytes(const db::Database& database,
                                                       const std::filesystem::path& data_dir) {
    // The table behind the database store is created by the PostgreSQL migration alone, so SQLite
    // has to use files.
    if (database.engine() == db::Engine::sqlite) return make_file_bytes(data_dir / "attachments");
    return make_database_bytes();
}

std::string_view extension_of(images::PictureType type) {
    switch (type) {
        case images::PictureType::jpeg: return "jpg";
        case images::PictureType::png: return "png";
        case images::PictureType::webp: return "webp";
        case images::PictureType::gif: return "gif";
    }
    // Reached only by a value outside the enumerators. Without a default case, compilers can warn
    // when a new type is not handled above.
    return "bin";
}

// Needed before notes are saved: without the observer no references are recorded, and the sweep
// would see only those in the trash and the revisions. The observer holds no state of its own.
void AttachmentCatalog::subscribe(NoteEvents& events) { events.subscribe(std::make_shared<ReferenceKeeper>()); }

}  // namespace kov::storage
