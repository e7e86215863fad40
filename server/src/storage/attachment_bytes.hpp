// Where the bytes of attachments live, by the SHA-256 (hex) of the stored file
// and a variant ("" for the file itself, "w640" for a resized copy). Files
// shared by several rows are stored once.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kov::db {
class Connection;
}  // namespace kov::db

namespace kov::storage {

class AttachmentBytes {
public:
    virtual ~AttachmentBytes() = default;
    // Keeps the bytes; once the connection's transaction (if any) commits,
    // they survive a crash.
    virtual void put(db::Connection& connection, const std::string& blob, std::string_view variant,
                     std::string_view bytes) = 0;
    // The bytes kept for that blob and variant, or none.
    virtual std::optional<std::string> get(db::Connection& connection, const std::string& blob,
                                           std::string_view variant) = 0;
    // Forgets the blob with all its variants once the transaction commits.
    virtual void remove(db::Connection& connection, const std::string& blob) = 0;
};

// Files under `folder` (content-addressed: `ab/abcdef…` and `ab/abcdef….w640`),
// written, synced and renamed into place before put() returns.
std::unique_ptr<AttachmentBytes> make_file_bytes(std::filesystem::path folder);
// Rows of the table `attachment_blobs` (module "attachments"), so that every
// node of a shared database serves them.
std::unique_ptr<AttachmentBytes> make_database_bytes();

}  // namespace kov::storage
