// A Markdown file as an import reads it, and the blocks it gives written back
// as Markdown and read again.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string_view>

#include "crypto/encoding.hpp"
#include "transfer/markdown_reader.hpp"
#include "transfer/markdown_writer.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::once_flag ready;
    std::call_once(ready, [] { kov::crypto::initialise(); });
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto note = kov::transfer::read_markdown(text);
    kov::transfer::resolve_note_links(note.blocks, [](const std::string& title) { return title.empty() ? "" : "id"; });
    std::string written = kov::transfer::markdown_of_document(
        {{"blocks", note.blocks}, {"crossBlockAnnotations", nlohmann::json::array()}});
    (void)kov::transfer::read_markdown(written);
    return 0;
}
