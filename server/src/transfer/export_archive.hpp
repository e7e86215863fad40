// The export of one account as a zip: `kov.json` (every note with its stored
// content exactly as stored and its history of revisions, the catalogs and
// mood activities, lossless) and
// `notes/<title>.md` for every note, and `attachments/` with the pictures.
// Built in a file, never in memory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

namespace kov::storage {
class AttachmentCatalog;
class StorageBackend;
}  // namespace kov::storage

namespace kov::transfer {

inline constexpr const char* export_format = "kov.export";
inline constexpr int export_version = 1;

// The document a note's stored content holds: the envelope's, a bare
// document, or plain text as paragraphs split at blank lines.
nlohmann::json document_of_content(const std::string& content);

// Writes the archive of the user's notes to `zip_path` (replacing it), using
// a folder beside it for the parts; throws std::runtime_error on failure and
// leaves nothing behind. With `attachments`, the user's pictures go in too, as
// `attachments/<id>.<extension>` listed in kov.json, and the Markdown files
// show them from there. Returns how many notes it holds.
std::size_t write_export(storage::StorageBackend& backend, const std::string& user,
                         const std::filesystem::path& zip_path, std::int64_t now_ms,
                         storage::AttachmentCatalog* attachments = nullptr);

// "kov-export-YYYY-MM-DD.zip" for that time (UTC).
std::string export_file_name(std::int64_t now_ms);

}  // namespace kov::transfer
