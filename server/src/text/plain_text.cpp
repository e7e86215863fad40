/*
 * Turns a stored note into plain text by trying its possible shapes in order: a JSON string, a raw
 * marker with its text, blocks inside a document, blocks at the top level, and last the JSON's own
 * dump. Input that does not parse as JSON is taken as the text itself. Block lists are walked
 * depth first, so a parent's line comes before those of its children.
 */
#include "text/plain_text.hpp"

#include "common/json_depth.hpp"
#include "common/utf8.hpp"

namespace kov::text {

using nlohmann::json;

std::string block_text(const json& block) {
    if (!block.is_object()) return {};
    const json* runs = nullptr;
    // An empty `content` array still wins over `inlines`; only a missing or non-array `content`
    // lets `inlines` be read.
    if (auto it = block.find("content"); it != block.end() && it->is_array())
        runs = &*it;
    else if (auto in = block.find("inlines"); in != block.end() && in->is_array())
        runs = &*in;
    if (!runs) return {};
    std::string joined;
    for (const json& run : *runs) {
        if (!run.is_object()) continue;
        auto text = run.find("text");
        // Runs are joined with nothing between them, so a word split over two runs stays one word.
        if (text != run.end() && text->is_string()) joined += text->get_ref<const std::string&>();
    }
    return common::collapse_whitespace(joined);
}

// Nested blocks deeper than the JSON nesting limit allows are not read.
static void collect_lines(const json& blocks, std::string& out, int depth = 1) {
    if (depth > common::kMaxJsonDepth) return;
    for (const json& block : blocks) {
        if (!block.is_object()) continue;
        std::string line = block_text(block);
        if (!line.empty()) {
            // The separator goes in front of a line and only after earlier text, so empty blocks
            // leave no blank lines.
            if (!out.empty()) out.push_back('\n');
            out += line;
        }
        auto children = block.find("children");
        if (children != block.end() && children->is_array()) collect_lines(*children, out, depth + 1);
    }
}

std::string extract_plain_text_of(const json& value) {
    if (value.is_string()) return common::trim(value.get_ref<const std::string&>());
    if (!value.is_object()) return {};
    auto raw = value.find("__kov_raw__");
    if (raw != value.end() && raw->is_boolean() && raw->get<bool>()) {
        auto text = value.find("text");
        // A raw marker without a string `text` falls through to the block lookup below.
        if (text != value.end() && text->is_string()) return common::trim(text->get_ref<const std::string&>());
    }
    const json* blocks = nullptr;
    if (auto document = value.find("document"); document != value.end() && document->is_object()) {
        if (auto inner = document->find("blocks"); inner != document->end() && inner->is_array()) blocks = &*inner;
    }
    if (!blocks) {
        if (auto own = value.find("blocks"); own != value.end() && own->is_array()) blocks = &*own;
    }
    // With the replace handler, invalid UTF-8 inside a string becomes a replacement character; the
    // default handler would throw.
    if (!blocks) return common::trim(value.dump(-1, ' ', false, json::error_handler_t::replace));
    std::string out;
    collect_lines(*blocks, out);
    return common::trim(out);
}

std::string extract_plain_text(std::string_view stored) {
    json value = json::parse(stored, nullptr, false);
    if (value.is_discarded()) return common::trim(stored);
    return extract_plain_text_of(value);
}

}  // namespace kov::text
