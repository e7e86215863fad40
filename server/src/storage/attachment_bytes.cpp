/*
 * Keeps attachment bytes behind one interface in two ways: as files in a folder tree, or as rows
 * of a database table. The file store ignores the connection when writing and reading, so put()
 * has the bytes on disk before the caller's transaction commits, and remove() waits for that
 * commit before it unlinks. The database store does everything through the caller's connection, so
 * its rows commit or roll back with the rest of the transaction.
 */
#include "storage/attachment_bytes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <stdexcept>
#include <system_error>

#include "crypto/encoding.hpp"
#include "db/database.hpp"

namespace kov::storage {

namespace fs = std::filesystem;

namespace {

// Takes the error from errno, so a caller that has to clean up first must save errno and restore
// it before calling this.
[[noreturn]] void fail(const std::string& what, const fs::path& path) {
    throw std::system_error(errno, std::generic_category(), what + " " + path.string());
}

// Writes all of `bytes` to the descriptor and syncs it.
void write_all(int fd, std::string_view bytes, const fs::path& path) {
    while (!bytes.empty()) {
        // A write may take only part of the bytes: if 60 of 100 are accepted, the prefix is
        // dropped and the loop goes on with the other 40.
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            fail("cannot write", path);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) fail("cannot sync", path);
}

// Syncing a file does not make its name durable; the folder that holds the entry needs its own
// fsync.
void sync_folder(const fs::path& folder) {
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot open", folder);
    int synced = ::fsync(fd);
    ::close(fd);
    if (synced != 0) fail("cannot sync", folder);
}

class FileBytes final : public AttachmentBytes {
public:
    explicit FileBytes(fs::path folder) : folder_(std::move(folder)) {}

    void put(db::Connection&, const std::string& blob, std::string_view variant, std::string_view bytes) override {
        fs::path target = path_of(blob, variant);
        fs::path shelf = target.parent_path();
        std::error_code ec;
        bool made = fs::create_directories(shelf, ec);
        if (ec) throw std::system_error(ec, "cannot create " + shelf.string());
        // A new shelf is itself an entry in the folder above, which has to be synced too, or a
        // crash could lose the shelf with its files.
        if (made) sync_folder(shelf.parent_path());
        std::string part(".");
        part += target.filename().string();
        part += '.';
        part += crypto::random_token(6);
        part += ".part";
        // The temporary file lies in the target's own folder because rename replaces a name
        // atomically only within one file system. Readers therefore find the whole file or none,
        // and the random token with O_EXCL keeps concurrent puts of one blob apart.
        fs::path temporary = shelf / part;
        int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) fail("cannot create", temporary);
        try {
            write_all(fd, bytes, temporary);
        } catch (...) {
            ::close(fd);
            ::unlink(temporary.c_str());
            throw;
        }
        if (::close(fd) != 0) {
            ::unlink(temporary.c_str());
            fail("cannot close", temporary);
        }
        if (::rename(temporary.c_str(), target.c_str()) != 0) {
            int error = errno;
            ::unlink(temporary.c_str());
            errno = error;
            fail("cannot rename into", target);
        }
        sync_folder(shelf);
    }

    std::optional<std::string> get(db::Connection&, const std::string& blob, std::string_view variant) override {
        fs::path path = path_of(blob, variant);
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            // A missing file, or a missing shelf, means nothing is kept; other errors throw. An
            // empty file gives an empty string, not none.
            if (errno == ENOENT) return std::nullopt;
            fail("cannot open", path);
        }
        std::string bytes;
        char buffer[64 * 1024];
        for (;;) {
            ssize_t got = ::read(fd, buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                int error = errno;
                ::close(fd);
                errno = error;
                fail("cannot read", path);
            }
            if (got == 0) break;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        ::close(fd);
        return bytes;
    }

    void remove(db::Connection& connection, const std::string& blob) override {
        // Files cannot be rolled back, so they go only after the commit. The lambda holds its own
        // copies of the shelf path and blob because it may run after this call has returned.
        connection.after_commit([shelf = path_of(blob, "").parent_path(), blob] {
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(shelf, ec)) {
                std::string name = entry.path().filename().string();
                // The dot keeps the match to this blob's variants: "abcdef" matches "abcdef" and
                // "abcdef.w640" but not "abcdef0".
                if (name == blob || name.rfind(blob + ".", 0) == 0) {
                    std::error_code removed;
                    fs::remove(entry.path(), removed);
                    if (removed)
                        std::cerr << "kov-server: cannot remove " << entry.path() << ": " << removed.message()
                                  << std::endl;
                }
            }
        });
    }

private:
    // Blob "abcdef" with variant "w640" gives "ab/abcdef.w640" under the folder; an empty variant
    // adds no suffix.
    fs::path path_of(const std::string& blob, std::string_view variant) const {
        std::string name = blob;
        if (!variant.empty()) {
            name.push_back('.');
            name.append(variant);
        }
        return folder_ / blob.substr(0, 2) / name;
    }

    fs::path folder_;
};

class DatabaseBytes final : public AttachmentBytes {
public:
    void put(db::Connection& connection, const std::string& blob, std::string_view variant,
             std::string_view bytes) override {
        connection
            .prepare(
                "INSERT INTO attachment_blobs (blob, variant, bytes) VALUES (?1, ?2, ?3)"
                " ON CONFLICT (blob, variant) DO NOTHING")
            .bind(1, blob)
            .bind(2, variant)
            .bind_blob(3, bytes)
            .run();
    }

    std::optional<std::string> get(db::Connection& connection, const std::string& blob,
                                   std::string_view variant) override {
        auto select = connection.prepare("SELECT bytes FROM attachment_blobs WHERE blob = ?1 AND variant = ?2");
        select.bind(1, blob).bind(2, variant);
        if (!select.step()) return std::nullopt;
        return std::string(select.blob(0));
    }

    void remove(db::Connection& connection, const std::string& blob) override {
        // Without a variant in the condition, the file and its resized copies go together; a
        // rollback brings them back.
        connection.prepare("DELETE FROM attachment_blobs WHERE blob = ?1").bind(1, blob).run();
    }
};

}  // namespace

std::unique_ptr<AttachmentBytes> make_file_bytes(fs::path folder) {
    return std::make_unique<FileBytes>(std::move(folder));
}

std::unique_ptr<AttachmentBytes> make_database_bytes() { return std::make_unique<DatabaseBytes>(); }

}  // namespace kov::storage
