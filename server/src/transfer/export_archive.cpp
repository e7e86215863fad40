/*
 * Writes a user's notes, pictures and catalogs as one zip. write_export first puts each member
 * into a file of its own in a folder beside the zip: the pictures, then kov.json as a stream of
 * notes, with each note's Markdown file written in the same pass. Pictures come first because
 * their file names are needed to rewrite image sources in the Markdown. ArchiveParts keeps member
 * names and paths together, zips them at the end and removes the folder on the way out, also when
 * an exception is thrown.
 */
#include "transfer/export_archive.hpp"

#include <zip.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "common/utc_time.hpp"
#include "images/picture.hpp"
#include "storage/attachments.hpp"
#include "storage/backend.hpp"
#include "transfer/markdown_reader.hpp"
#include "transfer/markdown_writer.hpp"
#include "transfer/note_files.hpp"

namespace kov::transfer {

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Splits at two line breaks in a row and turns single ones into spaces: "a\nb\n\nc" gives the
// paragraphs "a b" and "c". Empty pieces are skipped, so empty text gives a document with no
// blocks.
json text_paragraphs(const std::string& text) {
    json blocks = json::array();
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t gap = text.find("\n\n", start);
        std::string piece = text.substr(start, gap == std::string::npos ? std::string::npos : gap - start);
        if (!piece.empty()) {
            for (char& c : piece)
                if (c == '\n') c = ' ';
            blocks.push_back({{"id", new_block_id()},
                              {"type", "paragraph"},
                              {"attrs", json::object()},
                              {"content", json::array({{{"text", piece}, {"marks", json::array()}}})},
                              {"children", json::array()},
                              {"annotations", json::array()}});
        }
        if (gap == std::string::npos) break;
        start = gap + 2;
    }
    return {{"blocks", blocks}, {"crossBlockAnnotations", json::array()}};
}

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    // Closing flushes the buffer, so a full disk may show in the stream state only now; the check
    // has to come after it.
    out.close();
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

struct ZipCloser {
    // zip_discard drops an archive without writing it, which is what an exception in zip_into
    // needs.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The staged parts and their names in the archive, zipped at the end.
class ArchiveParts {
public:
    // Clears the folder first, so leftovers of an interrupted export do not stay; nothing else may
    // be kept under that path.
    explicit ArchiveParts(fs::path folder) : folder_(std::move(folder)) {
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    // Uses the overload with an error code because a destructor must not throw, least of all
    // during another exception.
    ~ArchiveParts() {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

    // Only reserves a path, which the caller must fill before zip_into runs. The file is called by
    // its number (0, 1, 2), so a member name does not have to work as a local file name.
    fs::path add(std::string name, std::int64_t mtime_ms) {
        fs::path path = folder_ / std::to_string(parts_.size());
        parts_.push_back({std::move(name), path, mtime_ms});
        return path;
    }

    void zip_into(const fs::path& zip_path, std::int64_t now_ms) const {
        int error = 0;
        std::unique_ptr<zip_t, ZipCloser> archive(zip_open(zip_path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error));
        if (!archive) throw std::runtime_error("cannot create " + zip_path.string());
        for (const Part& part : parts_) {
            // libzip only notes the path here and reads the contents in zip_close, so the parts
            // must stay in place until then.
            zip_source_t* source = zip_source_file(archive.get(), part.path.c_str(), 0, -1);
            if (source == nullptr) throw std::runtime_error("cannot read " + part.path.string());
            zip_int64_t index = zip_file_add(archive.get(), part.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) {
                // The archive owns the source only once zip_file_add succeeds; after a failure it
                // has to be freed here.
                zip_source_free(source);
                throw std::runtime_error(std::string("cannot add to the archive: ") + zip_strerror(archive.get()));
            }
            // The archive takes seconds, hence the division; a part without a time of its own gets
            // the time of the export.
            std::int64_t mtime = part.mtime_ms > 0 ? part.mtime_ms : now_ms;
            zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), static_cast<time_t>(mtime / 1000), 0);
        }
        if (zip_close(archive.get()) != 0)
            throw std::runtime_error(std::string("cannot write the archive: ") + zip_strerror(archive.get()));
        // A successful zip_close has already freed the archive, so the pointer is let go to keep
        // ZipCloser from freeing it twice. After a failed one the archive still exists and
        // ZipCloser discards it.
        archive.release();
    }

private:
    struct Part {
        std::string name;
        fs::path path;
        std::int64_t mtime_ms;
    };
    fs::path folder_;
    std::vector<Part> parts_;
};

}  // namespace

namespace {

// Image blocks (at any depth) that show an attachment get its file in the
// archive as their source.
void point_images_at_files(json& blocks, const std::map<std::string, std::string>& files) {
    // The recursion passes on whatever children holds, so anything but an array ends here.
    if (!blocks.is_array()) return;
    for (json& block : blocks) {
        if (!block.is_object()) continue;
        if (block.value("type", "") == "image" && block.contains("attrs") && block["attrs"].is_object()) {
            json& attrs = block["attrs"];
            if (attrs.contains("src") && attrs["src"].is_string())
                if (auto file = files.find(attrs["src"].get<std::string>()); file != files.end())
                    attrs["src"] = file->second;
        }
        if (block.contains("children")) point_images_at_files(block["children"], files);
    }
}

}  // namespace

json document_of_content(const std::string& content) {
    // Parses without exceptions: text that is not JSON yields a discarded value, which is no
    // object and falls through to paragraphs. JSON of another shape, such as 42, is taken as plain
    // text too.
    json parsed = json::parse(content, nullptr, false);
    if (parsed.is_object()) {
        if (parsed.value("format", "") == "kov.document" && parsed.contains("document") &&
            parsed["document"].is_object())
            return parsed["document"];
        if (parsed.contains("blocks") && parsed.contains("crossBlockAnnotations")) return parsed;
    }
    return text_paragraphs(content);
}

std::string export_file_name(std::int64_t now_ms) {
    return "kov-export-" + common::format_iso_millis(now_ms).substr(0, 10) + ".zip";
}

std::size_t write_export(storage::StorageBackend& backend, const std::string& user, const fs::path& zip_path,
                         std::int64_t now_ms, storage::AttachmentCatalog* attachments) {
    ArchiveParts parts(fs::path(zip_path).concat(".parts"));
    // The pictures first: the notes' Markdown points at their files.
    json attachment_list = json::array();
    std::map<std::string, std::string> attachment_files;
    if (attachments != nullptr) {
        attachments->each_attachment(user, [&](const storage::Attachment& attachment, const std::string& bytes) {
            std::string file =
                "attachments/" + attachment.id + "." + std::string(storage::extension_of(attachment.type));
            write_file(parts.add(file, now_ms), bytes);
            // The key is the source as image blocks store it, scheme and id, so
            // point_images_at_files can look it up directly.
            attachment_files[std::string(storage::kAttachmentScheme) + attachment.id] = file;
            attachment_list.push_back({{"id", attachment.id},
                                       {"type", images::media_type_of(attachment.type)},
                                       {"name", attachment.name},
                                       {"size", attachment.size},
                                       {"width", attachment.width},
                                       {"height", attachment.height},
                                       {"file", file}});
        });
    }
    json entities = backend.get_catalog(user, storage::Catalog::entities);
    json categories = backend.get_catalog(user, storage::Catalog::categories);
    std::map<std::string, std::string> category_names;
    for (const json& category : categories)
        if (category.is_object() && category.contains("id") && category["id"].is_string())
            category_names[category["id"].get<std::string>()] = category.value("name", std::string());
    json activities = json::array();
    for (const storage::MoodActivity& activity : backend.mood_activities(user))
        if (activity.source == "custom") activities.push_back({{"label", activity.label}, {"kind", activity.kind}});

    fs::path index_path = parts.add("kov.json", now_ms);
    // Written piece by piece, because one JSON value for the whole export would hold every note in
    // memory.
    std::ofstream index(index_path, std::ios::binary);
    index << R"({"format":")" << export_format << R"(","version":)" << export_version << R"(,"exportedAt":)"
          << json(common::format_iso_millis(now_ms)).dump() << R"(,"notes":[)";
    FileNames names;
    std::size_t count = 0;
    backend.each_note(user, [&](const storage::StoredNote& note) {
        json record = {{"id", note.id},
                       {"title", note.title},
                       {"content", note.content},
                       {"version", note.version},
                       {"createdAt", common::format_iso_millis(note.created_at_ms)},
                       {"updatedAt", common::format_iso_millis(note.updated_at_ms)},
                       {"entryDate", common::format_iso_millis(note.entry_at_ms)},
                       {"revisions", json::array()}};
        for (const storage::Revision& revision : note.revisions) {
            record["revisions"].push_back({{"id", std::to_string(revision.id)},
                                           {"version", revision.version},
                                           {"title", revision.title},
                                           {"savedAt", common::format_iso_millis(revision.saved_at_ms)},
                                           {"kind", revision.kind},
                                           {"words", revision.words},
                                           {"content", revision.content}});
        }
        // The comma goes before each note but the first. Invalid UTF-8 is replaced in the output,
        // where the default handler would throw and end the export.
        index << (count == 0 ? "" : ",") << record.dump(-1, ' ', false, json::error_handler_t::replace);
        FrontMatterInput header{note.id,       note.title, note.created_at_ms, note.updated_at_ms,
                                note.entities, note.mood,  &category_names};
        json document = document_of_content(note.content);
        // Changes only this parsed copy; the record written to kov.json above keeps the stored
        // sources, which name pictures by id.
        if (!attachment_files.empty() && document.is_object() && document.contains("blocks"))
            point_images_at_files(document["blocks"], attachment_files);
        std::string file = front_matter(header) + "\n" + markdown_of_document(document);
        write_file(parts.add("notes/" + names.take(note.title, ".md"), note.updated_at_ms), file);
        ++count;
    });
    index << R"(],"entities":)" << entities.dump() << R"(,"categories":)" << categories.dump() << R"(,"activities":)"
          << activities.dump() << R"(,"attachments":)" << attachment_list.dump() << "}";
    index.close();
    // Stream errors stick, so this one check after closing covers all the writes to kov.json
    // above.
    if (!index) throw std::runtime_error("cannot write " + index_path.string());
    parts.zip_into(zip_path, now_ms);
    return count;
}

}  // namespace kov::transfer
