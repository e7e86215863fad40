/*
 * Turns a note's block tree into a flat reading order, and each block's text into spans that carry
 * marks and highlighting. Building a walk has a fixed order: number gives block ids their
 * positions, flatten lists the blocks, and only then are highlights gathered, because they need
 * the positions. inline_text later looks up a block's ranges by id and cuts its runs at their
 * edges. Highlight offsets count UTF-16 units while the text is UTF-8, so cuts go through
 * byte_offset_of.
 */
#include "transfer/document_walk.hpp"

#include <algorithm>
#include <limits>

#include "common/utf8.hpp"

namespace kov::transfer {

using nlohmann::json;

namespace {

const json& member_list(const json& value, const char* name) {
    static const json empty = json::array();
    if (!value.is_object()) return empty;
    auto found = value.find(name);
    return found != value.end() && found->is_array() ? *found : empty;
}

bool keeps_children_inside(const std::string& type) { return type == "blockquote" || type == "callout"; }

}  // namespace

const json& FlatBlock::children() const {
    static const json empty = json::array();
    return keeps_children_inside(type) ? member_list(*block, "children") : empty;
}

std::size_t utf16_units(std::string_view text) { return common::utf16_length(text); }

// Steps over whole code points, so the result never splits a character. An offset inside a
// surrogate pair moves behind it: in "a" followed by a four-byte character, offset 2 gives byte 5,
// as offset 3 does.
std::size_t byte_offset_of(std::string_view text, std::size_t units) {
    std::size_t pos = 0, counted = 0;
    while (pos < text.size() && counted < units) {
        char32_t code_point = common::next_code_point(text, pos);
        counted += code_point >= 0x10000 ? 2 : 1;
    }
    return pos;
}

DocumentWalk::DocumentWalk(const json& document) {
    const json& blocks = member_list(document, "blocks");
    number(blocks);
    flatten(blocks, 0);
    // Highlights can also sit on blocks inside quotes and callouts, which blocks_ leaves out, so
    // this goes through the stored tree instead.
    std::vector<const json*> pending{&blocks};
    while (!pending.empty()) {
        const json* list = pending.back();
        pending.pop_back();
        for (const json& block : *list) {
            for (const json& annotation : member_list(block, "annotations")) add_highlight(annotation);
            pending.push_back(&member_list(block, "children"));
        }
    }
    for (const json& annotation : member_list(document, "crossBlockAnnotations")) add_highlight(annotation);
}

void DocumentWalk::number(const json& list) {
    for (const json& block : list) {
        if (!block.is_object()) continue;
        std::string id = block.value("id", std::string());
        // The first block with an id keeps its position when the id is repeated. A block without
        // an id gets none, so no highlight reaches it.
        if (!id.empty() && !order_.count(id)) {
            order_[id] = ordered_ids_.size();
            ordered_ids_.push_back(id);
        }
        number(member_list(block, "children"));
    }
}

void DocumentWalk::flatten(const json& list, std::size_t depth) {
    for (const json& block : list) {
        if (!block.is_object()) continue;
        std::string type = block.value("type", std::string("paragraph"));
        blocks_.push_back({&block, type, depth});
        if (keeps_children_inside(type)) continue;
        bool item = type == "list-item" || type == "todo-item";
        flatten(member_list(block, "children"), item ? depth + 1 : depth);
    }
}

void DocumentWalk::add_highlight(const json& annotation) {
    if (!annotation.is_object() || annotation.value("type", std::string()) != "highlight") return;
    const json range = annotation.value("range", json::object());
    // The largest size_t marks a point whose block is unknown, which drops the whole highlight
    // below. An offset that is missing, negative or no integer counts as 0.
    auto position = [this](const json& point) -> std::pair<std::size_t, std::size_t> {
        if (!point.is_object()) return {std::numeric_limits<std::size_t>::max(), 0};
        auto found = order_.find(point.value("blockId", std::string()));
        if (found == order_.end()) return {std::numeric_limits<std::size_t>::max(), 0};
        json offset = point.value("offset", json(0));
        bool usable = offset.is_number_integer() && offset.get<std::int64_t>() >= 0;
        return {found->second, usable ? offset.get<std::size_t>() : 0};
    };
    auto anchor = position(range.value("anchor", json()));
    auto head = position(range.value("head", json()));
    if (anchor.first == std::numeric_limits<std::size_t>::max() ||
        head.first == std::numeric_limits<std::size_t>::max())
        return;
    // A highlight drawn backwards has its head before its anchor. Pairs compare by block position
    // first, then by offset, which puts the two in order.
    auto [start, end] = std::minmax(anchor, head);
    // From offset 3 of block 1 to offset 2 of block 3 this stores 3 to the end, the whole of block
    // 2, and 0 to 2. Empty pieces are dropped, such as the last one when the end is at offset 0.
    for (std::size_t i = start.first; i <= end.first; ++i) {
        std::size_t from = i == start.first ? start.second : 0;
        std::size_t to = i == end.first ? end.second : std::numeric_limits<std::size_t>::max();
        if (from < to) highlights_[ordered_ids_[i]].emplace_back(from, to);
    }
}

InlineText DocumentWalk::inline_text(const FlatBlock& flat) const {
    InlineText out;
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (auto found = highlights_.find(flat.block->value("id", std::string())); found != highlights_.end())
        ranges = found->second;
    auto covered = [&ranges](std::size_t at) {
        return std::any_of(ranges.begin(), ranges.end(),
                           [at](const auto& r) { return r.first <= at && at < r.second; });
    };
    std::size_t position = 0;
    for (const json& run : member_list(*flat.block, "content")) {
        if (!run.is_object() || !run.contains("text") || !run["text"].is_string()) continue;
        const std::string& text = run["text"].get_ref<const std::string&>();
        json marks = member_list(run, "marks");
        std::size_t length = utf16_units(text);
        std::vector<std::size_t> cuts{0, length};
        // For a run of 10 units at position 5 and a highlight from 8 to 20, only edge 8 lies
        // inside, giving cuts 0, 3 and 10 and so two spans.
        for (const auto& [from, to] : ranges) {
            for (std::size_t edge : {from, to})
                if (edge > position && edge < position + length) cuts.push_back(edge - position);
        }
        // Repeated cuts would make empty spans; an empty run is left with one cut and adds
        // nothing.
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            std::size_t from = byte_offset_of(text, cuts[k]), to = byte_offset_of(text, cuts[k + 1]);
            InlineSpan span{text.substr(from, to - from), marks, covered(position + cuts[k])};
            if (!out.empty() && out.back().marks == span.marks && out.back().highlighted == span.highlighted)
                out.back().text += span.text;
            else
                out.push_back(std::move(span));
        }
        position += length;
    }
    return out;
}

}  // namespace kov::transfer
