// Reads a whole zip held in memory, and makes one, for tests of archives.
#pragma once

#include <zip.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

namespace kov::test {

// Every entry of the archive by name; throws when it is not a zip.
inline std::map<std::string, std::string> zip_entries(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip reads straight from `bytes`, which must stay
    // unchanged until zip_discard.
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) throw std::runtime_error("zip source");
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
        // A successful open takes over the source; after a failed one it is still ours to free.
        zip_source_free(source);
        throw std::runtime_error("not a zip");
    }
    std::map<std::string, std::string> entries;
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) continue;
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        std::string content(stat.size, '\0');
        // An entry that cannot be opened counts as -1 and so fails the size check below like a
        // short read; an empty entry reads 0 of 0 and passes.
        zip_int64_t read = file ? zip_fread(file, content.data(), stat.size) : -1;
        if (file) zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("short entry");
        entries[stat.name] = std::move(content);
    }
    zip_discard(archive);
    return entries;
}

// A zip of the entries (name, content), built in a file under `folder`.
inline std::string make_zip(const std::filesystem::path& folder,
                            const std::vector<std::pair<std::string, std::string>>& entries) {
    // The running number keeps archives made in one folder by the same test process from
    // overwriting one another.
    static int counter = 0;
    std::filesystem::path path = folder / ("made-" + std::to_string(++counter) + ".zip");
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) throw std::runtime_error("zip_open");
    for (const auto& [name, content] : entries) {
        // The 1 passed to zip_source_buffer hands the copy to libzip, which releases it with free,
        // hence malloc. The extra byte keeps the request above zero for empty content.
        void* copy = std::malloc(content.size() + 1);
        std::memcpy(copy, content.data(), content.size());
        zip_source_t* source = zip_source_buffer(archive, copy, content.size(), 1);
        if (source == nullptr || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw std::runtime_error("zip_file_add");
    }
    // Entries are written to the file here, so reading it back must wait for this call.
    if (zip_close(archive) != 0) throw std::runtime_error("zip_close");
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace kov::test
