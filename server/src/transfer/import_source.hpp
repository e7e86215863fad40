// What an import reads, checked before anything is written: a zip whose
// entries stay inside it and do not expand past ten times the upload limit,
// one Markdown file, or a JSON export (Kov's or Day One's).
#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace kov::transfer {

inline constexpr std::uint64_t import_limit_bytes = 512ull * 1024 * 1024;

// Input that cannot be imported; the message is for the user.
class ImportRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct ZipEntry {
    std::string name;
    std::uint64_t size = 0;
    std::int64_t mtime_ms = 0;
};

// A zip held in memory whose entries have been checked.
class ZipInput {
public:
    // Throws ImportRefused for anything that is not a zip, a path that climbs
    // out of it, or entries that would expand past ten times the limit.
    explicit ZipInput(std::string bytes);
    ~ZipInput();
    ZipInput(const ZipInput&) = delete;
    ZipInput& operator=(const ZipInput&) = delete;

    const std::vector<ZipEntry>& entries() const { return entries_; }
    // The entry's bytes; throws ImportRefused when it cannot be read or holds
    // more than it said.
    std::string read(const ZipEntry& entry) const;
    // The entry of that name, or null.
    const ZipEntry* find(const std::string& name) const;

private:
    std::string bytes_;
    struct Archive;
    std::unique_ptr<Archive> archive_;
    std::vector<ZipEntry> entries_;
};

// True when the bytes start as a zip does.
bool looks_like_zip(const std::string& bytes);

}  // namespace kov::transfer
