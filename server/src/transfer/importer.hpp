// Imports into one account: a Kov archive (lossless), Markdown files (one, or
// a zip of them in folders) and Day One's JSON export. An import only adds:
// it never changes or replaces a note that is there.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "transfer/import_source.hpp"

namespace kov::storage {
class AttachmentCatalog;
class StorageBackend;
}  // namespace kov::storage

namespace kov::transfer {

// How far an import has come; safe to read while the import runs.
class ImportReport {
public:
    enum class State { running, done, failed };

    void set_total(std::size_t total);
    void imported(const std::string& note_id);
    void skipped();
    void failed_file(const std::string& file, const std::string& message);
    void finish(State state);

    // `{"state", "done", "total", "imported", "skipped", "errors", "notes"}`.
    nlohmann::json snapshot() const;
    State state() const;
    std::size_t imported_count() const;
    std::size_t skipped_count() const;

private:
    mutable std::mutex mutex_;
    State state_ = State::running;
    std::size_t total_ = 0, done_ = 0, skipped_ = 0;
    std::vector<std::pair<std::string, std::string>> errors_;
    std::vector<std::string> notes_;
};

// Input checked and recognised, ready to run.
class PreparedImport {
public:
    enum class Kind { kov_archive, markdown_zip, markdown_file, day_one_zip, day_one_json, kov_json };

    Kind kind() const { return kind_; }
    // Recognises the body by its media type and content; throws ImportRefused
    // for anything that cannot be imported, before anything is written.
    static PreparedImport from_body(std::string body, const std::string& media_type,
                                    const std::string& file_name = "note.md");

    // Runs the import into the user's notes, reporting as it goes; a Kov
    // archive's pictures go into `attachments`, when given, before its notes.
    void run(storage::StorageBackend& backend, const std::string& user, ImportReport& report,
             storage::AttachmentCatalog* attachments = nullptr);

private:
    Kind kind_ = Kind::markdown_file;
    std::string file_name_;
    std::string text_;               // a Markdown file or a JSON body
    std::shared_ptr<ZipInput> zip_;  // a zip
    std::string json_entry_;         // the zip's kov.json or Day One file
};

}  // namespace kov::transfer
