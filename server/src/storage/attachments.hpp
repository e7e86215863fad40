// A user's attachments (pictures in notes): one row per user and uploaded
// file, named `sha256-` and the hex SHA-256 of the bytes uploaded; the bytes
// themselves in an AttachmentBytes, stored once however many rows share them.
// Which notes refer to which attachment is kept as notes are saved, and an
// attachment nothing has referred to for 30 days is deleted by sweep().
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "images/picture.hpp"
#include "storage/attachment_bytes.hpp"

namespace kov::db {
class Connection;
class Database;
class Migrations;
}  // namespace kov::db

namespace kov::storage {

class NoteEvents;

struct Attachment {
    std::string id;
    images::PictureType type = images::PictureType::jpeg;
    std::string name;
    std::int64_t size = 0;  // bytes of the stored file
    int width = 0;          // as shown, after the EXIF orientation
    int height = 0;
    std::string blob;  // SHA-256 (hex) of the stored file
};

struct StoredAttachment {
    Attachment attachment;
    bool created = false;  // false: these bytes were already this user's
};

// The bytes of an attachment or of one of its resized copies.
struct AttachmentFile {
    Attachment attachment;
    std::string bytes;
    std::string media_type;
};

struct AttachmentUsage {
    std::int64_t count = 0;
    std::int64_t bytes = 0;
};

// The `src` of an image block that shows an attachment, before its id.
inline constexpr std::string_view kAttachmentScheme = "kov-attachment:";
// The widths resized copies are made at.
inline constexpr int kCopyWidths[] = {320, 640, 1280};
// How long an attachment nothing refers to is kept.
inline constexpr std::int64_t kUnreferencedLifetimeMs = 30LL * 24 * 60 * 60 * 1000;

// `sha256-` and 64 lower-case hex digits.
bool valid_attachment_id(std::string_view id);
// The attachment ids a stored note's content refers to (`kov-attachment:<id>`), each once.
std::vector<std::string> referenced_attachment_ids(std::string_view content);

// Where this server keeps the bytes: files under DATA_DIR/attachments with
// SQLite, the database with PostgreSQL.
std::unique_ptr<AttachmentBytes> make_attachment_bytes(const db::Database& database,
                                                       const std::filesystem::path& data_dir);

// The file extension of a picture type, without the dot.
std::string_view extension_of(images::PictureType type);

class AttachmentCatalog {
public:
    AttachmentCatalog(db::Database& database, std::unique_ptr<AttachmentBytes> bytes);
    static void register_migrations(db::Migrations& migrations);

    // Keeps the upload (without its location tags unless the user's setting
    // `keepPhotoLocation` is true) and its 1280 copy; the same bytes again
    // answer the row already there. Throws images::InvalidPicture.
    StoredAttachment store(const std::string& user, std::string_view bytes, images::PictureType type,
                           const std::string& name);
    // Keeps a picture brought back from an export under the id it had (a
    // computed one when that is not an attachment id), its bytes as they
    // are; checked as an upload is. Throws images::InvalidPicture.
    StoredAttachment restore(const std::string& user, const std::string& id, std::string_view bytes,
                             images::PictureType type, const std::string& name);
    // The file (`width` 0) or the copy no wider than `width` (one of
    // kCopyWidths), made on first use and kept; none for an id the user does
    // not have.
    std::optional<AttachmentFile> file(const std::string& user, const std::string& id, int width);
    AttachmentUsage usage(const std::string& user);
    // The first attachment each of these notes shows (that the user still has),
    // by note id; notes without one are left out.
    std::map<std::string, std::string> covers(const std::string& user, const std::vector<std::string>& note_ids);
    // Marks the attachments nothing refers to any more (from `now_ms`) and
    // deletes those unreferenced for kUnreferencedLifetimeMs; returns how many
    // were deleted.
    int sweep(std::int64_t now_ms);
    // Calls `visit` with each of the user's attachments and its file, in id order.
    void each_attachment(const std::string& user,
                         const std::function<void(const Attachment&, const std::string& bytes)>& visit);
    // Follows the references of saved and deleted notes.
    void subscribe(NoteEvents& events);

private:
    std::optional<Attachment> find(db::Connection& connection, const std::string& user, const std::string& id);
    bool keeps_location(db::Connection& connection, const std::string& user);
    // The user's row of that id, marked as about to be used; none without one.
    std::optional<StoredAttachment> existing(const std::string& user, const std::string& id);
    // Stores the bytes (and their 1280 copy) as the user's attachment `id`.
    StoredAttachment keep(const std::string& user, const std::string& id, std::string_view stored,
                          images::PictureType type, const std::string& name);

    db::Database& database_;
    std::unique_ptr<AttachmentBytes> bytes_;
};

}  // namespace kov::storage
