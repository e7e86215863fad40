// A stored note document read in order: its blocks flattened with their
// nesting depth, and each block's text as spans that carry the block's marks
// and whether a highlight covers them.
#pragma once

#include <cstddef>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

namespace kov::transfer {

struct InlineSpan {
    std::string text;
    nlohmann::json marks = nlohmann::json::array();
    bool highlighted = false;
};
using InlineText = std::vector<InlineSpan>;

struct FlatBlock {
    const nlohmann::json* block;
    std::string type;
    std::size_t depth = 0;  // list items inside list items
    // The block's children that are written inside it (those of quotes and callouts).
    const nlohmann::json& children() const;
};

class DocumentWalk {
public:
    // Points into `document`, which must outlive the walk.
    explicit DocumentWalk(const nlohmann::json& document);
    // Every block in document order; children of quotes and callouts stay inside them.
    const std::vector<FlatBlock>& blocks() const { return blocks_; }
    // The block's runs cut where highlights start and end.
    InlineText inline_text(const FlatBlock& block) const;

private:
    void flatten(const nlohmann::json& list, std::size_t depth);
    void number(const nlohmann::json& list);
    void add_highlight(const nlohmann::json& annotation);

    std::vector<FlatBlock> blocks_;
    std::map<std::string, std::size_t> order_;  // block id -> position in document order
    std::vector<std::string> ordered_ids_;
    std::map<std::string, std::vector<std::pair<std::size_t, std::size_t>>> highlights_;  // UTF-16 ranges
};

// The UTF-16 length of UTF-8 text.
std::size_t utf16_units(std::string_view text);
// The byte offset of a UTF-16 offset in UTF-8 text (the end when past it).
std::size_t byte_offset_of(std::string_view text, std::size_t units);

}  // namespace kov::transfer
