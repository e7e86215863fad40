/*
 * Built-in templates are turned into JSON once, on first use, and serve both as the head of the
 * list a client reads and as the set of ids a client's own entries may not take. A client's list
 * goes through read_own_templates, which gives back either a cleaned array or an error message.
 * all_templates then joins the built-in list with such an array and sets the flag that tells the
 * two kinds apart.
 */
#include "storage/templates.hpp"

#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include "common/utf8.hpp"
#include "storage/wire.hpp"

namespace kov::storage {

using nlohmann::json;

namespace {

constexpr std::size_t kMaxTemplates = 200;
constexpr std::size_t kMaxNameLength = 120;

struct Builtin {
    const char* id;
    const char* name;
    std::vector<const char*> headings;
};

// Empty text gives an empty `content` array instead of a run with an empty string.
json text_block(const std::string& id, const char* type, const json& attrs, const std::string& text) {
    json content = json::array();
    if (!text.empty()) content.push_back({{"text", text}, {"marks", json::array()}});
    return {{"id", id},
            {"type", type},
            {"attrs", attrs},
            {"content", content},
            {"children", json::array()},
            {"annotations", json::array()}};
}

// The envelope of a document made of the headings, each followed by an
// empty paragraph to write in.
std::string envelope_of(const Builtin& builtin) {
    json blocks = json::array();
    int n = 0;
    for (const char* heading : builtin.headings) {
        // The template's id and a running number keep block ids distinct within the document: the
        // first heading of "builtin-day" is "builtin-day-0h", its paragraph "builtin-day-0p", the
        // next heading "builtin-day-1h".
        std::string prefix = std::string(builtin.id) + "-" + std::to_string(n++);
        blocks.push_back(text_block(prefix + "h", "heading", {{"level", 2}}, heading));
        blocks.push_back(text_block(prefix + "p", "paragraph", json::object(), ""));
    }
    json envelope = {{"format", "kov.document"},
                     {"version", 1},
                     {"document",
                      {{"id", builtin.id},
                       {"version", 1},
                       {"blocks", std::move(blocks)},
                       {"crossBlockAnnotations", json::array()}}}};
    // Serialized to text because a template's `content` is a string, as read_own_templates also
    // demands of a client's entries.
    return envelope.dump(2);
}

bool is_builtin_id(std::string_view id) {
    for (const json& builtin : builtin_templates())
        if (builtin["id"].get_ref<const std::string&>() == id) return true;
    return false;
}

}  // namespace

const json& builtin_templates() {
    // A function-local static is initialized once even when several threads call at the same time,
    // and the returned reference stays valid until the program ends.
    static const json list = [] {
        const std::vector<Builtin> builtins{
            {"builtin-day", "Дневник дня", {"Как прошёл день?", "Что порадовало", "Что было трудно", "Что дальше"}},
            {"builtin-week",
             "Итоги недели",
             {"Что получилось", "Что не получилось", "Чему научился", "Планы на следующую неделю"}},
            {"builtin-book", "Книга", {"Автор", "Главные мысли", "Цитаты", "Что возьму себе"}},
        };
        json out = json::array();
        for (const Builtin& builtin : builtins)
            out.push_back(
                {{"id", builtin.id}, {"name", builtin.name}, {"content", envelope_of(builtin)}, {"builtIn", true}});
        return out;
    }();
    return list;
}

// The first malformed entry ends the reading with its message, so a caller gets the whole cleaned
// list or none of it. An empty array is valid and gives an empty list.
std::variant<json, std::string> read_own_templates(const json& list) {
    if (!list.is_array()) return std::string("Поле templates должно быть списком.");
    json own = json::array();
    std::set<std::string> ids;
    for (const json& entry : list) {
        if (!entry.is_object()) return std::string("Каждый шаблон должен быть объектом.");
        auto id = entry.find("id");
        if (id == entry.end() || !id->is_string() || !valid_note_id(id->get_ref<const std::string&>()))
            return std::string("Идентификатор шаблона: от 1 до 128 латинских букв, цифр, «.», «_» или «-».");
        auto builtin = entry.find("builtIn");
        // Tested after the id and before the name: a built-in entry sent back still needs a valid
        // id, but its name and content are not looked at. Just a JSON `true` counts as the flag,
        // not 1 or "true".
        if ((builtin != entry.end() && *builtin == true) || is_builtin_id(id->get_ref<const std::string&>())) continue;
        auto name = entry.find("name");
        if (name == entry.end() || !name->is_string()) return std::string("У шаблона должно быть название.");
        std::string clean = common::collapse_whitespace(name->get_ref<const std::string&>());
        if (clean.empty()) return std::string("Название шаблона не может быть пустым.");
        // Counted after whitespace is collapsed and in UTF-16 units: "  Мой   план " counts as 8,
        // and an emoji outside the basic plane as 2.
        if (common::utf16_length(clean) > kMaxNameLength)
            return std::string("Название шаблона не длиннее 120 символов.");
        auto content = entry.find("content");
        if (content == entry.end() || !content->is_string())
            return std::string("Содержимое шаблона должно быть текстом.");
        // Skipped built-in entries never reach this set, so repeating one of them is no error.
        if (!ids.insert(id->get<std::string>()).second)
            return std::string("Два шаблона с одним идентификатором: ") + id->get<std::string>() + ".";
        // Copying three named fields drops whatever else the client put into the entry.
        own.push_back({{"id", *id}, {"name", clean}, {"content", *content}});
    }
    // Checked after the loop, on the entries kept, so built-in ones sent back do not use up the
    // limit.
    if (own.size() > kMaxTemplates) return std::string("Своих шаблонов может быть не больше 200.");
    return own;
}

json all_templates(const json& own) {
    json out = builtin_templates();
    for (const json& entry : own) {
        json item = entry;
        // Set on a copy, since the stored form has no such field and `own` must stay as it is.
        item["builtIn"] = false;
        out.push_back(std::move(item));
    }
    return out;
}

}  // namespace kov::storage
