// How notes are named and described in an export: a file name safe on every
// file system, numbered when taken, and the YAML front matter of each file.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <string_view>

namespace kov::transfer {

// The title as a file name: no `/ \ : * ? " < > |` or control characters, no
// leading dot or trailing dot or space, at most 120 characters, "Без названия"
// when nothing is left.
std::string safe_file_stem(std::string_view title);

// Hands out file names, numbering repeats " (2)", " (3)" (repeats that differ
// only in letter case count, for file systems that ignore case).
class FileNames {
public:
    std::string take(std::string_view title, std::string_view extension);

private:
    std::set<std::string> taken_;
};

struct FrontMatterInput {
    std::string id;
    std::string title;
    std::int64_t created_ms = 0;
    std::int64_t updated_ms = 0;
    nlohmann::json entities;  // the note's entity list, or null
    nlohmann::json mood;      // the note's mood, or null
    // Category names by id, for each entity's `category`.
    const std::map<std::string, std::string>* category_names = nullptr;
};

// The front matter block, `---` lines included.
std::string front_matter(const FrontMatterInput& input);

}  // namespace kov::transfer
