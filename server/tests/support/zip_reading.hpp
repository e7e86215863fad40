// Reads a whole zip held in memory, for tests of archives.
#pragma once

#include <zip.h>

#include <map>
#include <stdexcept>
#include <string>

namespace kov::test {

// Every entry of the archive by name; throws when it is not a zip.
inline std::map<std::string, std::string> zip_entries(const std::string& bytes) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    if (source == nullptr) throw std::runtime_error("zip source");
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    if (archive == nullptr) {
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
        zip_int64_t read = file ? zip_fread(file, content.data(), stat.size) : -1;
        if (file) zip_fclose(file);
        if (read != static_cast<zip_int64_t>(stat.size)) throw std::runtime_error("short entry");
        entries[stat.name] = std::move(content);
    }
    zip_discard(archive);
    return entries;
}

}  // namespace kov::test
