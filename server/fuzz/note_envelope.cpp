// A note save's body as the storage service reads it: the JSON body, its
// `content` (the note envelope, a bare document or plain text), the plain
// text, preview, entities and mood taken out of it.
#include <cstddef>
#include <cstdint>
#include <string>

#include "common/json_depth.hpp"
#include "http/json.hpp"
#include "stats/mood_record.hpp"
#include "storage/note_content.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kov::http::Request request;
    request.body.assign(reinterpret_cast<const char*>(data), size);
    std::string content = request.body;
    try {
        auto body = kov::http::parse_json_object(request);
        content = kov::http::require_string(body, "content");
    } catch (const kov::http::HttpError&) {
        // Not a note body: read the whole input as content instead.
    }
    if (!kov::common::json_depth_within(content) && nlohmann::json::accept(content)) return 0;
    auto read = kov::storage::read_note_content(content);
    (void)read.entities.dump();
    (void)read.mood.dump();
    (void)kov::stats::mood_from_content(content, 1772400000000LL);
    return 0;
}
