/*
 * Opens a zip from memory and hands out its entries. The constructor refuses bad input and checks
 * names before it fills entries_, so find and read work on a finished list that does not change
 * afterwards. libzip reads straight from bytes_, so that string must stay untouched while the
 * archive is open. read then holds an entry to the size the archive stated for it.
 */
#include "transfer/import_source.hpp"

#include <zip.h>

namespace kov::transfer {

struct ZipInput::Archive {
    zip_t* zip = nullptr;
    ~Archive() {
        if (zip != nullptr) zip_discard(zip);
    }
};

namespace {

// A part that is exactly ".." is refused, so "a/../b" is turned down though it would stay inside,
// while "..b" passes. Backslashes count as separators, and a colon in second place means a drive
// such as "C:".
bool climbs_out(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\') return true;
    if (name.size() > 1 && name[1] == ':') return true;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t end = name.find_first_of("/\\", start);
        std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (part == "..") return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

}  // namespace

bool looks_like_zip(const std::string& bytes) {
    return bytes.size() >= 4 && bytes[0] == 'P' && bytes[1] == 'K' &&
           ((bytes[2] == '\x03' && bytes[3] == '\x04') || (bytes[2] == '\x05' && bytes[3] == '\x06'));
}

ZipInput::ZipInput(std::string bytes) : bytes_(std::move(bytes)), archive_(std::make_unique<Archive>()) {
    if (!looks_like_zip(bytes_)) throw ImportRefused("Файл не является zip-архивом.");
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves ownership of the buffer with bytes_, which is declared before archive_ and so
    // outlives it.
    zip_source_t* source = zip_source_buffer_create(bytes_.data(), bytes_.size(), 0, &error);
    if (source != nullptr) archive_->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive_->zip == nullptr) {
        // zip_open_from_source takes over the source only when it succeeds.
        if (source != nullptr) zip_source_free(source);
        zip_error_fini(&error);
        throw ImportRefused("Файл не является zip-архивом или повреждён.");
    }
    zip_error_fini(&error);
    std::uint64_t expanded = 0;
    zip_int64_t count = zip_get_num_entries(archive_->zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive_->zip, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.name == nullptr)
            throw ImportRefused("Архив повреждён: запись без имени.");
        std::string name = stat.name;
        if (climbs_out(name)) throw ImportRefused("Архив содержит путь за его пределы: " + name);
        expanded += stat.size;
        if (expanded > 10 * import_limit_bytes)
            throw ImportRefused("Архив распаковывается больше чем в 5 ГиБ: похоже на zip-бомбу.");
        // Folder entries have their names checked like the others but are not listed.
        if (!name.empty() && name.back() == '/') continue;
        entries_.push_back({name, stat.size, (stat.valid & ZIP_STAT_MTIME) ? std::int64_t(stat.mtime) * 1000 : 0});
    }
}

ZipInput::~ZipInput() = default;

const ZipEntry* ZipInput::find(const std::string& name) const {
    for (const ZipEntry& entry : entries_)
        if (entry.name == name) return &entry;
    return nullptr;
}

std::string ZipInput::read(const ZipEntry& entry) const {
    if (entry.size > import_limit_bytes) throw ImportRefused("Файл в архиве больше 512 МиБ.");
    zip_file_t* file = zip_fopen(archive_->zip, entry.name.c_str(), 0);
    if (file == nullptr) throw ImportRefused("Не удалось прочитать файл из архива.");
    std::string content(entry.size, '\0');
    zip_int64_t read = zip_fread(file, content.data(), entry.size);
    // Reads one byte more than stated: 0 means the entry ends there, while 1 or an error means it
    // is longer or damaged.
    char extra = 0;
    zip_int64_t more = read == static_cast<zip_int64_t>(entry.size) ? zip_fread(file, &extra, 1) : 0;
    zip_fclose(file);
    if (read != static_cast<zip_int64_t>(entry.size) || more != 0)
        throw ImportRefused("Файл в архиве повреждён или больше, чем заявлено.");
    return content;
}

}  // namespace kov::transfer
